#pragma once
// The class-wide state of the game (the game manager's instance, flags and advert counters, the
// menu's flags, the objective counters, the current vehicle, the settings...), which every run
// in the process shares. A second run beside the player's (a demo, a ghost) keeps the player's
// before it runs and puts them back after:
//
//   GameStatics player = GameStatics::now();
//   guestState.putBack(); guest.frame(...); guestState = GameStatics::now();
//   player.putBack();
//
// A new class-wide field of the game belongs here too, or a guest's run would leak into the
// player's.
#include <memory>

namespace sc {

class GameStatics {
 public:
  GameStatics();  // as resetGameStatics() leaves them
  ~GameStatics();
  GameStatics(const GameStatics&);
  GameStatics& operator=(const GameStatics&);
  static GameStatics now();
  void putBack() const;

 private:
  struct Values;
  struct Empty {};
  explicit GameStatics(Empty);
  std::unique_ptr<Values> v_;
};

}  // namespace sc
