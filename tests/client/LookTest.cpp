// The real scenes in a window, looked at for their vehicles: each is drawn where it stands, from
// its model, and lit (shaded faces, not a dark silhouette), in the menu and in a level. A frame
// with the vehicle and one without it are compared over the vehicle's place on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/Options.h"
#include "app/Runtime.h"
#include "client/Client.h"
#include "client/Renderer.h"
#include "client/Screenshot.h"
#include "gameplay/GameRegistry.h"
#include "platform/Render.h"
#include "tests/client/Display.h"
#include "tests/client/GameWindow.h"
#include "tests/support/GameRig.h"

namespace sc::client {
namespace {

struct VehicleView {
  int pixels = 0;          // pixels the vehicle changes
  float meanLight = 0;     // their mean brightness, 0..255 (the shadow it casts counts too)
  float brightLight = 0;   // the brightness three quarters of them stay under: its lit side
  float spread = 0;        // their brightness's standard deviation: lit faces differ
  int modelRenderers = 0;  // renderers under the vehicle that draw a model's mesh
};

class Look : public GameWindowTest {
 protected:
  void SetUp() override {
    SC_REQUIRE_DISPLAY();
    openGame("look");
  }

  static float light(const PixelImage& img, std::size_t i) {
    return 0.3f * img.rgb[i] + 0.59f * img.rgb[i + 1] + 0.11f * img.rgb[i + 2];
  }

  static void renderers(Transform& t, std::vector<MeshRenderer*>& out) {
    for (auto& r : t.gameObject().getComponents<MeshRenderer>())
      if (MeshRenderer* m = r.tryGet()) out.push_back(m);
    for (Transform* c : t.children()) renderers(*c, out);
  }

  VehicleView look(GameObject& vehicle) {
    VehicleView v;
    PixelImage with, without;
    client->step(1.0f / 60, &with);
    const Mat4 vp = client->renderer().viewProjection();
    // The vehicle's box on screen: its renderers' origins, projected.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::vector<MeshRenderer*> all;
    renderers(vehicle.transform(), all);
    for (MeshRenderer* r : all) {
      if (r->modelMesh()) ++v.modelRenderers;
      Vec4 c = vp * Vec4(r->transform().position(), 1);
      if (c.w <= 0.01f) continue;
      const float sx = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(with.width);
      const float sy = (0.5f - c.y / c.w * 0.5f) * static_cast<float>(with.height);
      x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
    }
    if (const char* dir = std::getenv("SC_CLIENT_SHOTS")) {
      std::string err;
      writePng(std::string(dir) + "/look-" + vehicle.name() + ".png", with, err);
    }
    vehicle.setActive(false);
    client->step(1.0f / 60, &without);
    vehicle.setActive(true);
    EXPECT_EQ(with.width, without.width);
    const int pad = 20;
    const int ax = std::max(0, static_cast<int>(x0) - pad), bx = std::min(with.width, static_cast<int>(x1) + pad);
    const int ay = std::max(0, static_cast<int>(y0) - pad), by = std::min(with.height, static_cast<int>(y1) + pad);
    double sum = 0, sum2 = 0;
    std::vector<float> lights;
    for (int y = ay; y < by; ++y)
      for (int x = ax; x < bx; ++x) {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(with.width) + static_cast<std::size_t>(x)) * 3;
        if (std::abs(light(with, i) - light(without, i)) < 12) continue;
        ++v.pixels;
        lights.push_back(light(with, i));
        sum += light(with, i);
        sum2 += light(with, i) * light(with, i);
      }
    if (v.pixels > 0) {
      std::sort(lights.begin(), lights.end());
      v.brightLight = lights[lights.size() * 3 / 4];
      v.meanLight = static_cast<float>(sum / v.pixels);
      v.spread = static_cast<float>(std::sqrt(std::max(0.0, sum2 / v.pixels - (sum / v.pixels) * (sum / v.pixels))));
    }
    return v;
  }
};

TEST_F(Look, TheMenuShowsTheCraneTruckLitFromItsModel) {
  rt->engine().loadSceneNow("MainMenu");
  for (int i = 0; i < 30; ++i) client->step(1.0f / 60);
  auto vehicle = rt->engine().scene().find("Showroom/Turntable/Vehicle");
  ASSERT_TRUE(vehicle);
  VehicleView v = look(*vehicle);
  RecordProperty("pixels", v.pixels);
  std::printf("vehicle: %d pixels, mean %.0f, bright %.0f, spread %.0f\n", v.pixels, v.meanLight, v.brightLight,
              v.spread);
  EXPECT_GT(v.modelRenderers, 30);
  // The crane fills a good part of the menu's middle.
  EXPECT_GT(v.pixels, client->width() * client->height() / 40) << v.pixels;
  EXPECT_GT(v.meanLight, 70) << v.meanLight;
  EXPECT_GT(v.brightLight, 120) << v.brightLight;
  EXPECT_GT(v.spread, 20) << v.spread;
}

TEST_F(Look, ALevelShowsItsVehicleLitFromItsModel) {
  rt->engine().prefs().setInt("Level", 2);
  rt->engine().loadSceneNow("City_Scene");
  for (int i = 0; i < 45; ++i) client->step(1.0f / 60);
  auto vehicle = rt->engine().scene().find("Vehicles/Crane Truck");
  ASSERT_TRUE(vehicle);
  ASSERT_TRUE(vehicle->activeInHierarchy());
  VehicleView v = look(*vehicle);
  RecordProperty("pixels", v.pixels);
  std::printf("vehicle: %d pixels, mean %.0f, bright %.0f, spread %.0f\n", v.pixels, v.meanLight, v.brightLight,
              v.spread);
  EXPECT_GT(v.modelRenderers, 30);
  // Small behind the follow camera, but there, and not a silhouette.
  EXPECT_GT(v.pixels, 1500) << v.pixels;
  // Level 2 starts in a tall building's shade: lit by the sky, not by the sun.
  EXPECT_GT(v.meanLight, 50) << v.meanLight;
  EXPECT_GT(v.brightLight, 80) << v.brightLight;
  EXPECT_GT(v.spread, 15) << v.spread;
}

// Six levels, six pictures: each step up changes what the player sees, not only what it costs,
// and every level's shaders build.
TEST_F(Look, EachQualityStepUpChangesThePicture) {
  rt->prefs().setInt("Level", 2);
  rt->engine().loadSceneNow("City_Scene");
  for (int i = 0; i < 20; ++i) client->step(1.0f / 60);
  // Still: the same frame at each level (the countdown's digits aside).
  rt->engine().time().setTimeScale(0);
  std::vector<PixelImage> shots(6);
  for (int q = 0; q <= 5; ++q) {
    rt->engine().setQualityLevel(q, true);
    client->step(1.0f / 60);
    client->step(1.0f / 60, &shots[static_cast<std::size_t>(q)]);
  }
  for (std::size_t q = 1; q < shots.size(); ++q) {
    const PixelImage &a = shots[q - 1], &b = shots[q];
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
      if (std::abs(light(a, i) - light(b, i)) > 6) ++changed;
    const double share = static_cast<double>(changed) / static_cast<double>(a.rgb.size() / 3);
    std::printf("quality %zu to %zu: %.1f%% of the pixels change\n", q - 1, q, 100 * share);
    EXPECT_GT(share, 0.01) << "quality " << q - 1 << " to " << q;
  }
}

// The ghost of a best run (an object of another engine's scene) is drawn see-through over the
// level and casts no shadow; standing, it leaves the frame as it was, and each move of it is
// drawn.
TEST_F(Look, AGhostIsDrawnSeeThroughAndItsMovesAreDrawn) {
  rt->engine().prefs().setInt("Level", 2);
  rt->engine().loadSceneNow("City_Scene");
  for (int i = 0; i < 45; ++i) client->step(1.0f / 60);
  Scene& scene = rt->engine().scene();
  auto vehicle = scene.find("Vehicles/Crane Truck");
  ASSERT_TRUE(vehicle);
  Scene other(rt->engine(), "Ghost");
  GameObject& ghost = other.createObject("Ghost");
  ghost.addComponent<MeshRenderer>().castShadows = true;
  GameObject& wheel = other.createObject("Wheel", &ghost.transform());
  wheel.addComponent<MeshRenderer>().shape = MeshShape::Sphere;
  wheel.transform().setLocalPosition({1.5f, 0, 0});
  const Vec3 at = vehicle->transform().position() + Vec3(0, 2, 0);
  ghost.transform().setPosition(at);
  ghost.transform().setLocalScale(Vec3(2));

  Renderer& r = client->renderer();
  const int w = client->width(), h = client->height();
  auto seeThrough = [&] {
    std::size_t n = 0;
    for (const SceneGeometry::Segment& s : r.geometry().segments())
      if (s.transparent) n += s.count;
    return n;
  };
  auto frame = [&] {
    r.prepare(scene, w, h);
    const bool unchanged = r.unchanged();
    r.drawScene(scene, w, h);
    r.present();
    return !unchanged;
  };
  r.setGhost(nullptr);
  for (int i = 0; i < 8; ++i) frame();  // what just stopped moving settles into cells
  ASSERT_FALSE(frame());
  const std::size_t without = seeThrough();
  const int casters = r.stats().shadowCasters;
  r.setGhost(&ghost);
  EXPECT_TRUE(frame());
  EXPECT_GT(seeThrough(), without);
  EXPECT_EQ(r.stats().shadowCasters, casters);
  EXPECT_FALSE(frame());  // nothing moved
  ghost.transform().setPosition(at + Vec3(0.5f, 0, 0));
  EXPECT_TRUE(frame());
  wheel.setActive(false);
  const std::size_t withWheel = seeThrough();
  EXPECT_TRUE(frame());
  EXPECT_LT(seeThrough(), withWheel);
  r.setGhost(nullptr);
  EXPECT_TRUE(frame());
  EXPECT_EQ(seeThrough(), without);
}

}  // namespace
}  // namespace sc::client
