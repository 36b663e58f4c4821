// The crane jobs of the real City_Scene as their bots play them: the same job at any frame rate;
// the operator's view, its pad's pulse, the drop line and the lit drop place; the first job's
// guide; the crane's own stage clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Trace.h"
#include "gameplay/CraneMark.h"
#include "gameplay/PrefKeys.h"
#include "gameplay/StageCue.h"
#include "machines/CraneAssist.h"
#include "machines/CraneGuide.h"
#include "machines/HookGuide.h"
#include "machines/OperatorView.h"
#include "platform/Behaviour.h"
#include "platform/Render.h"
#include "tests/engine/TempDir.h"
#include "tests/support/BotPlay.h"
#include "tests/support/GameRig.h"

namespace sc {
namespace {

// Notes, frame by frame, the order in which watched objects come on.
class PlacedOrder : public Behaviour {
  SC_BEHAVIOUR(PlacedOrder)

 public:
  static void describe(Describe<PlacedOrder>&) {}
  std::vector<std::string> watched, order;
  void update() override {
    for (const std::string& path : watched) {
      Ref<GameObject> o = gameObject().scene().find(path);
      if (o && o->activeSelf() && std::find(order.begin(), order.end(), path) == order.end()) order.push_back(path);
    }
  }
};

// Level 2's bot wins at 15, 30 and 60 frames a second and lays the same sheets in the same order:
// a slow phone works the arm as far per second as a fast one.
TEST(CraneJob, LevelTwoPlaysTheSameAtFifteenThirtyAndSixtyFramesASecond) {
  std::vector<std::string> orders[3];
  const int rates[3] = {15, 30, 60};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(std::to_string(rates[r]) + " fps");
    test::TempDir dir;
    test::GameRig rig(test::RigOptions::playerGame(dir.path, 2));
    Trace trace(rig.engine);
    rig.open();
    PlacedOrder& probe = rig.engine.scene().createObject("Probe").addComponent<PlacedOrder>();
    for (int k = 1; k <= 3; ++k) probe.watched.push_back("Levels/Level 2/House/Roof Sheet " + std::to_string(k));
    const RunOutcome out =
        test::BotPlay::run(rig.engine, trace, test::BotPlay(2).all(), 1.0f / static_cast<float>(rates[r]));
    EXPECT_TRUE(out.ok) << out.message;
    orders[r] = probe.order;
    EXPECT_EQ(orders[r].size(), 3u);
  }
  EXPECT_EQ(orders[0], orders[2]);
  EXPECT_EQ(orders[1], orders[2]);
}

constexpr const char* kCamera = "Vehicles/Crane Truck/Body/Turret/Operator Camera";
constexpr const char* kLoad =
    "Vehicles/Crane Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack/Load";

// Level 2 on the real scene, played by its bot piece by piece; the first job's guide already
// seen unless `fresh`.
struct LevelTwo {
  test::TempDir dir;
  test::GameRig rig{test::RigOptions::playerGame(dir.path, 2)};
  Trace trace{rig.engine};
  std::vector<test::BotPlay::Piece> pieces = test::BotPlay(2).pieces;
  std::size_t next = 0;
  explicit LevelTwo(bool fresh = false) {
    if (!fresh) rig.prefs.setInt(PrefKeys::CraneGuideSeen, 1);
    rig.open();
  }
  GameObject& obj(const std::string& path) { return rig.obj(path); }
  OperatorView& view() { return *obj(kCamera).getComponent<OperatorView>(); }
  // Plays on up to and with the next piece that ends at `m`.
  void playTo(test::BotPlay::Moment m) {
    while (next < pieces.size()) {
      const test::BotPlay::Piece& p = pieces[next++];
      const RunOutcome out = test::BotPlay::run(rig.engine, trace, p.text);
      ASSERT_TRUE(out.ok) << out.message;
      if (p.moment == m) return;
    }
    FAIL() << "the bot has no more " << test::momentName(m);
  }
  void hold(KeyCode k, float seconds) {
    rig.engine.input().setKey(k, true, InputSource::Pad);
    rig.seconds(seconds);
    rig.engine.input().setKey(k, false, InputSource::Pad);
    rig.frames(1);
  }
};

// Where a point shows on the screen through the operator's camera.
Vec2 shown(GameObject& camera, Vec3 p, Vec2 screen) {
  const Transform& t = camera.transform();
  const float focal = screen.y * 0.5f / std::tan(camera.getComponent<Camera>()->fieldOfView * 0.5f * kDeg2Rad);
  const Vec3 d = p - t.position();
  const float z = glm::dot(d, t.forward());
  return {screen.x * 0.5f + glm::dot(d, t.right()) / z * focal, screen.y * 0.5f - glm::dot(d, t.up()) / z * focal};
}

// The world stands still while the crane turns: the view's heading never follows the turret,
// and the view stays put while the hook is in the work area; a half turn that carries the hook
// out of it moves the view along (never turns it), and the hook stays on the screen throughout.
TEST(CraneJob, TheViewKeepsItsHeadingWhileTheCraneTurnsAndFollowsTheHookOnlyOutOfTheFrame) {
  LevelTwo l;
  l.playTo(test::BotPlay::Moment::Stand);
  GameObject& cam = l.obj(kCamera);
  GameManagerScript& gm = *GameManagerScript::of(l.rig.engine);
  const Quat heading = cam.transform().rotation();
  const Vec3 at = cam.transform().position();
  l.rig.engine.input().setKey(gm.rotateLeft, true, InputSource::Pad);
  l.rig.seconds(0.5f);  // five degrees: the hook is still in the frame
  EXPECT_LT(glm::length(cam.transform().position() - at), 1e-4f);
  bool moved = false;
  const Vec2 screen = l.rig.engine.screenSize();
  for (int f = 0; f < 60 * 18; ++f) {
    l.rig.frames(1);
    EXPECT_NEAR(std::abs(glm::dot(cam.transform().rotation(), heading)), 1.0f, 1e-6f) << "frame " << f;
    moved = moved || glm::length(cam.transform().position() - at) > 0.5f;
    const Vec2 p = shown(cam, l.view().hook->position(), screen);
    ASSERT_TRUE(p.x > 0 && p.y > 0 && p.x < screen.x && p.y < screen.y) << "frame " << f << ": " << p.x << ", " << p.y;
  }
  l.rig.engine.input().setKey(gm.rotateLeft, false, InputSource::Pad);
  EXPECT_TRUE(moved);
  l.rig.seconds(2);
  EXPECT_NEAR(std::abs(glm::dot(cam.transform().rotation(), heading)), 1.0f, 1e-6f);
}

// Counts, frame by frame, what the pad marks and how the place looks while the load comes in.
class PlaceWatch : public Behaviour {
  SC_BEHAVIOUR(PlaceWatch)
 public:
  static void describe(Describe<PlaceWatch>&) {}
  CraneAssist* assist = nullptr;
  CraneMark* place = nullptr;
  MeshRenderer* pad = nullptr;
  int over = 0, wrongOver = 0, wrongElsewhere = 0, litInside = 0, inside = 0;
  void update() override {
    if (!place->gameObject().activeInHierarchy()) return;
    PadButton* m = assist->marked();
    const bool isOver = assist->loaded() && place->over(assist->point()) && !place->loadInside();
    if (isOver) {
      ++over;
      const std::string n = m ? m->gameObject().name() : "";
      wrongOver += n != "Hook Down" && n != "Boom Down";
    } else if (!place->loadInside()) {
      wrongElsewhere += m != nullptr;
    }
    if (place->loadInside()) {
      ++inside;
      litInside += pad->drawnMaterial()->name() == "CraneDropLit";
    }
  }
};

// Notes the guide's steps as they come, and any frame a step's control is not the one marked.
class GuideSteps : public Behaviour {
  SC_BEHAVIOUR(GuideSteps)
 public:
  static void describe(Describe<GuideSteps>&) {}
  CraneGuide* guide = nullptr;
  CraneAssist* assist = nullptr;
  std::vector<CraneGuide::Step> seen;
  int unmarked = 0;
  void lateUpdate() override {
    if (!guide->showing()) return;
    if (seen.empty() || seen.back() != guide->step()) seen.push_back(guide->step());
    using S = CraneGuide::Step;
    const S s = guide->step();
    if (s == S::Turn || s == S::Reach || s == S::Lower || s == S::Lift || s == S::Place)
      unmarked += assist->marked() != guide->control() || !guide->control();
  }
};

// Over its place the load's way down pulses (the hook's control, or the boom's once the hook is
// at its lowest), nothing pulses elsewhere, and the place lights up while the load is in it.
TEST(CraneJob, TheLowerControlPulsesOverThePlaceAndThePlaceLightsWhileTheLoadIsIn) {
  LevelTwo l;
  l.playTo(test::BotPlay::Moment::Pick);
  CraneAssist& assist = *l.obj("HUD/Pad/Assist").getComponent<CraneAssist>();
  CraneMark& place = *l.obj("Levels/Level 2/Roof Place 1").getComponent<CraneMark>();
  MeshRenderer& pad = *l.obj("Levels/Level 2/Roof Place 1/Mark/Pad").getComponent<MeshRenderer>();
  const Material* unlit = pad.drawnMaterial();
  PlaceWatch& w = l.obj("Levels").addComponent<PlaceWatch>();
  w.assist = &assist;
  w.place = &place;
  w.pad = &pad;
  // Lifted high first, as a player clears the walls: the load then comes over its place before
  // it comes down into it.
  l.rig.seconds(0.2f);
  l.hold(GameManagerScript::of(l.rig.engine)->rotateUp, 3.0f);
  l.playTo(test::BotPlay::Moment::Drop);
  l.rig.seconds(2.5f);  // set down
  EXPECT_GT(w.over, 0);
  EXPECT_EQ(w.wrongOver, 0);
  EXPECT_EQ(w.wrongElsewhere, 0);
  EXPECT_GT(w.inside, 0);
  EXPECT_EQ(w.litInside, w.inside);
  EXPECT_EQ(pad.drawnMaterial(), unlit);  // the place went out with its light
  EXPECT_EQ(assist.marked(), nullptr);
}

// The drop line runs from the hook straight down to what is under it, the shadow spot lies there,
// and both go with the operator's view.
TEST(CraneJob, TheDropLineRunsFromTheHookDownToWhatIsUnderIt) {
  LevelTwo l;
  HookGuide& g = *l.obj("Vehicles/Crane Truck/Drop Guide").getComponent<HookGuide>();
  GameObject& line = l.obj("Vehicles/Crane Truck/Drop Guide/Line");
  l.rig.frames(2);
  EXPECT_FALSE(line.activeSelf());
  l.playTo(test::BotPlay::Moment::Stand);
  ASSERT_TRUE(line.activeSelf());
  const Vec3 hook = l.view().hook->position();
  EXPECT_NEAR(g.from().x, hook.x, 1e-4f);
  EXPECT_NEAR(g.from().z, hook.z, 1e-4f);
  EXPECT_NEAR(g.to().x, hook.x, 1e-4f);
  EXPECT_NEAR(g.to().y, 0.05f, 0.1f) << "the road under the hook";
  EXPECT_NEAR(line.transform().lossyScale().y, g.from().y - g.to().y, 1e-3f);
  // Over the pallet it is taking, the line stops on the pallet's top.
  l.playTo(test::BotPlay::Moment::Pick);
  l.rig.frames(3);  // the pickup's trigger hangs the load on
  Vec3 lo, hi;
  ASSERT_TRUE(drawnBounds(l.obj(kLoad), lo, hi));
  EXPECT_NEAR(g.from().y, lo.y, 1e-3f) << "from the bottom of the load";
  l.obj("HUD/Pad/Sit").getComponent<Button>()->click();
  l.rig.frames(2);
  EXPECT_FALSE(line.activeSelf());
}

// The first time a crane stands, the guide takes the player through the job in order, pulsing
// the control of each step, and goes once the first load is placed; it is seen once, skip ends
// it for good, and the pause panel's button brings it back.
TEST(CraneJob, TheFirstStandGuidesThroughEveryStepOnce) {
  LevelTwo l(true);
  CraneGuide& guide = *l.obj("HUD/Operator/Guide").getComponent<CraneGuide>();
  CraneAssist& assist = *l.obj("HUD/Pad/Assist").getComponent<CraneAssist>();
  GuideSteps& watch = l.obj("Levels").addComponent<GuideSteps>();
  watch.guide = &guide;
  watch.assist = &assist;
  l.playTo(test::BotPlay::Moment::Pick);
  l.playTo(test::BotPlay::Moment::Drop);
  l.rig.seconds(6);
  using S = CraneGuide::Step;
  // The bot takes the steps as a player following the guide does, the reach or a lift aside.
  std::vector<S> core;
  for (S s : watch.seen)
    if (s != S::Reach && s != S::Lift) core.push_back(s);
  EXPECT_EQ(core, (std::vector<S>{S::Stand, S::Turn, S::Lower, S::Hook, S::Place, S::Done}));
  EXPECT_EQ(watch.unmarked, 0);
  EXPECT_FALSE(guide.running());
  EXPECT_FALSE(l.obj("HUD/Operator/Guide/Shown").activeSelf());
  EXPECT_TRUE(l.obj("HUD/Operator/Mission").activeSelf());
  EXPECT_EQ(l.rig.prefs.getInt(PrefKeys::CraneGuideSeen, 0), 1);

  // Seen: sitting and standing again does not bring it back; the pause panel's button does,
  // and skip ends it.
  l.obj("HUD/Pad/Sit").getComponent<Button>()->click();
  l.rig.frames(2);
  l.obj("HUD/Drive/Stand").getComponent<Button>()->click();
  l.rig.seconds(4);
  EXPECT_FALSE(guide.running());
  GameManagerScript& gm = *GameManagerScript::of(l.rig.engine);
  gm.Pause();
  l.rig.frames(1);
  ASSERT_TRUE(l.obj("HUD/Operator/PausePanel/Guide").activeInHierarchy());
  l.obj("HUD/Operator/PausePanel/Guide").getComponent<Button>()->click();
  l.rig.seconds(3.2f);
  EXPECT_EQ(l.rig.engine.time().timeScale(), 1.0f);
  EXPECT_TRUE(guide.showing());
  EXPECT_EQ(guide.step(), S::Turn);
  guide.Skip();
  l.rig.frames(1);
  EXPECT_FALSE(guide.showing());
  EXPECT_EQ(l.rig.engine.log().count("Level Complete"), 0);
}

// The operator's clock is a stage of its own: its tag names the crane, and standing the crane
// widens it to a short cue with a chime; the crane's clock starts full.
TEST(CraneJob, StandingTheCraneStartsItsOwnStageWithACue) {
  LevelTwo l;
  l.rig.frames(2);
  l.rig.engine.audioEvents().clear();
  l.obj("HUD/Drive/Stand").getComponent<Button>()->click();
  l.rig.frames(2);
  bool chimed = false;
  for (const AudioEvent& e : l.rig.engine.audioEvents()) chimed = chimed || e.clip == "StageChime";
  EXPECT_TRUE(chimed);
  ASSERT_TRUE(l.obj("HUD/Operator/Stage/Cue").activeSelf());
  EXPECT_FALSE(l.obj("HUD/Operator/Stage/Tag").activeSelf());
  EXPECT_EQ(l.obj("HUD/Operator/Stage/Cue").getComponent<Text>()->text, "CRANE STAGE");
  EXPECT_EQ(l.obj("HUD/Operator/Timer").getComponent<Text>()->text, "01:30");
  l.rig.seconds(2.6f);
  EXPECT_FALSE(l.obj("HUD/Operator/Stage/Cue").activeSelf());
  ASSERT_TRUE(l.obj("HUD/Operator/Stage/Tag").activeSelf());
  EXPECT_EQ(l.obj("HUD/Operator/Stage/Tag").getComponent<Text>()->text, "CRANE");
  // Without the pad up (the excavator's hand-over) the stage is the digger's.
  l.obj("HUD/Pad").setActive(false);
  l.rig.frames(1);
  EXPECT_EQ(l.obj("HUD/Operator/Stage/Tag").getComponent<Text>()->text, "DIGGER");
}

// Every crane job is won by a player who only holds the pad button that pulses: the guide shows
// the way for each load (asked for again from the pause panel after the first), and the job's
// last step, where it has one (level 5's tipper), is the button the level shows for it.
TEST(CraneJob, FollowingOnlyThePulseWinsEveryCraneJob) {
  for (int level : {2, 3, 4, 5, 7, 8, 9, 11, 12}) {
    SCOPED_TRACE("level " + std::to_string(level));
    test::TempDir dir;
    test::GameRig rig(test::RigOptions::playerGame(dir.path, level));
    Trace trace(rig.engine);
    rig.open();
    test::BotPlay bot(level);
    for (const auto& piece : bot.pieces) {
      ASSERT_TRUE(test::BotPlay::run(rig.engine, trace, piece.text).ok);
      if (piece.moment == test::BotPlay::Moment::Stand) break;
    }
    Scene& scene = rig.engine.scene();
    CraneGuide& guide = *scene.find("HUD/Operator/Guide")->getComponent<CraneGuide>();
    CraneAssist& assist = *scene.find("HUD/Pad/Assist")->getComponent<CraneAssist>();
    GameManagerScript& gm = *GameManagerScript::of(rig.engine);
    KeyCode held = KeyCode::None;
    int again = 0;
    double idle = 0;
    for (int f = 0; f < 60 * 200 && !gm.LevelComplete_Operator->activeSelf() && !gm.GameOver_Operator->activeSelf();
         ++f) {
      const PadButton* m = assist.marked();
      const KeyCode want = m ? m->key : KeyCode::None;
      if (want != held) {
        if (held != KeyCode::None) rig.engine.input().setKey(held, false, InputSource::Pad);
        if (want != KeyCode::None) rig.engine.input().setKey(want, true, InputSource::Pad);
        held = want;
      }
      idle = guide.running() ? 0 : idle + 1.0 / 60;
      if (idle > 1.0) {
        if (assist.view->target()) {
          guide.Again();  // the pause panel's button
          ++again;
        } else if (Ref<GameObject> tip = scene.find("Levels/Level 5/Job/Dump Controls/Tip")) {
          tip->getComponent<Button>()->click();
        }
        idle = 0;
      }
      rig.frames(1);
    }
    EXPECT_TRUE(gm.LevelComplete_Operator->activeSelf())
        << "guide at " << CraneGuide::stepName(guide.step()) << ", asked again " << again << " times";
  }
}

}  // namespace
}  // namespace sc
