#pragma once
// The level setup of the city scene. Waking, it turns the scene into the stored level: the level's
// vehicle, root, spawn pose and time limit, with the objective counters of a new attempt cleared.
// Starting, it sets the vehicle's steering input, paints the machine and writes the mission text.
// A stored bonus job (sc.bonusJob) is arranged instead of the level, from lists of its own: each
// job has its own machine, root, pose, time limit and mission text.
#include <string>

#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class LevelManager : public Behaviour {
  SC_BEHAVIOUR(LevelManager)

 public:
  static void describe(Describe<LevelManager>& d);

  // Per level, entry L-1 for level L.
  List<Ref<GameObject>> Levels;
  List<Vec3> Pos;  // world position of the vehicle
  List<Vec3> Rot;  // local Euler angles of the vehicle, degrees
  // Entry 0: the truck of levels 1, 6 and 10; entry 1: the machine of the other levels.
  List<Ref<GameObject>> Vehicles;
  Ref<GameObject> Cameramain;  // found at wake
  List<Vec2> timer;            // x minutes, y seconds
  Ref<AudioSource> Music;
  Ref<GameObject> Timer1, Timer2;
  List<Ref<Texture>> skins;  // the machine's three paint schemes
  Ref<Text> nText, nText2;
  Ref<GameObject> btn;

  // Per bonus job, entry n-1 for bonus job n.
  List<Ref<GameObject>> BonusLevels;
  List<Vec3> BonusPos, BonusRot;
  List<Ref<GameObject>> BonusVehicles;
  List<Vec2> BonusTimer;
  List<std::string> BonusMissions;
  // The follow camera's distance (x) and height (y) for the job's machine, and how high the goal
  // arrow floats over it (z).
  List<Vec3> BonusCamera;

  void awake() override;
  void start() override;

  // The level as read at wake (1 when none is stored).
  int storedLevel() const { return i; }
  // The bonus job arranged at wake, 0 when the level was.
  int bonusJob() const { return bonus_; }

  // Which entry of Vehicles a level drives, and its mission text ("" for none).
  static int vehicleEntry(int level);
  static const char* missionText(int level);

 private:
  void arrange(int level);
  void arrangeBonus(int n);
  void startBonus();
  void setControls();
  void paintMachine();
  void writeBriefing();
  int i = 0;
  int bonus_ = 0;
};

}  // namespace sc
