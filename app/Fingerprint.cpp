/*
 * Boils scene state, math results and a short physics simulation down to 64-bit hashes, so that
 * two runs or two machines can be compared by a short string. Everything is fed through Fnv64 as
 * exact float bits in a fixed order, so there is no tolerance: a last-bit difference counts as a
 * difference. fingerprintLine() serves the same comparison for text, replacing given paths and
 * dropping the wall time from a JSON line.
 */
#include "app/Fingerprint.h"

#include <bit>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/BulletWorld.h"
#include "engine/MemoryPrefs.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PortableMath.h"
#include "vehicle/DrivingController.h"

namespace sc {

// FNV-1a: xor first, then multiply, with the product wrapping modulo 2^64. Only the byte sequence
// matters, not how it is split over calls.
void Fnv64::bytes(const void* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<const unsigned char*>(p)[i];
    h *= 1099511628211ull;
  }
}

void Fnv64::f32(float v) {
  // Little-endian, whatever the host's order.
  const auto bits = std::bit_cast<std::uint32_t>(v);
  // 1.0f has the bits 0x3f800000 and goes in as 00 00 80 3f. Since bits are hashed, 0.0f and -0.0f
  // count as different.
  const unsigned char b[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                              static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  bytes(b, sizeof b);
}

std::string Fnv64::hex() const {
  char buf[24];
  // Zero-padded to 16 digits, so equal hashes give equal strings of constant length.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string sceneStateHash(Engine& engine) {
  // The empty string means no scene; an active scene without objects still yields a hash.
  if (!engine.hasActiveScene()) return "";
  Fnv64 hash;
  // The order of the objects is part of the result: the same objects listed differently hash
  // differently. Scale and velocity are not included.
  for (auto& o : engine.scene().objects()) {
    const unsigned char active = o->activeSelf() ? 1 : 0;
    hash.bytes(&active, 1);
    const Vec3 p = o->transform().position();
    const Quat q = o->transform().rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) hash.f32(v);
  }
  return hash.hex();
}

std::string fingerprintLine(std::string_view line, const Placeholders& placeholders) {
  std::string text(line);
  for (auto& [path, name] : placeholders) {
    // An empty path would match at every position and the loop below would never end.
    if (path.empty()) continue;
    // Stepping over the inserted name keeps a name that contains its own path from being replaced
    // again.
    for (std::size_t at = 0; (at = text.find(path, at)) != std::string::npos; at += name.size())
      text.replace(at, path.size(), name);
  }
  // Parsing reports bad input as a discarded value instead of throwing, and such text is returned
  // with only its paths replaced. The ordered type keeps the keys in their original order.
  auto j = nlohmann::ordered_json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return text;
  j.erase("wall_ms");
  return j.dump();
}

std::string mathFingerprint() {
  Fnv64 hash;
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Edge cases: both zeros, both infinities, a subnormal (1e-40), a value near the float maximum,
  // and arguments outside the domain of asin, acos and log.
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, inf, -inf, 1e-40f, 3e38f, 1e9f, -1e9f};
  for (float x : specials)
    for (float v : {pmath::sin(x), pmath::cos(x), pmath::tan(x), pmath::atan(x), pmath::exp(x), pmath::log(x),
                    pmath::asin(x), pmath::acos(x), pmath::atan2(x, -x), pmath::pow(x, 3.0f), pmath::hypot(x, 1)})
      hash.f32(v);
  for (int i = -5000; i <= 5000; ++i) {
    const float x = static_cast<float>(i) * 0.0137f;  // -68.5..68.5
    const float u = static_cast<float>(i) / 5000.0f;  // -1..1
    // The factor 97 stretches the sine's argument to about ±6645, which exercises range reduction.
    // u + 1.5 stays within 0.5..2.5, so pow has a positive base, and i = 0 takes the log of zero.
    for (float v :
         {pmath::sin(x * 97.0f), pmath::cos(x), pmath::tan(x), pmath::asin(u), pmath::acos(u), pmath::atan(x),
          pmath::atan2(x, u), pmath::exp(x), pmath::log(x * x), pmath::pow(u + 1.5f, x * 0.3f), pmath::hypot(x, u)})
      hash.f32(v);
  }
  return hash.hex();
}

// Boxes, spheres and capsules tumbling onto the ground and each other, and a truck-sized body on
// four wheels driving through them with full throttle and a little steering.
PhysicsRun physicsFingerprint() {
  Engine engine;
  MemoryPrefs prefs;
  engine.setPrefs(&prefs);
  engine.log().setEcho(false, false);
  installBulletPhysics(engine);
  engine.registerScene("Pile", [](Scene& s) {
    auto& ground = s.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {200, 1, 200};
    for (int i = 0; i < 24; ++i) {
      auto& o = s.createObject("Body " + std::to_string(i));
      // Four columns, stacked in layers of four, with a small shift in z so that the stacks
      // topple. Body 5 lands at x -0.6, y 2.1, z 8.6.
      o.transform().setPosition({static_cast<float>(i % 4) * 0.9f - 1.5f, 1.0f + static_cast<float>(i / 4) * 1.1f,
                                 8.0f + static_cast<float>(i % 3) * 0.3f});
      o.transform().setEulerAngles({static_cast<float>(i) * 7.0f, static_cast<float>(i) * 13.0f, 0});
      if (i % 3 == 0) o.addComponent<BoxCollider>().size = {0.8f, 0.6f, 0.9f};
      else if (i % 3 == 1) o.addComponent<SphereCollider>().radius = 0.45f;
      else o.addComponent<CapsuleCollider>();
      o.addComponent<RigidBody>().mass = 1.0f + static_cast<float>(i % 5);
    }
    auto& car = s.createObject("Car");
    car.transform().setPosition({0, 1.2f, -6});
    car.addComponent<BoxCollider>().size = {2, 1, 4};
    car.addComponent<RigidBody>().mass = 1500;
    auto& drive = car.addComponent<DrivingController>();
    drive.externalInput = true;
    // Wheels 0 and 1 are the front pair at z 1.5, 2 and 3 the rear; odd ones sit on the +x side.
    for (int w = 0; w < 4; ++w) {
      auto& wheel = s.createObject("Wheel " + std::to_string(w), &car.transform());
      wheel.transform().setLocalPosition({w % 2 ? 1.0f : -1.0f, -0.5f, w < 2 ? 1.5f : -1.5f});
      (w < 2 ? drive.frontWheels : drive.rearWheels).push_back(Ref<Transform>(wheel.transform()));
    }
  });
  engine.loadSceneNow("Pile");
  Ref<GameObject> car = engine.scene().find("Car");
  auto drive = car->getComponent<DrivingController>();
  Fnv64 hash;
  // Five simulated seconds: full throttle for 200 frames, then full brake, with the steering
  // changing sides at frame 100.
  for (int frame = 0; frame < 300; ++frame) {
    drive->throttleInput = frame < 200 ? 1.0f : 0.0f;
    drive->brakeInput = frame < 200 ? 0.0f : 1.0f;
    drive->steerInput = frame < 100 ? 0.2f : -0.1f;
    engine.runFrames(1, 1.0f / 60.0f);
    // Hashed after each frame rather than once at the end, so runs that part midway and settle
    // alike still differ.
    for (auto& o : engine.scene().objects()) {
      const Vec3 p = o->transform().position();
      const Quat q = o->transform().rotation();
      for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) hash.f32(v);
    }
  }
  // The car starts at z -6, so the returned z shows how far it drove, which the hash can't tell.
  return {hash.hex(), car->transform().position().z};
}

}  // namespace sc
