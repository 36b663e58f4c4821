#pragma once
// A burst of paper over a card: when its object comes on, after `delay` its pieces are thrown up
// and out from `origin`, slowed by the air, fall back fluttering and fade out after `seconds`.
// Pieces are images laid out against their parent like the card's own widgets (reference pixels,
// y up). It runs on unscaled time, since the game is frozen while a result shows, and each piece's
// throw comes from its index alone, so every burst looks the same.
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class Confetti : public Behaviour {
  SC_BEHAVIOUR(Confetti)

 public:
  static void describe(Describe<Confetti>& d);

  List<Ref<Image>> pieces;
  Vec2 origin{0, 80};
  float delay = 0.3f;
  float seconds = 2.8f;
  float speed = 1100;  // reference pixels a second, the fastest throw
  float gravity = 1500;
  float drag = 2.4f;       // 1/s
  Ref<AudioSource> sound;  // played as the pieces fly (optional)

  void onEnable() override;
  void update() override;

  // Where piece `index` is `t` seconds into the burst, from the origin.
  Vec2 offsetAt(int index, float t) const;

 private:
  float since_ = 0;
  bool done_ = false;
  std::vector<Vec2> sizes_;
  std::vector<Color> colors_;
};

}  // namespace sc
