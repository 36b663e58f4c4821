#pragma once
// Dust, exhaust, skid marks and splashes: made from what the current vehicle does and drawn over
// the scene. Only looks: they read the scene (wheel positions, the driver's pedals, the ground
// under a wheel) and never write to it, and they take no part in any trace.
//
//   dust      under a wheel rolling on sand, dirt, gravel or clay
//   exhaust   puffs from the exhaust stack as the throttle opens, and a thin stream while it is
//             held down at low speed
//   skids     dark marks laid under the wheels braking hard at speed, on hard and loose ground;
//             they stay a while, then fade
//   splash    droplets and spray from a wheel in the water
//
// They live on game time: paused, or after a result, the world stands and so do they, and once
// nothing is in the air and no mark is fading, nothing changes (a still screen stays still).
//
// ParticleField is the simulation (no GL: a test runs it on a scene); ParticleDraw draws a
// field with its own small programs, between the opaque scene and the see-through things.
#include <cstdint>
#include <vector>

#include "client/Gl.h"
#include "platform/Render.h"
#include "platform/Scene.h"

namespace sc {
class DrivingController;
}

namespace sc::client {

// What the ground is made of at a point, as far as wheels care.
enum class Surface { None, Hard, Loose, Water };

// The flat things of a scene a wheel can stand on (planes and flat boxes and discs), found once
// a scene structure: at a point, the highest one under it that is shown.
class GroundMap {
 public:
  struct Found {
    Surface surface = Surface::None;
    Color color{0.5f, 0.5f, 0.5f, 1};  // of the ground there (its material and pattern, averaged)
    float top = 0;                     // height of its surface
  };
  void refresh(Scene& scene);
  // The ground under `p`, no higher than a hand's width over it.
  Found at(const Vec3& p) const;
  // A material's surface by its name and pattern's name: sand, dirt, gravel, mud, clay are
  // loose; water is water; anything else hard.
  static Surface surfaceOf(const Material& m);

 private:
  struct Patch {
    Ref<MeshRenderer> renderer;
    bool disc = false;  // a cylinder: round, not square
    Surface surface = Surface::Hard;
    Color color;
  };
  std::vector<Patch> patches_;
  const Scene* scene_ = nullptr;
  unsigned long version_ = ~0ul;
};

struct Particle {
  Vec3 pos{0}, vel{0};
  float age = 0, life = 1;
  float size0 = 0.3f, size1 = 1;  // across, at birth and at the end of its life
  Color color{1, 1, 1, 1};        // straight (not premultiplied); alpha at birth, falling to 0
  float gravity = 0;              // m/s^2 down (negative rises)
  float drag = 1;                 // 1/s
  float size() const { return size0 + (size1 - size0) * (age / life); }
  float alpha() const;
};

// One stretch of a skid mark: a quad on the ground from a to b.
struct SkidStretch {
  Vec3 a{0}, b{0};
  float width = 0.3f;
  Color color{0.08f, 0.08f, 0.08f, 0.7f};
  float age = 0;
  int wheel = -1;  // the wheel that laid it (its stretches join up)
};

class ParticleField {
 public:
  static constexpr int kMaxParticles = 700;
  static constexpr int kMaxSkids = 900;
  static constexpr float kSkidHold = 14;  // seconds a mark stays whole
  static constexpr float kSkidFade = 4;   // then seconds to fade away

  // From the scene as it is now: what its current vehicle does since the last update, for as much
  // game time as has passed (up to a quarter second). A scene other than the last one starts afresh.
  void update(Scene& scene);
  // Ages and moves everything by dt seconds of game time (update calls it, then emits).
  void advance(float dt);
  // The last update (or advance, and what was emitted since) changed what would be drawn.
  bool changed() const { return changed_; }
  // Nothing in the air and no mark fading: until something emits, nothing changes.
  bool settled() const;
  void clear();

  const std::vector<Particle>& particles() const { return particles_; }
  const std::vector<SkidStretch>& skids() const { return skids_; }

  // What a wheel does, for the emitters (public for tests that drive them without a scene).
  struct WheelState {
    Vec3 contact{0};   // where it meets the ground
    Vec3 velocity{0};  // of that point, m/s
    bool grounded = false;
    bool rear = false;
    float radius = 0.5f;
  };
  struct Pedals {
    float throttle = 0, brake = 0, handbrake = 0;
  };
  // One vehicle's frame: its wheels, its pedals, its exhaust stack's top and the way it faces.
  void emit(const std::vector<WheelState>& wheels, const Pedals& pedals, const Vec3& exhaust, const Vec3& forward,
            const GroundMap& ground, float dt);

 private:
  float random();  // 0..1, a small generator of its own: nothing shared is drawn from
  float spread() { return random() * 2 - 1; }
  void add(const Particle& p);
  void layMark(int wheel, const Vec3& at, const Color& color, float width);
  void dropOldestSkids(std::size_t n);
  void readVehicle(const DrivingController& c, float dt);

  GroundMap ground_;
  std::vector<Particle> particles_;
  std::vector<SkidStretch> skids_;
  std::vector<Vec3> lastContact_;   // per wheel, to tell its speed over the ground
  std::vector<Vec3> lastVelocity_;  // per wheel, as last told
  std::vector<char> heldLast_;      // per wheel: the last frame kept the speed before it
  std::vector<int> lastMark_;       // per wheel: its skid stretch laid last frame, or -1
  std::vector<float> emitDebt_;     // per wheel, puffs owed from fractions of earlier frames
  float exhaustDebt_ = 0, lastThrottle_ = 0, burstLeft_ = 0;
  const Scene* scene_ = nullptr;
  const DrivingController* vehicle_ = nullptr;
  Ref<Transform> exhaust_;
  double lastTime_ = -1;
  std::uint32_t seed_ = 0x9e3779b9u;
  bool changed_ = false;
};

// Draws a field: the skid marks on the ground (depth-tested, over it), then the puffs and
// droplets as soft camera-facing discs, far to near, without writing depth.
class ParticleDraw {
 public:
  struct View {
    Mat4 viewProj{1};
    Vec3 eye{0}, right{1, 0, 0}, up{0, 1, 0};
    Vec3 light{1};  // what the scene's light makes of a white thing, roughly (sun and sky)
    Vec3 fog{0.7f};
    float fogDensity = 0;
  };
  ParticleDraw() = default;
  ~ParticleDraw();
  ParticleDraw(const ParticleDraw&) = delete;
  ParticleDraw& operator=(const ParticleDraw&) = delete;
  // Leaves blending off, depth writes on, the default polygon offset and culling as it found them.
  void draw(const ParticleField& field, const View& view);
  int drawCalls() const { return drawCalls_; }

 private:
  void init();
  GLuint puffProgram_ = 0, markProgram_ = 0;
  GLuint puffVao_ = 0, quadVbo_ = 0, puffVbo_ = 0;
  GLuint markVao_ = 0, markVbo_ = 0;
  std::vector<float> scratch_;
  std::vector<int> order_;
  int drawCalls_ = 0;
};

}  // namespace sc::client
