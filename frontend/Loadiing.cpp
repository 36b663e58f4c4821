#include "frontend/Loadiing.h"

#include <cmath>

#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/Prefs.h"

namespace sc {

int Loadiing::ad_Loading = 0;

void Loadiing::describe(Describe<Loadiing>& d) {
  d.field("loading", &Loadiing::loading);
  d.field("loadTxt", &Loadiing::loadTxt);
  d.field("speed", &Loadiing::speed);
  d.field("once", &Loadiing::once);
  d.field("loadOnce", &Loadiing::loadOnce);
  d.field("tipTxt", &Loadiing::tipTxt);
  d.field("tips", &Loadiing::tips);
  d.field("bonusTips", &Loadiing::bonusTips);
  d.field("picture", &Loadiing::picture);
  d.field("pictures", &Loadiing::pictures);
  d.field("bonusPictures", &Loadiing::bonusPictures);
}

std::string Loadiing::percentLabel(float fill) {
  // All in single precision, so a bar at 0.125 reads 12% on every platform.
  const float x = fill * 100.0f;
  const float below = std::floor(x);
  float p;
  if (x - below == 0.5f) p = std::fmod(below, 2.0f) == 0.0f ? below : below + 1.0f;
  else p = std::floor(x + 0.5f);
  if (!(p >= 0.0f && p <= 100.0f)) p = 0.0f;  // a bar that is not a number reads as empty
  return std::to_string(static_cast<long>(p)) + "%";
}

void Loadiing::start() {
  once = false;
  loadOnce = false;
  if (Adverts* ads = services().adverts) ads->showBanner(2, bannerView);
  // The tip fits the level on its way; a level without one keeps the label as authored.
  const int bonus = BonusJobs::stored(prefs());
  const int level = bonus > 0 ? bonus : prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
  const List<std::string>& list = bonus > 0 ? bonusTips : tips;
  if (tipTxt.valid() && level >= 1 && static_cast<std::size_t>(level) <= list.size())
    tipTxt->text = list[static_cast<std::size_t>(level - 1)];
  const List<Ref<Sprite>>& shown = bonus > 0 ? bonusPictures : pictures;
  if (picture.valid() && level >= 1 && static_cast<std::size_t>(level) <= shown.size())
    picture->sprite = shown[static_cast<std::size_t>(level - 1)];
}

void Loadiing::update() {
  const float fill = lerp(loading->fillAmount(), 1.0f, speed * time().deltaTime());
  loading->setFillAmount(fill);
  const float shown = loading->fillAmount();
  loadTxt->text = percentLabel(shown);
  if (shown > 0.9f && !loadOnce) {
    if (Adverts* ads = services().adverts) ads->hideBanner(bannerView);
    // A bonus job has a gameplay scene of its own.
    engine().loadScene(BonusJobs::stored(prefs()) > 0 ? BonusJobs::kScene : "City_Scene");
    loadOnce = true;
  }
  if (shown > 0.55f && !once) {
    AD_Loading();
    once = true;
  }
}

void Loadiing::AD_Loading() {
  ++ad_Loading;
  const int placement = ad_Loading % 3 == 0 ? 5 : 1;
  if (Adverts* ads = services().adverts) ads->showInterstitial(placement);
}

}  // namespace sc
