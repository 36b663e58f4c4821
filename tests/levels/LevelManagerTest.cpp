/*
 * Checks how LevelManager turns the stored preferences into a playable scene. Each test builds a
 * City in code, writes preferences and static counters, then calls load(), which wakes the scene
 * and lets the arrangement run: vehicle, level root, pose, clocks, counters. A following frames(1)
 * runs the start step, which sets the controls, paint, button and briefing, so what it changes is
 * asserted after that frame. The objective counters are statics shared by all the tests in the
 * process, so a test sets those it relies on before loading.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gameplay/Timer.h"
#include "levels/LevelManager.h"
#include "objectives/CraneTriggered4.h"
#include "objectives/DP11.h"
#include "objectives/DP2.h"
#include "objectives/DP3.h"
#include "objectives/DP4.h"
#include "objectives/DP5.h"
#include "objectives/DP8.h"
#include "objectives/TextureTriggered.h"
#include "tests/support/GameRig.h"
#include "vehicle/DrivingController.h"
#include "vehicle/FollowCamera.h"

namespace sc {
namespace {

using test::GameRig;

// Child indices from the machine's root, in the order buildMeshes() creates the parts. The order
// matters: the setup test treats the first two entries, 0/0 and 0/1, as the ones that the third
// skin leaves alone.
const std::array<const char*, 14> kPaths{"0/0", "0/1", "0/2", "0/2/0", "0/2/0/0", "0/3",  "0/4",
                                         "0/5", "0/6", "0/7", "0/8",   "0/9",     "0/10", "0/11"};

// The city with its level setup: twelve level roots, the truck (its controller on a body below the
// entry), the machine with the 14 painted meshes, the follow camera, the two countdowns, labels.
struct City {
  // The scene's name is a parameter because bonus jobs are arranged only in Bonus_Scene. It has to
  // reach the rig's options here, when w is constructed, before load() opens anything.
  explicit City(const std::string& scene = "City_Scene") : w(options(scene)) {}
  static test::RigOptions options(const std::string& scene) {
    test::RigOptions o;
    o.gameScene = scene;
    return o;
  }
  // Declared first, so it is destroyed last: the Refs to materials and textures below are released
  // while the rig still exists.
  GameRig w;
  LevelManager* lm = nullptr;
  GameObject *truck = nullptr, *truckBody = nullptr, *machine = nullptr, *fence = nullptr;
  DrivingController *truckCtl = nullptr, *machineCtl = nullptr;
  FollowCamera* camera = nullptr;
  Timer *timer1 = nullptr, *timer2 = nullptr;
  Ref<Material> paint;
  Ref<Texture> authored;
  std::array<Ref<Texture>, 3> skins;

  // Runs at the end of the scene's build, when the lists are already filled, so a test can shorten
  // them, add bonus lists or create more objects. Set it before load().
  std::function<void(LevelManager&)> tweak;

  // Builds and wakes the city with the preferences as the test left them.
  void load() {
    // A set lm means the city was opened before, so this is a restart: the rig reloads, and the
    // textures and the paint made by the first call are kept rather than added again.
    if (lm) {
      w.reload();
      return;
    }
    auto& a = w.engine.assets();
    authored = Ref<Texture>(a.add<Texture>("factory"));
    for (int k = 0; k < 3; ++k) skins[k] = Ref<Texture>(a.add<Texture>("skin" + std::to_string(k)));
    paint = Ref<Material>(a.add<Material>("MachinePaint"));
    // One material is shared by the machine's meshes and the fence. That is what lets a test tell
    // a machine painted by itself from a change to the shared material, which would show on the
    // fence too.
    paint->mainTexture = authored;
    w.open([this](Scene&) {
      GameObject& lmObj = w.object("LevelManager");
      lm = &lmObj.addComponent<LevelManager>();
      // Each row gets its own values, so reading a neighbouring row shows up. Level 7 is k = 6:
      // position (60, 1, -18), yaw 90, clock 2:30. The roots start inactive, so an active one was
      // switched on by the setup.
      for (int k = 0; k < 12; ++k) {
        lm->Levels.push_back(Ref<GameObject>(w.object("Level" + std::to_string(k + 1))));
        lm->Levels[k]->setActive(false);
        lm->Pos.push_back(Vec3(10.0f * k, 1, -3.0f * k));
        lm->Rot.push_back(Vec3(0, 15.0f * k, 0));
        lm->timer.push_back(Vec2(k % 4, 5.0f * k));
      }
      // The entry and the body are posed separately: level 1 places the body, levels 6 and 10 the
      // entry. The offsets here keep both away from every row of Pos until then.
      truck = &w.object("Truck");
      truck->transform().setPosition({-100, 0, 0});
      truckBody = &w.object("TruckBody", "Truck", &truck->transform());
      truckBody->transform().setLocalPosition({0, 1, 0});
      truckBody->addComponent<RigidBody>();
      truckCtl = &truckBody->addComponent<DrivingController>();
      truck->setActive(false);
      machine = &w.object("Machine");
      machine->addComponent<RigidBody>();
      machineCtl = &machine->addComponent<DrivingController>();
      buildMeshes(*machine);
      machine->setActive(false);
      // The order is part of the setup: index 0 is the truck, index 1 the machine.
      lm->Vehicles = List<Ref<GameObject>>{Ref<GameObject>(*truck), Ref<GameObject>(*machine)};
      fence = &w.object("Fence");
      fence->addComponent<MeshRenderer>().setSharedMaterial(paint);
      GameObject& cam = w.object("MainCamera");
      cam.addComponent<Camera>();
      camera = &cam.addComponent<FollowCamera>();
      GameObject& music = w.object("GameMusic");
      lm->Music = Ref<AudioSource>(music.addComponent<AudioSource>());
      // Both clocks start at 9:09. The rows above use k % 4 for minutes, at most 3, so a clock
      // still showing 9 minutes was not touched by the setup.
      for (Timer** slot : {&timer1, &timer2}) {
        GameObject& t = w.object(slot == &timer1 ? "Timer1" : "Timer2");
        t.addComponent<Text>();
        *slot = &t.addComponent<Timer>();
        (*slot)->minutes = 9;
        (*slot)->seconds = 9;
      }
      lm->Timer1 = Ref<GameObject>(timer1->gameObject());
      lm->Timer2 = Ref<GameObject>(timer2->gameObject());
      for (auto& s : skins) lm->skins.push_back(s);
      lm->nText = Ref<Text>(w.object("Briefing").addComponent<Text>());
      lm->nText2 = Ref<Text>(w.object("OperatorBriefing").addComponent<Text>());
      lm->btn = Ref<GameObject>(w.object("StandButton"));
      if (tweak) tweak(*lm);
    });
  }
  // 0/0 ... 0/11 under the machine, with 0/2/0 and 0/2/0/0 below 0/2.
  void buildMeshes(GameObject& root) {
    // Body carries no renderer itself; it only supplies the leading 0 of the paths. Twelve parts
    // plus Boom and Hook make the 14 meshes of kPaths.
    GameObject& body = w.object("Body", "Untagged", &root.transform());
    auto mesh = [&](const std::string& n, Transform* p) -> GameObject& {
      GameObject& o = w.object(n, "Untagged", p);
      o.addComponent<MeshRenderer>().setSharedMaterial(paint);
      return o;
    };
    for (int k = 0; k < 12; ++k) {
      GameObject& part = mesh("Part" + std::to_string(k), &body.transform());
      if (k == 2) mesh("Boom", &part.transform()).transform();
    }
    // Part2 has Boom as its single child, so child(2).child(0) is Boom, and Hook below it becomes
    // 0/2/0/0.
    GameObject& boom = body.transform().child(2).child(0).gameObject();
    mesh("Hook", &boom.transform());
  }
  // Reads the material the renderer draws with, not the shared one it was given, so paint applied
  // to one renderer is seen.
  const Texture* meshTexture(const char* path) {
    return machine->transform()
        .childAtPath(path)
        .gameObject()
        .getComponent<MeshRenderer>()
        ->drawnMaterial()
        ->mainTexture.tryGet();
  }
  // Takes the level's number from 1, while the list counts from 0.
  bool levelRootActive(int level) { return lm->Levels[level - 1]->activeSelf(); }
};

int activeRoots(City& c) {
  int n = 0;
  for (auto& r : c.lm->Levels) n += r->activeSelf();
  return n;
}

// One nonzero value everywhere, so a counter that reads 0 after a load was cleared by it.
void setAllCounters(int v) { DP2::co = DP3::co = DP4::co = DP5::co = DP8::co = DP11::co = v; }

// Which counter each level's setup clears.
int* counterOf(int level) {
  // Levels share counters: 4 and 9 use one, 5, 7 and 12 another. The truck levels 1, 6 and 10
  // clear none, which the null stands for.
  switch (level) {
    case 2: return &DP2::co;
    case 3: return &DP3::co;
    case 4:
    case 9: return &DP4::co;
    case 5:
    case 7:
    case 12: return &DP5::co;
    case 8: return &DP8::co;
    case 11: return &DP11::co;
    default: return nullptr;
  }
}

TEST(LevelSetup, EveryLevelArrangesItsOwnRow) {
  const std::array<const char*, 12> texts{
      "Drive truck to the construction site.Follow road signs",
      "Complete house by putting sheets on the roof. ",
      "Build roof shelter with heavy crane.",
      "Put chimney walls to highlighted areas",
      "Load trash containers on the truck.",
      "Drive the truck to the town site.",
      "Off-load trash container from the truck",
      "Complete hut building with the help of crane.",
      "Load concrete pillars on the truck.",
      "Drive the truck to the construction site.Follow road signs",
      "Put heavy pillars on highlighted area with crane.",
      "Put shelters on the pillars to complete the level.",
  };
  for (int level = 1; level <= 12; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    City c;
    // Must come before load(), since the setup clears the level's counter during it.
    setAllCounters(7);
    c.w.prefs.setInt("Level", level);
    c.load();
    const int k = level - 1;
    const bool truckLevel = level == 1 || level == 6 || level == 10;
    GameObject& vehicle = truckLevel ? *c.truck : *c.machine;
    EXPECT_TRUE(vehicle.activeSelf());
    EXPECT_FALSE((truckLevel ? c.machine : c.truck)->activeSelf());
    EXPECT_EQ(c.camera->target.tryGet(), &vehicle.transform());
    EXPECT_TRUE(c.levelRootActive(level));
    EXPECT_EQ(activeRoots(c), 1);
    // On level 1 the pose goes to the truck's body; on the other truck levels, and for the
    // machine, it goes to the vehicle's own root.
    GameObject& posed = level == 1 ? *c.truckBody : vehicle;
    EXPECT_NEAR(glm::distance(posed.transform().position(), c.lm->Pos[k]), 0, 1e-4);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; its
    // absolute value is compared.
    EXPECT_NEAR(std::abs(glm::dot(posed.transform().localRotation(), fromEuler(c.lm->Rot[k]))), 1, 1e-5);
    for (Timer* t : {c.timer1, c.timer2}) {
      EXPECT_EQ(t->minutes, c.lm->timer[k].x);
      EXPECT_EQ(t->seconds, c.lm->timer[k].y);
    }
    for (int other = 1; other <= 12; ++other) {
      if (int* co = counterOf(other)) {
        // Compares pointers, not level numbers. On level 7 the shared counter is expected to be 0
        // when other is 5, 7 or 12, and the rest to keep 7; on level 1 counterOf() is null, so all
        // keep 7.
        EXPECT_EQ(*co, co == counterOf(level) ? 0 : 7) << "counter of level " << other;
      }
    }

    c.w.frames(1);  // start: controls, paint, briefing
    EXPECT_TRUE(DrivingController::current()->onScreenDriving);
    EXPECT_EQ(c.lm->nText->text, texts[k]);
    EXPECT_EQ(c.lm->nText2->text, truckLevel ? "" : texts[k]);
    // Bit n stands for level n: 0xa04 sets bits 2, 9 and 11, 0x118 bits 3, 4 and 8, 0x10a0 bits 5,
    // 7 and 12. Levels 1, 6 and 10 are in none, so they have no skin and no stand button.
    const unsigned a = 0xa04, b = 0x118, cMask = 0x10a0;
    const Texture* want = (a >> level & 1)       ? c.skins[0].tryGet()
                          : (b >> level & 1)     ? c.skins[1].tryGet()
                          : (cMask >> level & 1) ? c.skins[2].tryGet()
                                                 : nullptr;
    EXPECT_EQ(c.lm->btn->activeSelf(), want != nullptr);
    for (std::size_t p = 0; p < kPaths.size(); ++p) {
      // Levels of cMask leave the first two paths with the authored texture: on level 5, 0/0 and
      // 0/1 keep it and the other twelve meshes take skins[2].
      bool painted = want && (p >= 2 || !(cMask >> level & 1));
      EXPECT_EQ(c.meshTexture(kPaths[p]), painted ? want : c.authored.tryGet()) << kPaths[p];
    }
    // The fence and the shared material keep the authored texture, so painting must not write to
    // the material that other objects use.
    EXPECT_EQ(c.fence->getComponent<MeshRenderer>()->drawnMaterial()->mainTexture.tryGet(), c.authored.tryGet());
    EXPECT_EQ(c.paint->mainTexture.tryGet(), c.authored.tryGet());
    EXPECT_EQ(c.w.errors(), 0);
  }
}

// The sentence is 45 characters and the space is the 46th. Trimming the text would break this and
// the exact comparison for level 2 above.
TEST(LevelSetup, LevelTwoTextIsFortySixCharactersEndingInASpace) {
  std::string t = LevelManager::missionText(2);
  EXPECT_EQ(t.size(), 46u);
  EXPECT_EQ(t.back(), ' ');
}

TEST(LevelSetup, NoStoredLevelArrangesNothingButStillClearsTheAttemptCounters) {
  City c;
  CraneTriggered4::count = 2;
  TextureTriggered::count = 30;
  c.w.prefs.setInt("BrickCount", 12);
  setAllCounters(3);
  c.load();
  // An absent preference reads as level 1 yet arranges nothing, so storedLevel() alone can't tell
  // whether a level was set up.
  EXPECT_EQ(c.lm->storedLevel(), 1);
  EXPECT_EQ(CraneTriggered4::count, 0);
  EXPECT_EQ(TextureTriggered::count, 0);
  // The default of -1 tells a stored 0 from a key that was removed.
  EXPECT_EQ(c.w.prefs.getInt("BrickCount", -1), 0);
  EXPECT_EQ(DP5::co, 3);
  EXPECT_FALSE(c.truck->activeSelf());
  EXPECT_FALSE(c.machine->activeSelf());
  EXPECT_EQ(activeRoots(c), 0);
  EXPECT_EQ(c.timer1->minutes, 9);
  EXPECT_EQ(c.lm->Music->volume, 0.0f);
  c.machine->setActive(true);  // a vehicle is live, so the start step gets past the controls
  c.w.frames(1);
  EXPECT_FALSE(c.lm->btn->activeSelf());
  EXPECT_EQ(c.lm->nText->text, "");
  EXPECT_EQ(c.meshTexture("0/5"), c.authored.tryGet());
}

TEST(LevelSetup, LevelOutsideTheCatalogueArrangesNothing) {
  // One past the last level, one before the first, and a negative. The number is returned
  // unchanged, not clamped, and the stored volume still applies.
  for (int level : {13, 0, -1}) {
    SCOPED_TRACE(level);
    City c;
    c.w.prefs.setInt("Level", level);
    c.w.prefs.setFloat("Volume", 0.6f);
    c.load();
    c.machine->setActive(true);  // a vehicle is live, so the start step gets past the controls
    EXPECT_EQ(c.lm->storedLevel(), level);
    EXPECT_EQ(activeRoots(c), 0);
    EXPECT_EQ(c.lm->Music->volume, 0.6f);
    c.w.frames(1);
    EXPECT_FALSE(c.lm->btn->activeSelf());
    EXPECT_EQ(c.lm->nText->text, "");
    EXPECT_EQ(c.meshTexture("0/0"), c.authored.tryGet());
  }
}

TEST(LevelSetup, StartWithoutAnyVehicleEndsAtTheControlsAndIsLogged) {
  City c;
  // Level 13 activates no vehicle, so the start step finds no controller and ends there. The
  // button stays visible and the briefing empty because both are handled after the controls.
  c.w.prefs.setInt("Level", 13);
  c.load();
  c.w.frames(1);
  EXPECT_TRUE(c.lm->btn->activeSelf());
  EXPECT_EQ(c.lm->nText->text, "");
  EXPECT_TRUE(c.w.engine.log().contains("MissingReference in LevelManager.start"));
}

TEST(LevelSetup, StoredControlModeSetsTheSteeringInput) {
  struct Case {
    const char* stored;
    bool sensor;  // the device reports its tilt
    bool wheel, tilt;
  };
  // The vehicle is authored with both flags on, so "unchanged" shows. Tilt without a motion
  // sensor steers with the arrows.
  for (Case k :
       {Case{"Arrows", true, false, false}, Case{"Steering", true, true, false}, Case{"Tilt", true, false, true},
        Case{"Tilt", false, false, false}, Case{"tilt", false, true, true}, Case{nullptr, false, true, true}}) {
    SCOPED_TRACE(std::string(k.stored ? k.stored : "(absent)") + (k.sensor ? " with a sensor" : " without a sensor"));
    City c;
    c.w.prefs.setInt("Level", 6);
    if (k.stored) c.w.prefs.setString("Controls", k.stored);
    c.w.engine.input().setTiltAvailable(k.sensor);
    c.load();
    // Set after load() and before the first frame, because the start step reads the stored mode in
    // that frame. Level 6 is used since it drives the truck.
    c.truckCtl->steeringWheel = true;
    c.truckCtl->tilt = true;
    c.w.frames(1);
    EXPECT_EQ(c.truckCtl->steeringWheel, k.wheel);
    EXPECT_EQ(c.truckCtl->tilt, k.tilt);
    EXPECT_TRUE(c.truckCtl->onScreenDriving);
  }
}

TEST(LevelSetup, ShortListEndsTheArrangementAtThatStep) {
  City c;
  // Level 5 needs index 4 and only 0 to 2 remain, so the arrangement ends at the level's root: the
  // vehicle and camera are done by then, the pose and the level's counter are not. The attempt's
  // counters are cleared all the same.
  c.tweak = [](LevelManager& lm) { lm.Levels.items().resize(3); };
  c.w.prefs.setInt("Level", 5);
  DP5::co = 4;
  TextureTriggered::count = 9;
  c.load();
  EXPECT_TRUE(c.machine->activeSelf());  // done before the failing step
  EXPECT_EQ(c.camera->target.tryGet(), &c.machine->transform());
  EXPECT_NE(c.machine->transform().position(), c.lm->Pos[4]);  // skipped
  EXPECT_EQ(DP5::co, 4);
  EXPECT_EQ(TextureTriggered::count, 0);
  EXPECT_TRUE(c.w.engine.log().contains("index 4 past the end of list 'Levels'"));
}

TEST(LevelSetup, OrderedPickupsStartFromTheFirstPlaceOnEveryAttempt) {
  City c;
  std::vector<CraneTriggered4*> pickups;
  List<Ref<GameObject>> places;
  Collider* jack = nullptr;
  c.tweak = [&](LevelManager& lm) {
    Scene& s = lm.gameObject().scene();
    // Emptied first because both lists belong to the test, not the scene. A second build would
    // otherwise append, and pickups[2] would still be one from the first.
    pickups.clear();
    places.clear();
    Ref<GameObject> hanging(s.createObject("Hanging"));
    hanging->setActive(false);
    for (int k = 0; k < 3; ++k) {
      places.push_back(Ref<GameObject>(s.createObject("Place" + std::to_string(k))));
      places[k]->setActive(false);
    }
    for (int k = 0; k < 3; ++k) {
      GameObject& o = s.createObject("Pickup" + std::to_string(k));
      o.addComponent<BoxCollider>().isTrigger = true;
      auto& p = o.addComponent<CraneTriggered4>();
      p.craneLuggage = hanging;
      p.destinationPoint = places;
      pickups.push_back(&p);
    }
    GameObject& j = s.createObject("Jack");
    j.setTag("jeck");
    jack = &j.addComponent<BoxCollider>();
  };
  c.w.prefs.setInt("Level", 4);
  c.load();
  c.w.frames(1);
  c.w.enter(*pickups[0], *jack);
  // The three pickups share one hanging object, so it is switched off again to let the second
  // pickup start from the same state as the first.
  pickups[0]->craneLuggage->setActive(false);
  c.w.enter(*pickups[1], *jack);
  EXPECT_EQ(CraneTriggered4::count, 2);
  c.load();  // the attempt is lost and restarted
  c.w.frames(1);
  EXPECT_EQ(CraneTriggered4::count, 0);
  // Entering the third pickup opens the first place: the place follows the running count, not
  // which pickup was touched. That is why the count has to be back at 0 after a restart.
  c.w.enter(*pickups[2], *jack);
  EXPECT_TRUE(places[0]->activeSelf());
  EXPECT_FALSE(places[1]->activeSelf());
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// In the bonus jobs' scene a stored bonus job is arranged from the bonus lists instead of the
// stored level: its machine, root, pose, clock, camera and mission; the level's own counter is left
// alone, the attempt's counters are cleared as on every load. A stored job outside the lists'
// range, or any stored job in the levels' scene, plays the level.
TEST(LevelSetup, ABonusJobIsArrangedFromItsOwnListsAndOneOutsideThemPlaysTheLevel) {
  struct Case {
    const char* scene;
    int stored;
  };
  // With two rows in the bonus lists, job 2 is the last valid one and 7 lies past them; the third
  // case has a valid number in the wrong scene.
  for (auto [scene, stored] : {Case{"Bonus_Scene", 2}, Case{"Bonus_Scene", 7}, Case{"City_Scene", 2}}) {
    SCOPED_TRACE(std::string(scene) + " " + std::to_string(stored));
    City c(scene);
    GameObject* bonusRoots[2] = {};
    c.tweak = [&](LevelManager& lm) {
      for (int k = 0; k < 2; ++k) {
        bonusRoots[k] = &c.w.object("Bonus" + std::to_string(k + 1));
        bonusRoots[k]->setActive(false);
        lm.BonusLevels.push_back(Ref<GameObject>(*bonusRoots[k]));
        lm.BonusPos.push_back(Vec3(300 + 10.0f * k, 1, 120));
        lm.BonusRot.push_back(Vec3(0, 90.0f * k, 0));
        lm.BonusVehicles.push_back(Ref<GameObject>(*c.machine));
        lm.BonusTimer.push_back(Vec2(1, 40.0f + k));
        lm.BonusMissions.push_back("bonus mission " + std::to_string(k + 1));
        lm.BonusCamera.push_back(Vec3(14, 7, 3));
      }
    };
    c.w.prefs.setInt("Level", 3);
    c.w.prefs.setInt("sc.bonusJob", stored);
    c.w.prefs.setInt("BrickCount", 12);
    TextureTriggered::count = 30;
    DP3::co = 2;
    c.load();
    // Takes the minutes from one clock and the seconds from the other, so both are checked. Job 2
    // is row 1, giving 1:41.
    const float minutes = c.timer1->minutes, seconds = c.timer2->seconds;  // before they count
    c.w.frames(1);
    EXPECT_EQ(c.w.prefs.getInt("BrickCount"), 0);
    EXPECT_EQ(TextureTriggered::count, 0);
    EXPECT_EQ(c.w.prefs.getInt("Level"), 3);
    if (stored == 2 && std::string(scene) == "Bonus_Scene") {
      EXPECT_EQ(c.lm->bonusJob(), 2);
      EXPECT_EQ(activeRoots(c), 0);
      EXPECT_FALSE(bonusRoots[0]->activeSelf());
      EXPECT_TRUE(bonusRoots[1]->activeSelf());
      EXPECT_TRUE(c.machine->activeSelf());
      EXPECT_NEAR(c.machine->transform().position().x, 310, 1e-4);
      EXPECT_NEAR(c.machine->transform().localEulerAngles().y, 90, 1e-3);
      EXPECT_EQ(minutes, 1);
      EXPECT_EQ(seconds, 41);
      EXPECT_EQ(c.camera->distance, 14);
      EXPECT_EQ(c.camera->height, 7);
      EXPECT_EQ(c.lm->nText->text, "bonus mission 2");
      EXPECT_EQ(c.lm->nText2->text, "bonus mission 2");
      EXPECT_FALSE(c.lm->btn->activeSelf());  // a machine without an arm to work
      EXPECT_EQ(DP3::co, 2);
      // The stored level 3 would have painted this mesh with skins[1], so the authored texture
      // shows that the level's paint step was not applied.
      EXPECT_EQ(c.meshTexture("0/2"), c.authored.tryGet());  // a bonus machine keeps its paint
    } else {
      EXPECT_EQ(c.lm->bonusJob(), 0);
      EXPECT_TRUE(c.levelRootActive(3));
      EXPECT_FALSE(bonusRoots[1]->activeSelf());
      EXPECT_EQ(c.lm->nText->text, "Build roof shelter with heavy crane.");
      EXPECT_EQ(DP3::co, 0);
    }
    EXPECT_EQ(c.w.errors(), 0) << c.w.logText(true);
  }
}

}  // namespace
}  // namespace sc
