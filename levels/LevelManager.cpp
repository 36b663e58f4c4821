#include "levels/LevelManager.h"

#include <array>
#include <string>

#include "gameplay/ArmRig.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/GoalPointer.h"
#include "gameplay/PrefKeys.h"
#include "gameplay/Timer.h"
#include "objectives/CraneTriggered4.h"
#include "objectives/DP11.h"
#include "objectives/DP2.h"
#include "objectives/DP3.h"
#include "objectives/DP4.h"
#include "objectives/DP5.h"
#include "objectives/DP8.h"
#include "objectives/TextureTriggered.h"
#include "platform/Prefs.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "vehicle/DrivingController.h"
#include "vehicle/FollowCamera.h"

namespace sc {

namespace {

constexpr int kLevels = 12;

struct Scheme {
  unsigned mask;   // bit L set: level L uses this scheme
  int skin;        // entry of skins
  bool paintsCab;  // also paints 0/0 and 0/1
};
// Schemes are tried in this order; the first whose mask holds the level wins.
constexpr std::array<Scheme, 3> kSchemes{{{0xa04, 0, true}, {0x118, 1, true}, {0x10a0, 2, false}}};

constexpr std::array<const char*, 14> kMachinePaths{"0/0", "0/1", "0/2", "0/2/0", "0/2/0/0", "0/3",  "0/4",
                                                    "0/5", "0/6", "0/7", "0/8",   "0/9",     "0/10", "0/11"};

}  // namespace

void LevelManager::describe(Describe<LevelManager>& d) {
  d.field("Levels", &LevelManager::Levels);
  d.field("Pos", &LevelManager::Pos);
  d.field("Rot", &LevelManager::Rot);
  d.field("Vehicles", &LevelManager::Vehicles);
  d.field("Cameramain", &LevelManager::Cameramain);
  d.field("timer", &LevelManager::timer);
  d.field("Music", &LevelManager::Music);
  d.field("Timer1", &LevelManager::Timer1);
  d.field("Timer2", &LevelManager::Timer2);
  d.field("skins", &LevelManager::skins);
  d.field("nText", &LevelManager::nText);
  d.field("nText2", &LevelManager::nText2);
  d.field("btn", &LevelManager::btn);
  d.field("BonusLevels", &LevelManager::BonusLevels);
  d.field("BonusPos", &LevelManager::BonusPos);
  d.field("BonusRot", &LevelManager::BonusRot);
  d.field("BonusVehicles", &LevelManager::BonusVehicles);
  d.field("BonusTimer", &LevelManager::BonusTimer);
  d.field("BonusMissions", &LevelManager::BonusMissions);
  d.field("BonusCamera", &LevelManager::BonusCamera);
}

int LevelManager::vehicleEntry(int level) { return level == 1 || level == 6 || level == 10 ? 0 : 1; }

const char* LevelManager::missionText(int level) {
  switch (level) {
    case 1: return "Drive truck to the construction site.Follow road signs";
    case 2: return "Complete house by putting sheets on the roof. ";
    case 3: return "Build roof shelter with heavy crane.";
    case 4: return "Put chimney walls to highlighted areas";
    case 5: return "Load trash containers on the truck.";
    case 6: return "Drive the truck to the town site.";
    case 7: return "Off-load trash container from the truck";
    case 8: return "Complete hut building with the help of crane.";
    case 9: return "Load concrete pillars on the truck.";
    case 10: return "Drive the truck to the construction site.Follow road signs";
    case 11: return "Put heavy pillars on highlighted area with crane.";
    case 12: return "Put shelters on the pillars to complete the level.";
    default: return "";
  }
}

void LevelManager::awake() {
  Music->volume = prefs().getFloat(PrefKeys::Volume, 0.0f);
  // A scene without a camera surfaces when the camera is first used; the counters below are still
  // cleared.
  Ref<Camera> cam = gameObject().scene().findObjectOfType<Camera>();
  Cameramain = cam ? Ref<GameObject>(cam->gameObject()) : Ref<GameObject>();
  i = prefs().getInt(PrefKeys::Level, 1);
  // Every attempt at any level starts these from 0.
  CraneTriggered4::count = 0;
  TextureTriggered::count = 0;
  prefs().setInt(PrefKeys::BrickCount, 0);
  bonus_ = BonusJobs::played(engine());
  if (bonus_ > 0) {
    arrangeBonus(bonus_);
    return;
  }
  int level = prefs().getInt(PrefKeys::Level, 0);
  if (level < 1 || level > kLevels) return;
  arrange(level);
}

void LevelManager::arrange(int level) {
  const int k = level - 1;
  GameObject& vehicle = Vehicles[vehicleEntry(level)].get();
  vehicle.setActive(true);
  Cameramain->getComponent<FollowCamera>()->target = Ref<Transform>(vehicle.transform());
  Levels[k]->setActive(true);
  // Level 1 places the object of the controller that has just become current (the truck's own
  // body), not the vehicle entry.
  Transform& pose = level == 1 ? DrivingController::current()->transform() : vehicle.transform();
  pose.setPosition(Pos[k]);
  pose.setLocalEulerAngles(Rot[k]);
  switch (level) {
    case 2: DP2::co = 0; break;
    case 3: DP3::co = 0; break;
    case 4:
    case 9: DP4::co = 0; break;
    case 5:
    case 7:
    case 12: DP5::co = 0; break;
    case 8: DP8::co = 0; break;
    case 11: DP11::co = 0; break;
    default: break;
  }
  const Vec2 limit = timer[k];
  for (const Ref<GameObject>* t : {&Timer1, &Timer2}) {
    Timer& countdown = (*t)->getComponent<Timer>().get();
    countdown.minutes = limit.x;
    countdown.seconds = limit.y;
  }
}

void LevelManager::arrangeBonus(int n) {
  const int k = n - 1;
  GameObject& vehicle = BonusVehicles[k].get();
  vehicle.setActive(true);
  FollowCamera& follow = Cameramain->getComponent<FollowCamera>().get();
  follow.target = Ref<Transform>(vehicle.transform());
  // The machines are smaller than the trucks: the camera comes closer, and the goal arrow down
  // with it (the mission line would hide it higher up).
  const Vec3 view = BonusCamera[k];
  follow.distance = view.x;
  follow.height = view.y;
  if (GoalPointer* pointer = gameObject().scene().findObjectOfType<GoalPointer>().tryGet()) pointer->height = view.z;
  BonusLevels[k]->setActive(true);
  vehicle.transform().setPosition(BonusPos[k]);
  vehicle.transform().setLocalEulerAngles(BonusRot[k]);
  const Vec2 limit = BonusTimer[k];
  for (const Ref<GameObject>* t : {&Timer1, &Timer2}) {
    Timer& countdown = (*t)->getComponent<Timer>().get();
    countdown.minutes = limit.x;
    countdown.seconds = limit.y;
  }
}

// A bonus job's machine keeps its own paint; the stand button shows only for a machine with an
// arm to work.
void LevelManager::startBonus() {
  const int k = bonus_ - 1;
  GameObject& vehicle = BonusVehicles[k].get();
  btn->setActive(vehicle.getComponent<ArmRig>().valid());
  const std::string& text = BonusMissions[k];
  nText->text = text;
  nText2->text = text;
}

void LevelManager::start() {
  setControls();
  if (bonus_ > 0) {
    startBonus();
    return;
  }
  paintMachine();
  writeBriefing();
}

void LevelManager::setControls() {
  DrivingController& car = DrivingController::current().get();
  const std::string mode = prefs().getString(PrefKeys::Controls, "");
  if (mode == "Arrows") {
    car.steeringWheel = false;
    car.tilt = false;
  } else if (mode == "Steering") {
    car.steeringWheel = true;
    car.tilt = false;
  } else if (mode == "Tilt") {
    // No motion sensor, no tilt: the arrows steer (the settings say so beside the choice).
    car.steeringWheel = false;
    car.tilt = input().tiltAvailable();
  }
  // An unknown mode keeps the vehicle's own steering settings.
  car.onScreenDriving = true;
}

void LevelManager::paintMachine() {
  if (i < 0 || i > kLevels) {
    btn->setActive(false);
    return;
  }
  for (const Scheme& s : kSchemes) {
    if (((s.mask >> i) & 1u) == 0) continue;
    Ref<Texture> texture = skins[s.skin];
    Transform& machine = Vehicles[1]->transform();
    for (std::size_t p = s.paintsCab ? 0 : 2; p < kMachinePaths.size(); ++p) {
      MeshRenderer& r = machine.childAtPath(kMachinePaths[p]).gameObject().getComponent<MeshRenderer>().get();
      // The renderer's own instance: other objects drawn with the authored material keep their look.
      r.materials()[0]->mainTexture = texture;
    }
    return;
  }
  btn->setActive(false);
}

void LevelManager::writeBriefing() {
  const int level = prefs().getInt(PrefKeys::Level, 0);
  if (level < 1 || level > kLevels) return;
  nText->text = missionText(level);
  if (vehicleEntry(level) == 1) nText2->text = missionText(level);
}

}  // namespace sc
