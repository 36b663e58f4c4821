/*
 * Turns the motion of the current vehicle's wheels and its pedals into short-lived puffs, droplets
 * and skid stretches, then draws them with OpenGL. Each `update` refreshes the cached ground
 * patches, ages what already exists, measures wheel speeds from the change in position since the
 * last frame, and emits from those speeds. The per-wheel vectors share one index, front wheels
 * first and then rear, and are reset together when the vehicle or scene changes. The draw class
 * only reads the field: it rebuilds its vertex data from the particle and skid lists on each call
 * and creates its GL objects on the first call that has something to show.
 */
#include "client/Particles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "client/GlUtil.h"
#include "platform/Engine.h"
#include "vehicle/DrivingController.h"

namespace sc::client {

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char matters: `std::tolower` is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Matches substrings, not whole words, so "sand" is also found in "sandstone". The names passed in
// must already be lower case.
bool has(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s.find(w) != std::string::npos) return true;
  return false;
}

// Linear blend, alpha included: t = 0 gives a, t = 1 gives b. t is not clamped.
Color mixed(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

const Vec3 kUp{0, 1, 0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The ground

Surface GroundMap::surfaceOf(const Material& m) {
  // Material and pattern names are joined into one string, so a match in either counts. The order
  // of the tests decides mixed names: "grass" with a "dirt" pattern is None, because grass is
  // tested before the loose grounds.
  std::string name = lower(m.name());
  if (const Texture* t = m.mainTexture.tryGet()) name += " " + lower(t->name());
  if (has(name, {"water"})) return Surface::Water;
  if (has(name, {"grass", "lawn"})) return Surface::None;
  if (has(name, {"sand", "dirt", "gravel", "mud", "clay", "soil"})) return Surface::Loose;
  return Surface::Hard;
}

void GroundMap::refresh(Scene& scene) {
  // Patches are rebuilt only when the scene or its structure version changes. Surface and colour
  // are therefore frozen until then, while `at` reads position, scale and visibility live through
  // the renderer.
  if (scene_ == &scene && version_ == scene.structureVersion()) return;
  scene_ = &scene;
  version_ = scene.structureVersion();
  patches_.clear();
  for (const auto& o : scene.objects()) {
    Ref<MeshRenderer> r = o->getComponent<MeshRenderer>();
    if (!r || r->modelMesh()) continue;
    const Material* m = r->drawnMaterial(0);
    if (!m) continue;
    const Vec3 s = o->transform().lossyScale();
    const bool plane = r->shape == MeshShape::Plane;
    // The primitives are one unit tall, so the scale is the size: a box scaled to 0.2 in y counts
    // as ground, one scaled to 0.3 does not. The absolute value lets mirrored scales through.
    const bool flat = (r->shape == MeshShape::Box || r->shape == MeshShape::Cylinder) && std::abs(s.y) < 0.3f;
    if (!plane && !flat) continue;
    if (std::abs(s.x) < 0.5f || std::abs(s.z) < 0.5f) continue;  // a stripe, a sign: not ground
    Patch p;
    p.renderer = r;
    p.disc = r->shape == MeshShape::Cylinder;
    p.surface = surfaceOf(*m);
    p.color = m->color;
    if (const Texture* t = m->mainTexture.tryGet()) {
      // The midpoint of the pattern's two colours stands for the whole pattern, and it tints the
      // material colour by multiplication.
      const Color avg = mixed(t->colorA, t->colorB, 0.5f);
      p.color = {p.color.r * avg.r, p.color.g * avg.g, p.color.b * avg.b, 1};
    }
    patches_.push_back(p);
  }
}

// Tests each patch in its own local space, where the footprint is the unit square or a circle of
// radius 0.5, so rotation and scale need no special care. With p.y = 0 and tops at -1, 0.1 and
// 0.2, the last is over the 0.15 limit and 0.1 wins. There is no limit downwards, so callers must
// compare `top` with their own height. With no match the result is the default: Surface::None, top
// 0.
GroundMap::Found GroundMap::at(const Vec3& p) const {
  Found best;
  bool any = false;
  for (const Patch& patch : patches_) {
    const MeshRenderer* r = patch.renderer.tryGet();
    if (!r) continue;
    const Transform& t = r->transform();
    const Vec3 local = t.inverseTransformPoint(p);
    // 0.25 is the squared radius of a unit-diameter disc, which saves a square root.
    const bool inside = patch.disc ? local.x * local.x + local.z * local.z <= 0.25f
                                   : std::abs(local.x) <= 0.5f && std::abs(local.z) <= 0.5f;
    if (!inside) continue;
    // A box or cylinder has its top face at local y = 0.5, taken straight above the point so that
    // a tilted slab gives the height at that spot. A plane has no thickness, so its own height
    // serves.
    const float top = r->shape == MeshShape::Plane ? t.position().y : t.transformPoint(Vec3(local.x, 0.5f, local.z)).y;
    // On equal heights the patch found first stays.
    if (top > p.y + 0.15f || (any && top <= best.top)) continue;
    if (!r->enabled() || !r->gameObject().activeInHierarchy()) continue;
    best = {patch.surface, patch.color, top};
    any = true;
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// The simulation

float Particle::alpha() const {
  // At t = 0.0625 the fade-in is 0.5 and the fade-out 0.9375, giving about 0.47 of the colour's
  // alpha. From t = 0.125 on, only the fade-out acts, reaching 0 at the end of life.
  const float t = std::clamp(age / life, 0.0f, 1.0f);
  // In quickly, out slowly.
  const float in = std::min(1.0f, t * 8);
  return color.a * in * (1 - t);
}

// A xorshift generator: the state must never be zero, or it would stay zero. The top 24 bits are
// scaled by 2^-24, which a float holds exactly, so the result can be 0 but never reaches 1.
float ParticleField::random() {
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return static_cast<float>(seed_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleField::add(const Particle& p) {
  // At the cap the oldest particle makes room, since new ones are appended at the back.
  if (static_cast<int>(particles_.size()) >= kMaxParticles) particles_.erase(particles_.begin());
  particles_.push_back(p);
  changed_ = true;
}

void ParticleField::clear() {
  particles_.clear();
  skids_.clear();
  lastContact_.clear();
  lastVelocity_.clear();
  heldLast_.clear();
  lastMark_.clear();
  emitDebt_.clear();
  exhaustDebt_ = lastThrottle_ = burstLeft_ = 0;
  vehicle_ = nullptr;
  changed_ = true;
}

// Marks still within their hold time do not count, because they look the same from frame to frame.
bool ParticleField::settled() const {
  if (!particles_.empty()) return false;
  for (const SkidStretch& s : skids_)
    if (s.age > kSkidHold) return false;
  return true;
}

void ParticleField::advance(float dt) {
  changed_ = false;
  if (!(dt > 0)) return;
  // The count is kept so that losing the last particle or mark still reports a change, even though
  // nothing is left to move or fade.
  const std::size_t before = particles_.size() + skids_.size();
  for (Particle& p : particles_) {
    p.age += dt;
    // Capping the factor at 1 stops the particle at most. Without it, a large drag * dt would
    // reverse the velocity.
    p.vel -= p.vel * std::min(1.0f, p.drag * dt);
    p.vel.y -= p.gravity * dt;
    p.pos += p.vel * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  bool fading = false;
  for (SkidStretch& s : skids_) {
    s.age += dt;
    fading |= s.age > kSkidHold;
  }
  // All age alike, so the ones gone are the oldest, at the front.
  std::size_t gone = 0;
  while (gone < skids_.size() && skids_[gone].age >= kSkidHold + kSkidFade) ++gone;
  dropOldestSkids(gone);
  changed_ |= !particles_.empty() || fading || particles_.size() + skids_.size() != before;
}

// Erasing from the front shifts every later index, so the per-wheel indices must move with it.
// With n = 1, index 5 becomes 4, and index 0 becomes -1 because its stretch is gone.
void ParticleField::dropOldestSkids(std::size_t n) {
  n = std::min(n, skids_.size());
  if (n == 0) return;
  skids_.erase(skids_.begin(), skids_.begin() + static_cast<std::ptrdiff_t>(n));
  for (int& m : lastMark_) m = m >= static_cast<int>(n) ? m - static_cast<int>(n) : -1;
  changed_ = true;
}

// Adds a stretch only once the wheel has moved 0.35 from the end of its last one. The early return
// leaves that end in place, so small steps add up: at 2.5 m/s and 60 frames a second a wheel moves
// about 0.042 a frame and lays a stretch roughly every ninth frame. A new mark begins with a
// stretch of zero length, which only gives the next one a point to join.
void ParticleField::layMark(int wheel, const Vec3& at, const Color& color, float width) {
  int& last = lastMark_[static_cast<std::size_t>(wheel)];
  Vec3 from = at;
  if (last >= 0 && last < static_cast<int>(skids_.size()) && skids_[static_cast<std::size_t>(last)].wheel == wheel) {
    const Vec3 end = skids_[static_cast<std::size_t>(last)].b;
    const float gap = glm::length(at - end);
    if (gap < 0.35f) return;     // not far enough on for a new stretch
    if (gap < 2.0f) from = end;  // on from the last one; farther, a new mark starts
  }
  // `from` was copied before this, so dropping the oldest stretch cannot disturb it. `last` is set
  // only after the push, once the indices have settled.
  if (static_cast<int>(skids_.size()) >= kMaxSkids) dropOldestSkids(1);
  skids_.push_back({from, at, width, color, 0, wheel});
  last = static_cast<int>(skids_.size()) - 1;
  changed_ = true;
}

void ParticleField::emit(const std::vector<WheelState>& wheels, const Pedals& pedals, const Vec3& exhaust,
                         const Vec3& forward, const GroundMap& ground, float dt) {
  if (!(dt > 0)) return;
  // A new wheel count, or a cleared field, makes the old per-wheel entries meaningless, so marks
  // and debts start over.
  if (lastMark_.size() != wheels.size()) {
    lastMark_.assign(wheels.size(), -1);
    emitDebt_.assign(wheels.size(), 0);
  }
  float fastest = 0;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const WheelState& w = wheels[i];
    const Vec3 flat{w.velocity.x, 0, w.velocity.z};
    const float speed = glm::length(flat);
    // Taken before the ground test, so wheels in the air also count towards the speed that limits
    // the exhaust stream.
    fastest = std::max(fastest, speed);
    const GroundMap::Found g = ground.at(w.contact);
    // A wheel off the ground, or on ground that gives no effects, breaks its mark and loses its
    // owed puffs. Landing then neither draws a line across the gap nor releases a stale puff.
    if (!w.grounded || g.surface == Surface::None) {
      lastMark_[i] = -1;
      emitDebt_[i] = 0;
      continue;
    }
    // Effects start at the surface's height, not at the computed contact, which may lie slightly
    // above or below it.
    const Vec3 on{w.contact.x, g.top, w.contact.z};
    float& debt = emitDebt_[i];
    if (g.surface == Surface::Loose && speed > 1.2f) {
      // Dust: more and bigger the faster it rolls, a dry tan over the ground it comes from.
      const float k = std::clamp(speed / 6.0f, 0.4f, 2.0f);
      // Fractions carry over between frames, which keeps the rate independent of frame rate. At 6
      // m/s k is 1, so at 60 frames a second 0.4 is added each time and a puff comes every two or
      // three frames.
      debt += 24 * k * dt;
      const Color c = mixed(g.color, Color{0.8f, 0.68f, 0.52f, 1}, 0.4f);
      for (; debt >= 1; debt -= 1) {
        Particle p;
        p.pos = on + Vec3(spread() * 0.3f, 0.15f, spread() * 0.3f);
        // Dust trails against the wheel's motion, whereas water below is thrown along with it. The
        // negative gravity further down makes dust drift upwards.
        p.vel = -flat * 0.2f + Vec3(spread() * 0.6f, 0.5f + random() * 0.8f, spread() * 0.6f);
        p.life = 1.1f + random() * 0.8f;
        p.size0 = 0.5f + 0.2f * k;
        p.size1 = 1.8f + 1.0f * k + random();
        p.color = {c.r, c.g, c.b, 0.6f};
        p.gravity = -0.15f;
        p.drag = 1.6f;
        add(p);
      }
    } else if (g.surface == Surface::Water && speed > 0.4f) {
      // Splash: droplets thrown up and out that fall back, and a little spray.
      const float k = std::min(speed / 5.0f, 1.5f);
      debt += 40 * k * dt;
      for (; debt >= 1; debt -= 1) {
        // About 15 in 100 are pale, slow spray that grows and has no gravity. The rest are small
        // droplets that fall at 9.8 m/s^2.
        const bool spray = random() < 0.15f;
        Particle p;
        p.pos = on + Vec3(spread() * 0.35f, 0.1f, spread() * 0.35f);
        if (spray) {
          p.vel = flat * 0.2f + Vec3(spread() * 0.8f, 0.8f + random(), spread() * 0.8f);
          p.life = 0.8f + random() * 0.4f;
          p.size0 = 0.5f;
          p.size1 = 1.6f + random();
          p.color = {0.92f, 0.96f, 1.0f, 0.35f};
          p.drag = 2;
        } else {
          p.vel = flat * 0.35f + Vec3(spread() * 1.6f, 2.2f + random() * 2.2f * k, spread() * 1.6f);
          p.life = 0.55f + random() * 0.35f;
          p.size0 = 0.16f + random() * 0.08f;
          p.size1 = 0.3f;
          p.color = {0.82f, 0.91f, 1.0f, 0.85f};
          p.gravity = 9.8f;
          p.drag = 0.3f;
        }
        add(p);
      }
    } else {
      debt = 0;
    }
    // Skids: braking hard at speed leaves the tyres' mark on hard ground, a rut in loose.
    const bool braking = pedals.brake > 0.55f || (w.rear && pedals.handbrake > 0.5f);
    if (braking && speed > 2.5f && (g.surface == Surface::Hard || g.surface == Surface::Loose)) {
      const Color mark = g.surface == Surface::Hard
                             ? Color{0.05f, 0.05f, 0.05f, 0.55f}
                             : Color{g.color.r * 0.55f, g.color.g * 0.5f, g.color.b * 0.45f, 0.6f};
      // Lifted 0.02 above the surface so the mark does not lie in exactly the same plane as the
      // ground.
      layMark(static_cast<int>(i), on + Vec3(0, 0.02f, 0), mark, 0.34f);
    } else {
      lastMark_[i] = -1;
    }
  }
  // Exhaust: a burst as the throttle opens, then a thin stream while it is held at low speed.
  const bool opened = pedals.throttle > 0.3f && lastThrottle_ <= 0.3f;
  lastThrottle_ = pedals.throttle;
  if (opened) burstLeft_ = 0.35f;
  float rate = 0;
  // The burst lasts 0.35 s at 22 puffs a second, about 7 or 8 puffs. The thin stream takes over
  // only once it has run out.
  if (burstLeft_ > 0) {
    rate = 22;
    burstLeft_ -= dt;
  } else if (pedals.throttle > 0.5f && fastest < 6) {
    rate = 5;
  }
  exhaustDebt_ += rate * dt;
  Vec3 back = -forward;
  back.y = 0;
  // A vehicle pointing straight up or down has no horizontal direction, and normalizing a zero
  // vector would give NaN, so a fixed direction is used.
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : Vec3(0, 0, -1);
  for (; exhaustDebt_ >= 1; exhaustDebt_ -= 1) {
    Particle p;
    p.pos = exhaust + Vec3(spread() * 0.05f, 0.05f, spread() * 0.05f);
    p.vel = Vec3(0, 1.6f + random() * 0.8f, 0) + back * (0.6f + random() * 0.5f) +
            Vec3(spread() * 0.3f, 0, spread() * 0.3f);
    p.life = 0.8f + random() * 0.5f;
    p.size0 = 0.18f;
    p.size1 = 0.9f + random() * 0.4f;
    const float grey = 0.22f + random() * 0.08f;
    p.color = {grey, grey, grey * 1.05f, 0.5f};
    p.gravity = -0.4f;
    p.drag = 1.2f;
    add(p);
  }
  // Drops the leftover fraction when the exhaust stops, so the next burst starts from nothing.
  if (rate == 0) exhaustDebt_ = 0;
}

// Builds each wheel's state from its transform, with velocity as contact movement over dt, and
// passes it to `emit`. Wheels are matched to last frame by position in the list, so front and rear
// must be taken in the same order every time. Null wheels are skipped; if that changes the count,
// the frame only records positions.
void ParticleField::readVehicle(const DrivingController& c, float dt) {
  std::vector<WheelState> wheels;
  std::vector<Vec3> contacts;
  auto take = [&](const List<Ref<Transform>>& list, bool rear) {
    for (const Ref<Transform>& ref : list) {
      const Transform* t = ref.tryGet();
      if (!t) continue;
      WheelState w;
      w.radius = c.wheelRadius;
      w.contact = t->position() - Vec3(0, c.wheelRadius, 0);
      w.rear = rear;
      const std::size_t i = wheels.size();
      if (i < lastContact_.size() && dt > 0) {
        // A frame the physics did not step leaves the wheel where it was: it keeps the last speed
        // for that one frame (two in a row: it has stopped).
        const Vec3 moved = w.contact - lastContact_[i];
        // The limit is on squared distance, so "did not move" means under 0.00001 units.
        const bool hold = glm::dot(moved, moved) < 1e-10f && i < lastVelocity_.size() && !heldLast_[i];
        w.velocity = hold ? lastVelocity_[i] : moved / dt;
        if (i < heldLast_.size()) heldLast_[i] = hold;
      }
      const GroundMap::Found g = ground_.at(w.contact);
      // On the ground when its lowest point is at the ground's surface (a hand's width over it at
      // most): what stands under it is not asked of the physics.
      w.grounded = std::abs(w.contact.y - g.top) < 0.25f;
      contacts.push_back(w.contact);
      wheels.push_back(w);
    }
  };
  take(c.frontWheels, false);
  take(c.rearWheels, true);
  // A wheel that jumped (a vehicle placed anew, a level restarted) has no speed this frame.
  if (lastContact_.size() == contacts.size())
    for (std::size_t i = 0; i < wheels.size(); ++i)
      if (glm::length(contacts[i] - lastContact_[i]) > 3.0f) wheels[i].velocity = Vec3(0);
  const bool fresh = lastContact_.size() != contacts.size();
  lastContact_ = contacts;
  lastVelocity_.resize(wheels.size());
  heldLast_.resize(wheels.size(), 0);
  // Stored after the jump check, so a wheel that jumped is remembered with zero speed and a held
  // frame cannot bring the false speed back.
  for (std::size_t i = 0; i < wheels.size(); ++i) lastVelocity_[i] = wheels[i].velocity;
  if (fresh) return;  // speeds need a frame before
  // The exhaust stack's top, if the vehicle has one; else high at its back.
  const Transform& body = c.transform();
  Vec3 exhaust = body.position() + Vec3(0, 1.5f, 0) - body.forward() * 1.0f;
  // The stack is looked up once but its active state is checked every frame. Local y = 0.5 is the
  // top of a unit-high shape.
  if (const Transform* t = exhaust_.tryGet(); t && t->gameObject().activeInHierarchy())
    exhaust = t->transformPoint(Vec3(0, 0.5f, 0));
  emit(wheels, {c.throttleInput, c.brakeInput, c.handbrakeInput}, exhaust, body.forward(), ground_, dt);
}

void ParticleField::update(Scene& scene) {
  changed_ = false;
  // Setting the time to -1 makes dt zero below, so the first frame in a scene only sets the clock.
  // `changed_` stays true from `clear`, so the emptied field is redrawn.
  if (scene_ != &scene) {
    clear();
    scene_ = &scene;
    lastTime_ = -1;
  }
  ground_.refresh(scene);
  const double now = scene.engine().time().time();
  float dt = lastTime_ < 0 ? 0.0f : static_cast<float>(now - lastTime_);
  lastTime_ = now;
  if (dt < 0 || dt > 1.0f) {  // another clock, or a long jump: start afresh
    clear();
    dt = 0;
  }
  // Between 0.25 and 1 second the surplus is dropped, not caught up later, because `lastTime_` has
  // already moved on.
  dt = std::min(dt, 0.25f);
  if (!(dt > 0)) return;
  // Must come before the emitters: `advance` resets `changed_`, which would lose the change
  // reported by a newly laid mark.
  advance(dt);
  const Ref<DrivingController>& cur = DrivingController::current();
  const DrivingController* c = cur.tryGet();
  // A vehicle from another scene, or one disabled, counts as none. Existing puffs and marks still
  // age.
  if (c && (&c->gameObject().scene() != &scene || !c->isActiveAndEnabled())) c = nullptr;
  // Only the measurements tied to the old vehicle are dropped; its puffs and marks stay and fade.
  // Empty contacts also make `readVehicle` skip emission for one frame, so the distance between
  // two vehicles is never read as speed.
  if (c != vehicle_) {
    lastContact_.clear();
    lastVelocity_.clear();
    heldLast_.clear();
    lastMark_.clear();
    emitDebt_.clear();
    vehicle_ = c;
    exhaust_.reset();
    // Its exhaust stack, found once: the first object named so below it.
    std::vector<Transform*> stack;
    if (c) stack.push_back(&const_cast<DrivingController*>(c)->transform());
    // Depth-first with an explicit stack, starting at the vehicle itself; of several children the
    // last is visited first. The search ends at the first match.
    while (!stack.empty() && !exhaust_) {
      Transform* at = stack.back();
      stack.pop_back();
      if (at->gameObject().name() == "Exhaust") exhaust_ = Ref<Transform>(at);
      for (Transform* k : at->children()) stack.push_back(k);
    }
  }
  if (c) readVehicle(*c, dt);
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// Corners run from -1 to 1 and are scaled by half the size, so the size is the full width. Fog
// colour is multiplied by alpha because the colours are premultiplied; otherwise faint puffs would
// add full fog brightness.
const char* kPuffVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;  // xyz, size
layout(location = 2) in vec4 aColor;   // premultiplied
uniform mat4 uViewProj;
uniform vec3 uRight, uUp, uEye, uLight, uFog;
uniform float uFogDensity;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 p = aCentre.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (aCentre.w * 0.5);
  float fd = length(p - uEye) * uFogDensity;
  float fog = 1.0 - exp(-fd * fd);
  vec3 lit = mix(aColor.rgb * uLight, uFog * aColor.a, fog);
  vColor = vec4(lit, aColor.a);
  vCorner = aCorner;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Cuts the quad to a disc. r is the squared distance from the centre, so halfway out r = 0.25 and
// about 94% of the colour remains. All four channels are scaled, which keeps the colour
// premultiplied.
const char* kPuffFs = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
  float r = dot(vCorner, vCorner);
  if (r > 1.0) discard;
  // Nearly whole to the middle, soft at the rim.
  oColor = vColor * (1.0 - r * r);
}
)";

// Same fog as the puffs, but marks are not scaled by the scene's light.
const char* kMarkVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uEye, uFog;
uniform float uFogDensity;
out vec4 vColor;
void main() {
  float fd = length(aPos - uEye) * uFogDensity;
  float fog = 1.0 - exp(-fd * fd);
  vColor = vec4(aColor.rgb * (1.0 - fog) + uFog * aColor.a * fog, aColor.a);
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kMarkFs = R"(
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

// The program must be in use before its uniforms are set. The last three exist only in the puff
// program, hence the location checks.
void setView(GLuint program, const ParticleDraw::View& v) {
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, &v.viewProj[0][0]);
  glUniform3fv(glGetUniformLocation(program, "uEye"), 1, &v.eye[0]);
  glUniform3fv(glGetUniformLocation(program, "uFog"), 1, &v.fog[0]);
  glUniform1f(glGetUniformLocation(program, "uFogDensity"), v.fogDensity);
  if (GLint l = glGetUniformLocation(program, "uRight"); l >= 0) glUniform3fv(l, 1, &v.right[0]);
  if (GLint l = glGetUniformLocation(program, "uUp"); l >= 0) glUniform3fv(l, 1, &v.up[0]);
  if (GLint l = glGetUniformLocation(program, "uLight"); l >= 0) glUniform3fv(l, 1, &v.light[0]);
}

}  // namespace

// The names stay 0 if nothing was ever drawn. Otherwise the GL context that made them must be
// current here.
ParticleDraw::~ParticleDraw() {
  if (puffProgram_) glDeleteProgram(puffProgram_);
  if (markProgram_) glDeleteProgram(markProgram_);
  const GLuint buffers[] = {quadVbo_, puffVbo_, markVbo_};
  for (GLuint b : buffers)
    if (b) glDeleteBuffers(1, &b);
  const GLuint vaos[] = {puffVao_, markVao_};
  for (GLuint a : vaos)
    if (a) glDeleteVertexArrays(1, &a);
}

void ParticleDraw::init() {
  puffProgram_ = buildProgram("particles", kPuffVs, kPuffFs);
  markProgram_ = buildProgram("skid marks", kMarkVs, kMarkFs);
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &puffVao_);
  glBindVertexArray(puffVao_);
  glGenBuffers(1, &quadVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  // An attribute pointer records whichever buffer is bound at the time of the call, so the quad's
  // pointer is set before the puff buffer is bound.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &puffVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, puffVbo_);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  // A divisor of 1 advances centre and colour once per puff, while the quad's four corners are
  // reused for each.
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glGenVertexArrays(1, &markVao_);
  glBindVertexArray(markVao_);
  glGenBuffers(1, &markVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, markVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
}

void ParticleDraw::draw(const ParticleField& field, const View& view) {
  drawCalls_ = 0;
  // Returns before touching any GL state, so an empty field costs nothing and creates no programs.
  if (field.particles().empty() && field.skids().empty()) return;
  if (!puffProgram_) init();
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
  // Puffs and marks are hidden by the scene but must not hide each other, so depth is tested and
  // not written.
  glDepthMask(GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  // Discs face the eye and marks lie either way round: neither has a back to leave out.
  const GLboolean culling = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);

  // Marks: two triangles a stretch, lying on the ground, pulled toward the eye a little so the
  // ground under them does not show through.
  if (!field.skids().empty()) {
    scratch_.clear();
    for (const SkidStretch& s : field.skids()) {
      Vec3 along = s.b - s.a;
      along.y = 0;
      const float len = glm::length(along);
      // Skips the zero-length stretch that starts each mark, and avoids dividing by zero.
      if (len < 1e-3f) continue;
      const Vec3 side = glm::cross(kUp, along / len) * (s.width * 0.5f);
      // Whole until 14 s, then linear: at 16 s the factor is 1 - 2/4 = 0.5.
      float a = s.color.a;
      if (s.age > ParticleField::kSkidHold)
        a *= std::max(0.0f, 1 - (s.age - ParticleField::kSkidHold) / ParticleField::kSkidFade);
      const Vec3 c = Vec3(s.color.r, s.color.g, s.color.b) * a;
      const Vec3 corners[6] = {s.a - side, s.a + side, s.b + side, s.a - side, s.b + side, s.b - side};
      // Seven floats a vertex, matching the stride set in `init` and the division in the draw call
      // below.
      for (const Vec3& p : corners) scratch_.insert(scratch_.end(), {p.x, p.y, p.z, c.x, c.y, c.z, a});
    }
    if (!scratch_.empty()) {
      setView(markProgram_, view);
      glBindVertexArray(markVao_);
      glBindBuffer(GL_ARRAY_BUFFER, markVbo_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
                   GL_STREAM_DRAW);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -4);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch_.size() / 7));
      glDisable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(0, 0);
      ++drawCalls_;
    }
  }

  // Puffs, far to near.
  const auto& ps = field.particles();
  if (!ps.empty()) {
    order_.resize(ps.size());
    for (std::size_t i = 0; i < ps.size(); ++i) order_[i] = static_cast<int>(i);
    // Squared distance sorts the same as distance, without the square root.
    auto dist = [&](int i) {
      const Vec3 d = ps[static_cast<std::size_t>(i)].pos - view.eye;
      return glm::dot(d, d);
    };
    // Blending depends on order, so nearer puffs must be laid over farther ones. Indices are
    // sorted because the field is const and its list must keep its age order.
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return dist(a) > dist(b); });
    scratch_.clear();
    for (int i : order_) {
      const Particle& p = ps[static_cast<std::size_t>(i)];
      const float a = p.alpha();
      // Nearly invisible puffs are left out, including those just emitted at age 0, whose alpha is
      // still 0.
      if (a <= 0.002f) continue;
      scratch_.insert(scratch_.end(),
                      {p.pos.x, p.pos.y, p.pos.z, p.size(), p.color.r * a, p.color.g * a, p.color.b * a, a});
    }
    if (!scratch_.empty()) {
      setView(puffProgram_, view);
      glBindVertexArray(puffVao_);
      glBindBuffer(GL_ARRAY_BUFFER, puffVbo_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
                   GL_STREAM_DRAW);
      // One instance per puff at eight floats each, counted from the buffer because some puffs may
      // have been skipped.
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(scratch_.size() / 8));
      ++drawCalls_;
    }
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  if (culling) glEnable(GL_CULL_FACE);
}

}  // namespace sc::client
