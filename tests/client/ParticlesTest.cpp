// Dust, exhaust, skid marks and splashes as the simulation makes them (no GL): what the ground
// under a wheel is, what each surface and pedal raises, how marks are laid and fade, and that the
// field comes to rest.
#include <gtest/gtest.h>

#include "client/Particles.h"
#include "tests/support/Harness.h"
#include "vehicle/DrivingController.h"

namespace sc::client {
namespace {

// Asphalt everywhere, a sand lot east of x = 20 lying on it, a round pond at (0, -40), and a
// switched-off gravel patch at (0, 40).
struct Ground : test::Harness {
  GroundMap map;
  GameObject* car = nullptr;
  Ground() {
    load("Ground", [this](Scene& s) {
      auto& a = s.engine().assets();
      auto material = [&](const char* name, const char* tex, Color c) {
        auto& m = a.add<Material>(name);
        m.mainTexture = Ref<Texture>(&a.add<Texture>(tex, Texture::Pattern::Noise, c, c));
        return Ref<Material>(&m);
      };
      auto patch = [&](const char* name, Ref<Material> m, MeshShape shape, Vec3 at, Vec3 scale) {
        auto& o = s.createObject(name);
        o.transform().setPosition(at);
        o.transform().setLocalScale(scale);
        auto& r = o.addComponent<MeshRenderer>();
        r.shape = shape;
        r.setSharedMaterial(m);
        return &o;
      };
      patch("Road", material("Asphalt", "AsphaltTex", {0.2f, 0.2f, 0.2f, 1}), MeshShape::Plane, {0, 0, 0},
            {400, 1, 400});
      patch("Lot", material("SiteSand", "SiteSandTex", {0.8f, 0.7f, 0.5f, 1}), MeshShape::Plane, {60, 0.03f, 0},
            {80, 1, 80});
      patch("Pond", material("Water", "WaterTex", {0.2f, 0.4f, 0.6f, 1}), MeshShape::Cylinder, {0, 0.03f, -40},
            {20, 0.06f, 20});
      patch("Shelf", material("Gravel", "GravelTex", {0.6f, 0.6f, 0.5f, 1}), MeshShape::Plane, {0, 0.03f, 40},
            {20, 1, 20})
          ->setActive(false);
      // A car on four wheels, 0.4 m in radius; nothing drives it but the test.
      car = &s.createObject("Car");
      auto& dc = car->addComponent<DrivingController>();
      dc.wheelRadius = 0.4f;
      dc.externalInput = true;
      for (Vec3 w : {Vec3(-1, 0.4f, 1.5f), Vec3(1, 0.4f, 1.5f), Vec3(-1, 0.4f, -1.5f), Vec3(1, 0.4f, -1.5f)}) {
        auto& wheel = s.createObject("Wheel", &car->transform());
        wheel.transform().setLocalPosition(w);
        (w.z > 0 ? dc.frontWheels : dc.rearWheels).push_back(Ref<Transform>(&wheel.transform()));
      }
    });
    map.refresh(engine.scene());
  }
  DrivingController& driver() { return *car->getComponent<DrivingController>(); }
};

TEST(Particles, TheGroundUnderAPointIsTheHighestShownPatchThere) {
  Ground g;
  struct Case {
    Vec3 at;
    Surface surface;
  } cases[] = {
      {{0, 0, 0}, Surface::Hard},    {{60, 0, 0}, Surface::Loose},
      {{0, 0, -40}, Surface::Water}, {{14, 0, -40}, Surface::Hard},  // outside the round pond, inside its square
      {{0, 0, 40}, Surface::Hard},                                   // the gravel patch is switched off
      {{0, 5, 0}, Surface::Hard},                                    // far over the road: still the road under it
      {{500, 0, 0}, Surface::None},                                  // off the map
  };
  for (const Case& c : cases) EXPECT_EQ(g.map.at(c.at).surface, c.surface) << c.at.x << " " << c.at.y << " " << c.at.z;
  EXPECT_NEAR(g.map.at({60, 0, 0}).top, 0.03f, 1e-5f);
  EXPECT_NEAR(g.map.at({60, 0, 0}).color.r, 0.8f, 1e-3f);  // the material's white by the pattern's
}

// Wheels rolling at `speed` m/s over `dt` steps for `seconds`, with the pedals given.
struct Roll {
  ParticleField field;
  float laid(const Ground& g, Vec3 from, float speed, ParticleField::Pedals pedals, float seconds) {
    const float dt = 1.0f / 30;
    std::vector<ParticleField::WheelState> wheels(4);
    for (int i = 0; i < int(seconds / dt); ++i) {
      for (int w = 0; w < 4; ++w) {
        wheels[w].contact = from + Vec3((w % 2) * 2.0f - 1, 0, speed * dt * i + (w < 2 ? 1.5f : -1.5f));
        wheels[w].velocity = {0, 0, speed};
        wheels[w].grounded = true;
        wheels[w].rear = w >= 2;
      }
      field.advance(dt);
      field.emit(wheels, pedals, from + Vec3(1, 2.5f, 0), {0, 0, 1}, g.map, dt);
    }
    float length = 0;
    for (const SkidStretch& s : field.skids()) length += glm::length(s.b - s.a);
    return length;
  }
};

TEST(Particles, EachGroundAndPedalRaisesItsOwn) {
  Ground g;
  struct Case {
    const char* what;
    Vec3 from;
    float speed;
    ParticleField::Pedals pedals;
    bool puffs, marks;
  } cases[] = {
      {"rolling on sand: dust", {60, 0, -10}, 8, {}, true, false},
      {"rolling on the road: nothing", {0, 0, 10}, 8, {}, false, false},
      {"creeping on sand: nothing", {60, 0, -10}, 0.5f, {}, false, false},
      {"through the pond: a splash", {0, 0, -45}, 4, {}, true, false},
      {"braking hard on the road: marks", {0, 0, 10}, 10, {0, 1, 0}, false, true},
      {"the handbrake on the road: the rear wheels' marks", {0, 0, 10}, 10, {0, 0, 1}, false, true},
      {"braking gently: no marks", {0, 0, 10}, 10, {0, 0.3f, 0}, false, false},
      {"braking hard on sand: ruts and dust", {60, 0, -10}, 10, {0, 1, 0}, true, true},
      {"braking hard in the pond: a splash, no marks", {0, 0, -45}, 4, {0, 1, 0}, true, false},
  };
  for (const Case& c : cases) {
    Roll r;
    const float length = r.laid(g, c.from, c.speed, c.pedals, 1.0f);
    EXPECT_EQ(!r.field.particles().empty(), c.puffs) << c.what;
    EXPECT_EQ(length > 0, c.marks) << c.what;
  }
}

TEST(Particles, HardBrakingLaysUnbrokenMarksUnderTheWheelsThatFadeAndGo) {
  Ground g;
  Roll r;
  // Four wheels braking for a second at 10 m/s: four marks about 10 m long, each joined up.
  const float length = r.laid(g, {0, 0, 10}, 10, {0, 1, 0}, 1.0f);
  EXPECT_NEAR(length, 4 * 10.0f, 4 * 0.7f);
  for (int w = 0; w < 4; ++w) {
    Vec3 end(0);
    int stretches = 0;
    for (const SkidStretch& s : r.field.skids())
      if (s.wheel == w) {
        if (stretches++ > 1) {
          EXPECT_LT(glm::length(s.a - end), 1e-4f) << "wheel " << w << " broke its mark";
        }
        end = s.b;
        EXPECT_NEAR(s.a.y, 0.02f, 1e-4f) << "on the road's surface";
      }
    EXPECT_GT(stretches, 10);
  }
  // Only the handbrake: the rear wheels alone.
  Roll hand;
  hand.laid(g, {0, 0, 10}, 10, {0, 0, 1}, 0.5f);
  for (const SkidStretch& s : hand.field.skids()) EXPECT_GE(s.wheel, 2);
  // The marks stay whole, then fade away; the field then rests.
  r.field.advance(ParticleField::kSkidHold - 1.2f);
  EXPECT_FALSE(r.field.skids().empty());
  EXPECT_TRUE(r.field.settled()) << "the puffs are gone and the marks hold";
  r.field.advance(1.5f);
  EXPECT_FALSE(r.field.settled()) << "fading";
  EXPECT_TRUE(r.field.changed());
  r.field.advance(ParticleField::kSkidFade);
  EXPECT_TRUE(r.field.skids().empty());
  EXPECT_TRUE(r.field.settled());
  r.field.advance(0.5f);
  EXPECT_FALSE(r.field.changed()) << "nothing left to change";
}

TEST(Particles, TheExhaustPuffsAsTheThrottleOpensAndThePuffsRiseAndDie) {
  Ground g;
  ParticleField f;
  std::vector<ParticleField::WheelState> none;
  const Vec3 stack{3, 2.5f, 0};
  auto frame = [&](float throttle) {
    f.advance(1.0f / 60);
    f.emit(none, {throttle, 0, 0}, stack, {0, 0, 1}, g.map, 1.0f / 60);
  };
  for (int i = 0; i < 30; ++i) frame(0);
  EXPECT_TRUE(f.particles().empty()) << "idle: no smoke";
  for (int i = 0; i < 20; ++i) frame(1);
  const std::size_t burst = f.particles().size();
  EXPECT_GE(burst, 4u);
  for (const Particle& p : f.particles()) {
    EXPECT_LT(glm::length(p.pos - stack), 1.5f);
    EXPECT_GT(p.vel.y, 0) << "rising";
    EXPECT_LT(p.vel.z, 0.3f) << "drifting back, not ahead";
  }
  for (int i = 0; i < 150; ++i) frame(0);
  EXPECT_TRUE(f.particles().empty());
  EXPECT_TRUE(f.settled());
}

// The field reads the scene's current vehicle on game time: dust behind a car crossing the lot,
// none while the game stands still, and nothing written to the car.
TEST(Particles, TheFieldFollowsTheCurrentVehicleOnGameTimeAndLeavesItAsItWas) {
  Ground g;
  ParticleField f;
  g.car->transform().setPosition({60, 0, -20});
  auto drive = [&](int frames, float speed) {
    for (int i = 0; i < frames; ++i) {
      g.frames(1);
      g.car->transform().setPosition(g.car->transform().position() + Vec3(0, 0, speed / 60));
      f.update(g.engine.scene());
    }
  };
  drive(30, 8);
  EXPECT_FALSE(f.particles().empty()) << "dust behind the car";
  g.engine.time().setTimeScale(0);
  const std::size_t held = f.particles().size();
  drive(30, 0);
  EXPECT_EQ(f.particles().size(), held);
  EXPECT_FALSE(f.changed()) << "the game stands: so do they";
  g.engine.time().setTimeScale(1);
  drive(200, 0);
  EXPECT_TRUE(f.particles().empty());
  EXPECT_EQ(g.driver().throttleInput, 0.0f);
  EXPECT_EQ(g.errors(), 0);
}

}  // namespace
}  // namespace sc::client
