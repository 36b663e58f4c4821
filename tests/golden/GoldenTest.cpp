// Determinism across builds: a fixed physics run and one bot's trace, each reduced to a hash and
// compared with the value stored in tests/golden/values.txt. Two runs of one build agreeing is
// checked elsewhere; this catches a build (compiler, flags, library, a changed step) that plays
// the same inputs differently.
//
// A change that is meant to move the physics or the bot's run (new tuning, a changed scene)
// changes the values; bless the new ones, and commit the file:
//   SC_BLESS=1 SC_ASSETS=assets build/release/tests/test_golden     (from the source root)
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/Main.h"
#include "engine/BulletWorld.h"
#include "gameplay/GameRegistry.h"
#include "platform/Physics.h"
#include "tests/engine/TempDir.h"
#include "tests/support/Harness.h"
#include "vehicle/DrivingController.h"

namespace sc {
namespace {

// FNV-1a, 64 bits.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h ^= static_cast<const unsigned char*>(p)[i];
      h *= 1099511628211ull;
    }
  }
  void f(float v) {
    auto bits = std::bit_cast<std::uint32_t>(v);
    bytes(&bits, sizeof bits);
  }
  void v3(Vec3 v) { f(v.x), f(v.y), f(v.z); }
  void text(const std::string& s) { bytes(s.data(), s.size()); }
  std::string hex() const {
    std::ostringstream o;
    o << std::hex << h;
    return o.str();
  }
};

const std::string kValues = SC_GOLDEN_FILE;

std::map<std::string, std::string> readValues() {
  std::map<std::string, std::string> out;
  std::ifstream in(kValues);
  for (std::string name, value; in >> name >> value;) out[name] = value;
  return out;
}

// Compares with the stored value, or stores it with SC_BLESS=1.
void expectGolden(const std::string& name, const std::string& value) {
  auto values = readValues();
  if (std::getenv("SC_BLESS")) {
    values[name] = value;
    std::ofstream out(kValues);
    for (auto& [n, v] : values) out << n << " " << v << "\n";
    std::printf("blessed %s %s in %s\n", name.c_str(), value.c_str(), kValues.c_str());
    return;
  }
  EXPECT_EQ(values[name], value) << "the " << name << " run no longer plays as it did; if that is meant, bless the new "
                                 << "value: SC_BLESS=1 SC_ASSETS=assets build/release/tests/test_golden";
}

// Boxes, spheres and capsules tumbling onto the ground and each other, and a truck-sized body on
// four wheels driving through them with full throttle and a little steering.
TEST(Golden, FixedPhysicsRun) {
  test::Harness h;
  installBulletPhysics(h.engine);
  h.load("Pile", [](Scene& s) {
    auto& ground = s.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {200, 1, 200};
    for (int i = 0; i < 24; ++i) {
      auto& o = s.createObject("Body " + std::to_string(i));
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
    for (int w = 0; w < 4; ++w) {
      auto& wheel = s.createObject("Wheel " + std::to_string(w), &car.transform());
      wheel.transform().setLocalPosition({w % 2 ? 1.0f : -1.0f, -0.5f, w < 2 ? 1.5f : -1.5f});
      (w < 2 ? drive.frontWheels : drive.rearWheels).push_back(Ref<Transform>(wheel.transform()));
    }
  });
  auto car = h.engine.scene().find("Car")->getComponent<DrivingController>();
  Hash hash;
  for (int frame = 0; frame < 300; ++frame) {
    car->throttleInput = frame < 200 ? 1.0f : 0.0f;
    car->brakeInput = frame < 200 ? 0.0f : 1.0f;
    car->steerInput = frame < 100 ? 0.2f : -0.1f;
    h.frames(1);
    for (auto& o : h.engine.scene().objects()) {
      hash.v3(o->transform().position());
      Quat q = o->transform().rotation();
      hash.f(q.x), hash.f(q.y), hash.f(q.z), hash.f(q.w);
    }
  }
  EXPECT_GT(h.engine.scene().find("Car")->transform().position().z, 5.0f);  // it drove into the pile
  expectGolden("physics", hash.hex());
}

// A bot through the menu to its win, as its trace lines say, without wall times.
std::string botTraceHash(const std::string& bot) {
  resetGameStatics();
  test::TempDir dir;
  const char* assets = std::getenv("SC_ASSETS");
  if (!assets) {
    ADD_FAILURE() << "run through ctest, which names the assets folder";
    return {};
  }
  std::ostringstream out, err;
  int status = runMain({"--headless", "--script", std::string(assets) + "/bots/" + bot, "--trace", dir / "trace.jsonl",
                        "--data-dir", dir / "data"},
                       nullptr, out, err);
  resetGameStatics();
  EXPECT_EQ(status, 0) << err.str();
  std::ifstream in(dir / "trace.jsonl");
  // The folders of this run are named as placeholders: they differ from run to run.
  auto placeholders = [&](std::string text) {
    for (auto [path, name] : {std::pair<std::string, std::string>{dir.path, "DIR"}, {assets, "ASSETS"}})
      for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), name);
    return text;
  };
  Hash hash;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    auto j = nlohmann::json::parse(placeholders(line));
    j.erase("wall_ms");
    hash.text(j.dump());
  }
  EXPECT_GT(lines, 10);
  return hash.hex();
}

TEST(Golden, LevelOneBotTrace) { expectGolden("bot-level01", botTraceHash("level01.scn")); }

// The bonus jobs' bots: each drives a machine of its own, on its own site.
TEST(Golden, BonusJobBotTraces) {
  for (int n = 1; n <= 6; ++n) {
    const std::string name = "bonus0" + std::to_string(n);
    SCOPED_TRACE(name);
    expectGolden("bot-" + name, botTraceHash(name + ".scn"));
  }
}

}  // namespace
}  // namespace sc
