#pragma once
// The words and stars of a result panel, filled in when the panel shows. A game-over card says
// why the level was lost; a level-complete card gives the time left, the best time left on that
// level so far (kept in the preferences), up to three stars by the share of time left, and says
// the next job is open only when this completion opened it. The earned stars come one by one into
// their slots while the card is up (on unscaled time: the game is frozen then), each with a pop, and
// the complete card starts the camera that turns round the finished job (`showcase`).
#include <string>
#include <vector>

#include "gameplay/Timer.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class ResultCard : public Behaviour {
  SC_BEHAVIOUR(ResultCard)

 public:
  static void describe(Describe<ResultCard>& d);

  bool complete = false;  // a level-complete card; else a game-over card
  Ref<Text> message;
  Ref<Text> times;              // complete only: "Time left 01:27   Best 01:35"
  Ref<Timer> timer;             // the countdown of this card's HUD
  List<Ref<GameObject>> stars;  // complete only: the first k are shown, one after another
  float firstStarAt = 0.5f;     // seconds after the card shows
  float starEvery = 0.4f;
  Ref<GameObject> showcase;  // complete only: switched on when the card shows (optional)

  void onEnable() override;
  void update() override;
  // Stars shown so far.
  int starsShown() const { return shown_; }

  // Stars for a share of the time left: 3 from a half, 2 from a quarter, else 1.
  static int starsFor(float secondsLeft, float startSeconds);
  // Preference keys of a level's best result (no other key starts with "sc.").
  static std::string bestTimeKey(int level);
  static std::string starsKey(int level);

 private:
  void fillGameOver();
  void fillComplete();
  bool filled_ = false;
  int earned_ = 0, shown_ = 0;
  float since_ = 0;          // unscaled seconds the card has been up
  std::vector<Vec2> sizes_;  // each star's authored size, which its pop starts above
};

}  // namespace sc
