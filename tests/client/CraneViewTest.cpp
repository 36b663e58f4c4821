// The operator's view of every crane job as its bot works it, laid out as the window lays out
// the HUD at three phone and desktop sizes: at the stand, at each pick-up and at each drop, the
// truck's cab, the hook, the hanging load and the place the crane works toward are on the screen
// and under no control. No window needed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Trace.h"
#include "client/UiLayout.h"
#include "machines/OperatorView.h"
#include "platform/Behaviour.h"
#include "platform/Render.h"
#include "tests/engine/TempDir.h"
#include "tests/support/BotPlay.h"
#include "tests/support/GameRig.h"

namespace sc::client {
namespace {

// What the operator watches on a machine with an arm, by path.
struct Machine {
  const char* camera;
  const char* cab;    // the machine's base: the truck's cab, the digger's undercarriage
  const char* house;  // the cab on the turret
  const char* hook;   // the crane's jack, the digger's bucket
};
constexpr Machine kCrane = {
    "Vehicles/Crane Truck/Body/Turret/Operator Camera", "Vehicles/Crane Truck/Body/Cab",
    "Vehicles/Crane Truck/Body/Turret/Housing",
    "Vehicles/Crane Truck/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack"};
constexpr Machine kDigger = {
    "Vehicles/Digger/Body/Turret/Operator Camera", "Vehicles/Digger/Body/Undercarriage",
    "Vehicles/Digger/Body/Turret/House",
    "Vehicles/Digger/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Bucket"};
const int kCraneLevels[] = {2, 3, 4, 5, 7, 8, 9, 11, 12};
struct Size {
  float w, h;
};
const Size kSizes[] = {{844, 390}, {1170, 540}, {1280, 720}};

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
std::string str(const Rect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.0f, %.0f %.0fx%.0f)", r.x, r.y, r.w, r.h);
  return b;
}

// Where a world box shows on a w x h screen through the camera as the renderer draws it
// (vertical field of view, the window's aspect); false when a corner is behind the camera.
bool onScreen(const GameObject& camera, Vec3 lo, Vec3 hi, Size s, Rect& out) {
  const Transform& t = camera.transform();
  const Camera& cam = *camera.getComponent<Camera>();
  const float focal = s.h * 0.5f / std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int k = 0; k < 8; ++k) {
    const Vec3 p(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
    const Vec3 d = p - t.position();
    const float z = glm::dot(d, t.forward());
    if (z < cam.nearClip) return false;
    const float x = s.w * 0.5f + glm::dot(d, t.right()) / z * focal, y = s.h * 0.5f - glm::dot(d, t.up()) / z * focal;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

struct Seen {
  std::string what;
  Rect rect;
};

// The four things the operator watches, as the screen shows them now: the machine (its base and
// its cab), the hook or the bucket (all it draws), the load and the target (its volume and what it
// shows).
std::vector<Seen> watched(Scene& scene, const Machine& m, Size s, std::string& problems) {
  GameObject& cam = *scene.find(m.camera);
  const OperatorView& view = *cam.getComponent<OperatorView>();
  std::vector<std::pair<std::string, OperatorView::Box>> boxes;
  OperatorView::Box b;
  if (drawnBounds(*scene.find(m.cab), b.lo, b.hi)) boxes.push_back({"cab", b});
  if (drawnBounds(*scene.find(m.house), b.lo, b.hi)) boxes.push_back({"crane's cab", b});
  const GameObject& hook = *scene.find(m.hook);
  const Vec3 h = hook.transform().position();
  if (!view.hookDrawn || !drawnBounds(hook, b.lo, b.hi)) b = {h - Vec3(0.4f), h + Vec3(0.4f)};
  boxes.push_back({"hook", b});
  if (const GameObject* l = view.load.tryGet(); l && l->activeInHierarchy() && drawnBounds(*l, b.lo, b.hi))
    boxes.push_back({"load", b});
  if (CraneMark* t = view.target()) {
    t->viewBounds(b.lo, b.hi);
    boxes.push_back({"target " + t->gameObject().name(), b});
  } else {
    problems += "no target; ";
  }
  std::vector<Seen> out;
  for (auto& [what, box] : boxes) {
    Rect r;
    if (!onScreen(cam, box.lo, box.hi, s, r)) problems += what + " is behind the camera; ";
    else out.push_back({what, r});
  }
  return out;
}

// Every control and plate the HUD shows now, by path.
std::vector<Seen> controls(Scene& scene, Size s) {
  UiLayout layout;
  layout.build(scene, s.w, s.h);
  std::vector<Seen> out;
  for (const UiNode& n : layout.nodes()) {
    if (!n.widget || n.parent < 0 || n.rect.w <= 0 || n.rect.h <= 0) continue;
    bool shown = false;
    for (Widget* w : UiLayout::widgetsOf(*n.object)) {
      if (UiLayout::isControl(*w)) shown = true;
      if (auto* i = dynamic_cast<Image*>(w); i && i->color.a * (i->sprite ? i->sprite->color.a : 1) > 0.01f)
        shown = true;
      if (auto* t = dynamic_cast<Text*>(w); t && !t->text.empty()) shown = true;
    }
    if (shown) out.push_back({n.object->path(), n.rect});
  }
  return out;
}

// What is wrong with the view now: any of the four cut off by the screen's edge or under a control.
std::string problemsNow(Scene& scene, Size size, const Machine& m = kCrane) {
  std::string problems;
  const std::vector<Seen> four = watched(scene, m, size, problems);
  const std::vector<Seen> hud = controls(scene, size);
  for (const Seen& w : four) {
    const Rect& r = w.rect;
    if (r.x < 0 || r.y < 0 || r.x + r.w > size.w || r.y + r.h > size.h)
      problems += w.what + " cut off " + str(r) + "; ";
    for (const Seen& c : hud)
      if (overlap(r, c.rect)) problems += w.what + " " + str(r) + " under " + c.what + " " + str(c.rect) + "; ";
  }
  return problems;
}

// Looks at the view, after the camera has placed itself, in the frame a hanging load first comes
// into a drop place: the drop as the player sees it.
class DropWatch : public Behaviour {
  SC_BEHAVIOUR(DropWatch)

 public:
  static void describe(Describe<DropWatch>&) {}
  Size size{0, 0};
  int drops = 0;
  std::string problems;
  void lateUpdate() override {
    const OperatorView& view = *gameObject().scene().find(kCrane.camera)->getComponent<OperatorView>();
    CraneMark* m = view.target();
    const bool in = m && m->drop && m->loadInside();
    if (in && !was_) {
      ++drops;
      std::string p = problemsNow(gameObject().scene(), size);
      if (!p.empty()) problems += "at the drop #" + std::to_string(drops) + ": " + p;
    }
    was_ = in;
  }

 private:
  bool was_ = false;
};

// Each crane level at each size: its bot plays, and at every stand, pick-up and drop the
// operator's four are inside the screen and clear of every control. A pick-up is looked at once
// the arm has rested a moment (a player lets go, and the view frames the new target).
TEST(CraneView, TheCabHookLoadAndTargetAreClearOfEveryControlAtEveryMoment) {
  for (int level : kCraneLevels) {
    for (Size size : kSizes) {
      SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(static_cast<int>(size.w)) + "x" +
                   std::to_string(static_cast<int>(size.h)));
      test::TempDir dir;
      test::GameRig rig(test::RigOptions::playerGame(dir.path, level));
      rig.engine.setScreenSize({size.w, size.h});
      Trace trace(rig.engine);
      rig.open();
      // After the camera in the frame's late step: made last, it comes last in scene order.
      DropWatch& drops = rig.engine.scene().createObject("Drop Watch").addComponent<DropWatch>();
      drops.size = size;
      int looked = 0;
      for (const auto& piece : test::BotPlay(level).pieces) {
        const RunOutcome out = test::BotPlay::run(rig.engine, trace, piece.text);
        ASSERT_TRUE(out.ok) << out.message;
        if (piece.moment != test::BotPlay::Moment::Stand && piece.moment != test::BotPlay::Moment::Pick) continue;
        if (piece.moment == test::BotPlay::Moment::Pick) rig.engine.runSeconds(1.5f);
        ++looked;
        EXPECT_EQ(problemsNow(rig.engine.scene(), size), "")
            << "at the " << test::momentName(piece.moment) << " #" << looked;
      }
      EXPECT_EQ(drops.problems, "");
      EXPECT_GE(drops.drops, 2);
      EXPECT_GE(looked, 3);
    }
  }
}

// Looks at the digger's view in the last frame before a full bucket tips its sand into the
// lorry: the tip as the player sees it.
class DumpWatch : public Behaviour {
  SC_BEHAVIOUR(DumpWatch)

 public:
  static void describe(Describe<DumpWatch>&) {}
  Size size{0, 0};
  int dumps = 0;
  std::string problems;
  void lateUpdate() override {
    Scene& scene = gameObject().scene();
    const OperatorView& view = *scene.find(kDigger.camera)->getComponent<OperatorView>();
    const bool full = view.load.valid() && view.load->activeInHierarchy();
    if (full) {
      CraneMark* m = view.target();
      last_ = m && m->drop ? problemsNow(scene, size, kDigger) : "the lorry is not the target; ";
    } else if (wasFull_) {
      ++dumps;
      if (!last_.empty()) problems += "at the tip #" + std::to_string(dumps) + ": " + last_;
    }
    wasFull_ = full;
  }

 private:
  bool wasFull_ = false;
  std::string last_;
};

// The digger's jobs (the wall, the quarry) at each size: each bot plays, and once the digger
// stands, after each of the bot's moves (the arm rested a moment) and as each full bucket comes
// over the lorry, the digger, its bucket, the sand in it and what it works toward (the wall, the
// nearest heap, the lorry) are inside the screen and clear of every control.
TEST(CraneView, TheDiggerItsBucketAndItsTargetAreClearOfEveryControlAtEveryMoment) {
  for (int job : {3, 6}) {
    for (Size size : kSizes) {
      SCOPED_TRACE("bonus " + std::to_string(job) + " at " + std::to_string(static_cast<int>(size.w)) + "x" +
                   std::to_string(static_cast<int>(size.h)));
      test::TempDir dir;
      test::RigOptions o = test::RigOptions::playerGame(dir.path);
      o.gameScene = "Bonus_Scene";
      test::GameRig rig(o);
      // As the bot's player has it: the level before the job done, and the job chosen.
      rig.prefs.setInt("jeepLevelCompleted", job + 2);
      rig.prefs.setInt("Level", job + 1);
      rig.prefs.setInt("sc.bonusJob", job);
      rig.engine.setScreenSize({size.w, size.h});
      Trace trace(rig.engine);
      rig.open();
      DumpWatch& dumps = rig.engine.scene().createObject("Dump Watch").addComponent<DumpWatch>();
      dumps.size = size;
      const test::BotPlay bot("bonus0" + std::to_string(job) + ".scn");
      int looked = 0;
      for (std::size_t k = 0; k < bot.pieces.size(); ++k) {
        const RunOutcome out = test::BotPlay::run(rig.engine, trace, bot.pieces[k].text);
        ASSERT_TRUE(out.ok) << out.message;
        if (k + 1 == bot.pieces.size()) break;  // it ends on the won job's card
        rig.engine.runSeconds(1.5f);
        if (!rig.obj("HUD/Pad").activeInHierarchy() || rig.completed()) continue;
        ++looked;
        EXPECT_EQ(problemsNow(rig.engine.scene(), size, kDigger), "") << "after the bot's move #" << looked;
      }
      EXPECT_EQ(dumps.problems, "");
      EXPECT_GE(dumps.dumps, job == 6 ? 4 : 0);
      EXPECT_GE(looked, job == 6 ? 8 : 4);
    }
  }
}

}  // namespace
}  // namespace sc::client
