// The operator pad's arm and cockpit controls: turns, slides, their limits and the move sound.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/RigTest.h"

namespace sc {
namespace {

using namespace test;

class ArmControls : public RigTest {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    play();
  }
  float pipeYaw() { return part("Machine/Body/Turret/BoomMount/MainPipe").localEulerAngles().y; }
  void setPipeYaw(float deg) { part("Machine/Body/Turret/BoomMount/MainPipe").setLocalEulerAngles({0, deg, 0}); }
  Transform& inner() { return part("Machine/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe"); }
  Transform& head() { return part("Machine/Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead"); }
  int sounds() { return gmAudio().oneShotCount(); }
  std::vector<AudioEvent::Kind> audioKinds() {
    std::vector<AudioEvent::Kind> out;
    for (auto& e : h.engine.audioEvents()) {
      EXPECT_EQ(e.source, &gmAudio());
      if (e.kind == AudioEvent::Kind::OneShot) {
        EXPECT_EQ(e.clip, "impact");
        EXPECT_FLOAT_EQ(e.volumeScale, 0.5f);
      }
      out.push_back(e.kind);
    }
    return out;
  }
};

void expectSameRotation(Quat a, Quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-6f); }

// The cockpit turns about the world's vertical even when it is tilted itself; the main pipe
// turns about its own Y. Both follow the game clock.
TEST_F(ArmControls, TurnsUseTheirOwnAxesAndTheFrameDelta) {
  Transform& cockpit = part("Machine/Body/Turret");
  Transform& pipe = part("Machine/Body/Turret/BoomMount/MainPipe");
  cockpit.setLocalEulerAngles({30, 0, 0});
  Quat world = cockpit.rotation();
  hold(kTurnLeft, 1, 0.25f);
  expectSameRotation(cockpit.rotation(), angleAxis(2.5f, {0, 1, 0}) * world);
  world = cockpit.rotation();
  frameWith({{kTurnLeft, false}, {kTurnRight, true}}, 0.1f);
  expectSameRotation(cockpit.rotation(), angleAxis(-1.0f, {0, 1, 0}) * world);
  frameWith({{kTurnRight, false}});

  Quat local = pipe.localRotation();
  hold(kTiltUp, 1, 0.3f);
  expectSameRotation(pipe.localRotation(), local * angleAxis(3.0f, {0, 1, 0}));
  EXPECT_NEAR(pipeYaw(), 13.0f, 1e-4f);
  frameWith({{kTiltUp, false}, {kTiltDown, true}}, 0.2f);
  EXPECT_NEAR(pipeYaw(), 11.0f, 1e-4f);
  EXPECT_EQ(h.errors(), 0);
}

// Each limit is tested before the move: a part can pass it by one step, then stops and, except
// the pipe head going up, falls silent.
TEST_F(ArmControls, SlideLimits) {
  struct Case {
    const char* name;
    KeyCode key;
    bool head;  // pipe head Z, else inner pipe X
    float start, end;
    int sounds;  // over three held frames
  };
  const Case cases[] = {
      {"out, inside", kSlideOut, false, -0.5f, -0.53f, 3},
      {"out, one step above the limit", kSlideOut, false, -1.495f, -1.505f, 1},
      {"out, at the limit", kSlideOut, false, -1.5f, -1.5f, 0},
      {"in, one step below the limit", kSlideIn, false, -0.095f, -0.085f, 1},
      {"in, at the limit", kSlideIn, false, -0.09f, -0.09f, 0},
      {"head down, one step above", kHeadDown, true, -0.015f, -0.025f, 1},
      {"head down, at the limit", kHeadDown, true, -0.02f, -0.02f, 0},
      {"head up, one step below", kHeadUp, true, 0.095f, 0.105f, 3},
      {"head up, at the limit", kHeadUp, true, 0.0999f, 0.0999f, 3},
      {"head up, above the limit", kHeadUp, true, 0.2f, 0.2f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform& t = c.head ? head() : inner();
    Vec3 p = t.localPosition();
    (c.head ? p.z : p.x) = c.start;
    t.setLocalPosition(p);
    int before = sounds();
    hold(c.key, 3);
    Vec3 q = t.localPosition();
    EXPECT_NEAR(c.head ? q.z : q.x, c.end, 1e-5f);
    EXPECT_EQ(c.head ? q.x : q.z, c.head ? p.x : p.z);  // only the named component moves
    EXPECT_EQ(sounds() - before, c.sounds);
    frameWith({{c.key, false}});
  }
}

TEST_F(ArmControls, TiltLimits) {
  setPipeYaw(36);
  hold(kTiltUp, 3);
  EXPECT_NEAR(pipeYaw(), 36, 1e-4f);
  EXPECT_EQ(sounds(), 0);
  frameWith({{kTiltUp, false}, {kTiltDown, true}}, 0.25f);
  EXPECT_NEAR(pipeYaw(), 33.5f, 1e-4f);
  EXPECT_EQ(sounds(), 1);
  frameWith({{kTiltDown, false}});

  setPipeYaw(34.9f);
  hold(kTiltUp, 3, 0.05f);  // one half-degree step past 35, then blocked
  EXPECT_NEAR(pipeYaw(), 35.4f, 1e-4f);
  EXPECT_EQ(sounds(), 2);
  frameWith({{kTiltUp, false}});
}

// A long frame stops the pipe at level instead of carrying it below 0, where the angle would
// read near 360 and block the way back up; a pipe found below level can still be raised.
TEST_F(ArmControls, ALongFrameStopsTheTiltAtLevel) {
  setPipeYaw(1.5f);
  hold(kTiltDown, 1, 0.2f);
  EXPECT_NEAR(std::remainder(pipeYaw(), 360.0f), 0.0f, 1e-3f);
  int before = sounds();
  hold(kTiltDown, 2, 0.2f);
  EXPECT_NEAR(std::remainder(pipeYaw(), 360.0f), 0.0f, 1e-3f);
  EXPECT_EQ(sounds(), before);
  frameWith({{kTiltDown, false}});
  hold(kTiltUp, 1, 0.2f);
  EXPECT_NEAR(pipeYaw(), 2.0f, 1e-3f);
  frameWith({{kTiltUp, false}});
  setPipeYaw(-3.0f);
  hold(kTiltUp, 1, 0.1f);
  EXPECT_NEAR(std::remainder(pipeYaw(), 360.0f), -2.0f, 1e-3f);
  frameWith({{kTiltUp, false}});
}

// Every control moves its part by the same amount per second of play at 10, 20, 30 and 60
// frames a second, and a long frame's slide stops one step of a 60th past its limit.
TEST_F(ArmControls, EveryMotionIsTheSamePerSecondAtAnyFrameRate) {
  struct Motion {
    const char* name;
    KeyCode key;
    float seconds;
  };
  const Motion motions[] = {{"turn", kTurnLeft, 1.0f},      {"tilt", kTiltUp, 1.0f},
                            {"slide out", kSlideOut, 0.6f}, {"slide in", kSlideIn, 0.6f},
                            {"head down", kHeadDown, 0.1f}, {"head up", kHeadUp, 0.1f}};
  Transform& cockpit = part("Machine/Body/Turret");
  auto pose = [&] {
    return std::vector<float>{cockpit.eulerAngles().y, pipeYaw(), inner().localPosition().x, head().localPosition().z};
  };
  std::vector<std::vector<float>> moved[4];
  const int rates[] = {60, 30, 20, 10};
  for (int r = 0; r < 4; ++r) {
    for (const Motion& m : motions) {
      SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(rates[r]) + " fps");
      cockpit.setLocalEulerAngles({0, 90, 0});
      setPipeYaw(10);
      inner().setLocalPosition({-0.8f, 0, 0});
      head().setLocalPosition({0, 0, 0.035f});
      const float dt = 1.0f / static_cast<float>(rates[r]);
      const std::vector<float> before = pose();
      hold(m.key, static_cast<int>(std::lround(m.seconds * static_cast<float>(rates[r]))), dt);
      frameWith({{m.key, false}}, dt);
      std::vector<float> after = pose(), d(4);
      for (int k = 0; k < 4; ++k) d[static_cast<std::size_t>(k)] = after[k] - before[k];
      moved[r].push_back(d);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], moved[0].at(moved[r].size() - 1)[k], 1e-3f) << "part " << k;
    }
  }
  // The moves themselves, at 60: 10 degrees a second, 0.01 of a slide a 60th.
  EXPECT_NEAR(moved[0][0][0], 10, 1e-3f);
  EXPECT_NEAR(moved[0][1][1], 10, 1e-3f);
  EXPECT_NEAR(moved[0][2][2], -0.36f, 1e-4f);
  EXPECT_NEAR(moved[0][5][3], 0.06f, 1e-4f);

  inner().setLocalPosition({-1.45f, 0, 0});
  hold(kSlideOut, 1, 0.25f);  // fifteen steps' worth, from five steps short of the limit
  EXPECT_NEAR(inner().localPosition().x, -1.51f, 1e-5f);
  frameWith({{kSlideOut, false}});
}

TEST_F(ArmControls, FrozenGameStillSlidesButDoesNotTurn) {
  gm().Pause();
  Quat cockpit = part("Machine/Body/Turret").rotation();
  float yaw = pipeYaw();
  frameWith({{kTurnLeft, true}, {kTiltUp, true}, {kSlideOut, true}});
  h.frames(4);
  expectSameRotation(part("Machine/Body/Turret").rotation(), cockpit);
  EXPECT_NEAR(pipeYaw(), yaw, 1e-5f);
  EXPECT_NEAR(inner().localPosition().x, -0.55f, 1e-5f);
  EXPECT_EQ(sounds(), 15);  // three held controls, five frames
}

// Letting go of any control stops all sound in step 2: after the cockpit's one-shot of that
// frame, before those of the other controls.
TEST_F(ArmControls, ReleaseStopsTheSound) {
  frameWith({{kTurnLeft, true}, {kSlideOut, true}});
  h.engine.audioEvents().clear();
  frameWith({{kSlideOut, false}});
  using K = AudioEvent::Kind;
  EXPECT_EQ(audioKinds(), (std::vector<K>{K::OneShot, K::Stop}));
  frameWith({{kTurnLeft, false}, {kSlideIn, true}});
  h.engine.audioEvents().clear();
  frameWith({{kHeadUp, true}});
  h.engine.audioEvents().clear();
  frameWith({{kHeadUp, false}});  // the slide still held sounds again after the stop
  EXPECT_EQ(audioKinds(), (std::vector<K>{K::Stop, K::OneShot}));
  h.engine.audioEvents().clear();
  frameWith({{kSlideIn, false}});
  EXPECT_EQ(audioKinds(), std::vector<K>{K::Stop});
  EXPECT_EQ(gmAudio().stopCount(), 4);
}

}  // namespace
}  // namespace sc
