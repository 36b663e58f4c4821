#pragma once
// The loading screen: a bar filled on time alone, a percentage label, one advert on the way, and
// the load of the gameplay scene once the bar passes 90 per cent. A tip and a picture show the job
// of the level on its way.
#include <string>

#include "platform/Behaviour.h"
#include "platform/Services.h"
#include "platform/Ui.h"

namespace sc {

class Loadiing : public Behaviour {
  SC_BEHAVIOUR(Loadiing)

 public:
  static void describe(Describe<Loadiing>& d);

  Ref<Image> loading;  // the bar, as its fill amount
  Ref<Text> loadTxt;
  float speed = 1;                  // share of the remaining gap closed per second of game time
  Ref<Text> tipTxt;                 // optional: a tip for the level being loaded
  List<std::string> tips;           // one per level, level 1 first
  List<std::string> bonusTips;      // one per bonus job, bonus 1 first
  Ref<Image> picture;               // optional: shows the job of the level being loaded
  List<Ref<Sprite>> pictures;       // one per level, level 1 first
  List<Ref<Sprite>> bonusPictures;  // one per bonus job, bonus 1 first
  bool once = false;                // the loading advert was requested by this run
  bool loadOnce = false;            // the scene load was requested by this run

  // Loading adverts requested since the application started; every third goes to placement 5.
  static int ad_Loading;
  static void resetStatics() { ad_Loading = 0; }

  void start() override;
  void update() override;
  void AD_Loading();

  // The label for a fill of 0..1: whole per cent, halves to the even neighbour, then "%".
  static std::string percentLabel(float fill);

 private:
  BannerView bannerView;
};

}  // namespace sc
