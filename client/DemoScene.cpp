/*
 * Builds the demo scene from code: a building site, a city around it, a crane truck, a roller and,
 * if wanted, the HUD. registerDemoScene stores a builder with its own copy of the options; when
 * the scene is loaded, buildDemoScene sets up sun and camera and runs the build steps. These share
 * one Kit, which finds materials and textures by name in the engine's asset store before making
 * them. The HUD step comes last because it needs the camera object, and it ties the widgets to
 * DemoHud by handler name and by reference.
 */
#include "client/DemoScene.h"

#include <cmath>
#include <cstdint>

#include "client/DemoHud.h"
#include "client/DemoSpin.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "vehicle/DriveControls.h"

namespace sc::client {

namespace {

// Repeatable choices for the city's variety.
struct Rng {
  // The whole state of a linear congruential generator. Unsigned arithmetic wraps modulo 2^32, so
  // the seed alone fixes the sequence. An extra draw anywhere shifts every value after it and so
  // changes the rest of the city.
  std::uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24. The result is at
    // least 0 and always below 1.
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }
  // With n = 6, a draw of 0.5 picks 3. The remainder keeps the index in range should the product
  // round up to n.
  int pick(int n) { return static_cast<int>(next() * static_cast<float>(n)) % n; }
};

// Helper for one scene under construction. Assets belong to the engine's store and are shared by
// name: the first definition of a name wins and later arguments are ignored, so two different
// looks need two names. It holds references, so it must not outlive the scene.
class Kit {
 public:
  explicit Kit(Scene& s) : scene(s), assets(s.engine().assets()) {}
  Scene& scene;
  AssetStore& assets;

  Ref<Texture> texture(const std::string& name, Texture::Pattern p, Color a, Color b, float scale) {
    if (auto t = assets.get<Texture>(name)) return t;
    return Ref<Texture>(&assets.add<Texture>(name, p, a, b, scale));
  }
  Ref<Material> material(const std::string& name, Color c, Ref<Texture> tex = {}, Color emission = {0, 0, 0, 1}) {
    if (auto m = assets.get<Material>(name)) return m;
    Material& m = assets.add<Material>(name);
    m.color = c;
    m.mainTexture = tex;
    m.emission = emission;
    // Any alpha below 1 marks the material transparent, as with the guide arrow's 0.85.
    m.transparent = c.a < 1;
    return Ref<Material>(&m);
  }
  // Position, rotation and scale are relative to the parent, or to the scene when there is none.
  // Children inherit a parent's scale, which is why groups hang off plain, unscaled objects. Flat
  // ground pieces pass false for shadows.
  GameObject& prim(const std::string& name, MeshShape shape, Vec3 pos, Vec3 scale, Ref<Material> mat,
                   Transform* parent = nullptr, Vec3 euler = {0, 0, 0}, bool shadows = true) {
    GameObject& o = scene.createObject(name, parent);
    o.transform().setLocalPosition(pos);
    o.transform().setLocalEulerAngles(euler);
    o.transform().setLocalScale(scale);
    auto& r = o.addComponent<MeshRenderer>();
    r.shape = shape;
    r.castShadows = shadows;
    r.setSharedMaterial(mat);
    return o;
  }
};

// Both anchors sit on one point, so size is the widget's full size and the position runs from that
// point to the pivot, with y upwards. Anchor and pivot {0, 1} with position {16, -16} mean 16
// right of and 16 below the parent's top left corner.
RectLayout at(Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
  RectLayout r;
  r.anchorMin = r.anchorMax = anchor;
  r.pivot = pivot;
  r.position = pos;
  r.size = size;
  return r;
}
// The anchors span the whole parent and size is added to that span, so a negative size shrinks it.
// An inset of {12, 4} in the 200 by 72 timer panel leaves 176 by 64.
RectLayout fill(Vec2 inset = {0, 0}) {
  RectLayout r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  r.size = -inset * 2.0f;
  return r;
}

GameObject& uiObject(Scene& s, const std::string& name, Transform& parent) { return s.createObject(name, &parent); }

// Adds a widget of any type having a rect and a colour, and hands it back for its own settings.
template <class W>
W& widget(GameObject& o, const RectLayout& rect, Color c = {1, 1, 1, 1}) {
  W& w = o.addComponent<W>();
  w.rect = rect;
  w.color = c;
  return w;
}

// The handler is looked up by name, so it must be one that DemoHud::describe lists. The dynamic
// flag is for handlers that take the widget's value, such as the quality toggles' bool.
Binding bind(DemoHud& hud, const char* handler, bool dynamic = false) {
  Binding b;
  b.target = Ref<Behaviour>(&hud);
  b.handler = handler;
  b.dynamicArg = dynamic;
  return b;
}

const Color kPanel{0.09f, 0.11f, 0.15f, 0.72f};
const Color kOrange{1.0f, 0.62f, 0.1f, 1};

// An icon button: an image with a sprite and a button on one object.
Button& iconButton(Scene& s, Transform& parent, const std::string& name, const RectLayout& rect, Ref<Sprite> sprite,
                   Image** imageOut = nullptr) {
  GameObject& o = uiObject(s, name, parent);
  Image& img = widget<Image>(o, rect);
  img.sprite = sprite;
  img.cornerRadius = 20;
  Button& b = widget<Button>(o, rect);
  // Lets the caller keep the image when its sprite has to change later, as the music button's
  // does.
  if (imageOut) *imageOut = &img;
  return b;
}

// Lays out an n by n grid of 40 unit blocks with 14 unit roads between them, 54 units from one
// block to the next. The fixed seed gives the same variety on each run.
void buildCity(Kit& k, const DemoOptions& opt) {
  Rng rng{12345};
  const Color facades[] = {{0.86f, 0.83f, 0.76f, 1}, {0.72f, 0.55f, 0.45f, 1}, {0.62f, 0.66f, 0.7f, 1},
                           {0.9f, 0.9f, 0.88f, 1},   {0.55f, 0.6f, 0.52f, 1},  {0.78f, 0.7f, 0.58f, 1}};
  std::vector<Ref<Material>> walls;
  for (int i = 0; i < 6; ++i) {
    Color glass = i % 2 ? Color{0.28f, 0.38f, 0.5f, 1} : Color{0.22f, 0.3f, 0.38f, 1};
    auto tex = k.texture("demo.windows" + std::to_string(i), Texture::Pattern::Windows, facades[i], glass, 3.5f);
    walls.push_back(k.material("demo.wall" + std::to_string(i), {1, 1, 1, 1}, tex));
  }
  auto roof = k.material("demo.roof", {0.36f, 0.37f, 0.4f, 1});
  auto walk = k.material(
      "demo.sidewalk", {1, 1, 1, 1},
      k.texture("demo.paving", Texture::Pattern::Panels, {0.78f, 0.77f, 0.74f, 1}, {0.6f, 0.6f, 0.58f, 1}, 2));
  auto road = k.material(
      "demo.road", {1, 1, 1, 1},
      k.texture("demo.asphalt", Texture::Pattern::Asphalt, {0.25f, 0.26f, 0.28f, 1}, {0.6f, 0.6f, 0.6f, 1}, 6));
  auto line = k.material("demo.line", {0.95f, 0.93f, 0.85f, 1});
  auto trunk = k.material("demo.trunk", {0.4f, 0.28f, 0.18f, 1});
  auto leaves = k.material("demo.leaves", {0.32f, 0.55f, 0.25f, 1});
  auto pole = k.material("demo.pole", {0.3f, 0.32f, 0.35f, 1});
  auto lamp = k.material("demo.lamp", {1, 0.95f, 0.8f, 1}, {}, {0.5f, 0.45f, 0.3f, 1});

  GameObject& city = k.scene.createObject("City");
  const int n = opt.blocksPerSide;
  const float block = 40, roadW = 14, pitch = block + roadW;
  const float half = static_cast<float>(n) * pitch * 0.5f;
  // Roads: one strip along each grid line, with dashes down the middle.
  for (int i = 0; i <= n; ++i) {
    // Centre of the road before block i, in the 14 unit gap. With n = 4, half is 108: strip 0 is
    // centred on -115 and the first block begins at -108. Running i up to n closes the far side
    // too.
    float c = -half + static_cast<float>(i) * pitch - roadW * 0.5f;
    // The two directions lie at 0.02 and 0.03, so crossing strips do not flicker against each
    // other, nor against the ground at 0 and the site at 0.01.
    k.prim("Road X " + std::to_string(i), MeshShape::Plane, {0, 0.02f, c}, {2 * half, 1, roadW}, road,
           &city.transform(), {}, false);
    k.prim("Road Z " + std::to_string(i), MeshShape::Plane, {c, 0.03f, 0}, {roadW, 1, 2 * half}, road,
           &city.transform(), {}, false);
    // Dashes 4 long every 12 units leave gaps of 8. They are centred at height 0.05, clear of both
    // road layers.
    for (float d = -half + 6; d < half; d += 12) {
      k.prim("Dash", MeshShape::Box, {d, 0.05f, c}, {4, 0.02f, 0.3f}, line, &city.transform(), {}, false);
      k.prim("Dash", MeshShape::Box, {c, 0.05f, d}, {0.3f, 0.02f, 4}, line, &city.transform(), {}, false);
    }
  }
  // Blocks in the middle are skipped before any random draw. An odd n leaves out one block; an
  // even n leaves out four, since with n = 4 both 1 and 2 give a distance of 1.
  for (int bx = 0; bx < n; ++bx)
    for (int bz = 0; bz < n; ++bz) {
      // The middle of the city is the building site.
      if (std::abs(2 * bx - (n - 1)) <= 1 && std::abs(2 * bz - (n - 1)) <= 1) continue;
      float cx = -half + static_cast<float>(bx) * pitch + block * 0.5f;
      float cz = -half + static_cast<float>(bz) * pitch + block * 0.5f;
      GameObject& b = k.scene.createObject("Block " + std::to_string(bx) + "," + std::to_string(bz), &city.transform());
      b.transform().setLocalPosition({cx, 0, cz});
      // The slab stands on the ground with its top at 0.3, which is where the 0.3f in the building
      // heights comes from.
      k.prim("Sidewalk", MeshShape::Box, {0, 0.15f, 0}, {block, 0.3f, block}, walk, &b.transform(), {}, false);
      // Four lots, some with a second, narrower storey block on top.
      for (int lot = 0; lot < 4; ++lot) {
        // The low bit of lot picks the side in x and the high bit the side in z. Buildings are at
        // most 17 wide, so at an offset of 9.5 they stay within 1 to 18 units of the block's
        // centre lines: apart from each other and inside the 20 unit half block.
        float lx = (lot % 2 ? 1.0f : -1.0f) * 9.5f, lz = (lot / 2 ? 1.0f : -1.0f) * 9.5f;
        float w = rng.range(13, 17), d = rng.range(13, 17);
        // Blocks near the middle may grow up to 40 units taller, which gives the city a skyline
        // that falls off outwards.
        float h = rng.range(10, 24) + (std::abs(cx) + std::abs(cz) < 200 ? rng.range(0, 40) : 0);
        auto wall = walls[static_cast<std::size_t>(rng.pick(6))];
        // Boxes are placed by their centre. A height of 20 puts the centre at 10.3 and the top at
        // 20.3; the roof slab, 0.6 thick, is then centred at 20.6.
        k.prim("Building", MeshShape::Box, {lx, 0.3f + h * 0.5f, lz}, {w, h, d}, wall, &b.transform());
        k.prim("Roof", MeshShape::Box, {lx, 0.3f + h + 0.3f, lz}, {w + 0.4f, 0.6f, d + 0.4f}, roof, &b.transform());
        // About one building in three. The tower starts level with the underside of the roof slab
        // and rises through it, so no gap can show.
        if (rng.next() < 0.35f) {
          float h2 = rng.range(6, 14);
          k.prim("Tower", MeshShape::Box, {lx, 0.3f + h + h2 * 0.5f, lz}, {w * 0.6f, h2, d * 0.6f}, wall,
                 &b.transform());
        }
      }
      // Trees and lamps along the kerb.
      for (int t = 0; t < 8; ++t) {
        // Gives -15, -5, 5 and 15. The first four trees line the block's -z edge and the other
        // four its -x edge, 1.2 units in from the kerb.
        float along = -15 + static_cast<float>(t % 4) * 10;
        Vec3 p = t < 4 ? Vec3(along, 0, -block * 0.5f + 1.2f) : Vec3(-block * 0.5f + 1.2f, 0, along);
        // One factor scales trunk and crown together. The trunk reaches 3s and the crown starts at
        // 2.4s, so they overlap at any size.
        float s = rng.range(0.8f, 1.25f);
        k.prim("Trunk", MeshShape::Cylinder, p + Vec3(0, 1.5f * s, 0), {0.35f, 3 * s, 0.35f}, trunk, &b.transform());
        k.prim("Crown", MeshShape::Sphere, p + Vec3(0, 3.8f * s, 0), {3 * s, 2.8f * s, 3 * s}, leaves, &b.transform());
      }
      for (int l = 0; l < 4; ++l) {
        Vec3 p((l % 2 ? 1.0f : -1.0f) * (block * 0.5f - 0.8f), 0, (l / 2 ? 1.0f : -1.0f) * (block * 0.5f - 0.8f));
        k.prim("Lamp post", MeshShape::Cylinder, p + Vec3(0, 3, 0), {0.18f, 6, 0.18f}, pole, &b.transform());
        // The glow is only the material's emission; no Light component is added.
        k.prim("Lamp", MeshShape::Sphere, p + Vec3(0, 6.1f, 0), {0.6f, 0.5f, 0.6f}, lamp, &b.transform(), {}, false);
      }
    }
}

// Sets out ground, dirt and props around the origin. The props' parent is left unmoved and
// unscaled, so the positions below are also world positions.
void buildSite(Kit& k) {
  auto dirt = k.material(
      "demo.dirt", {1, 1, 1, 1},
      k.texture("demo.dirtTex", Texture::Pattern::Noise, {0.62f, 0.5f, 0.36f, 1}, {0.48f, 0.38f, 0.27f, 1}, 8));
  auto grass = k.material(
      "demo.grass", {1, 1, 1, 1},
      k.texture("demo.grassTex", Texture::Pattern::Grass, {0.36f, 0.55f, 0.27f, 1}, {0.28f, 0.45f, 0.2f, 1}, 5));
  auto crate = k.material(
      "demo.crate", {1, 1, 1, 1},
      k.texture("demo.crateTex", Texture::Pattern::Panels, {0.2f, 0.45f, 0.75f, 1}, {0.12f, 0.28f, 0.5f, 1}, 2.5f));
  auto barrier = k.material(
      "demo.barrier", {1, 1, 1, 1},
      k.texture("demo.stripes", Texture::Pattern::Stripes, {0.95f, 0.95f, 0.95f, 1}, {0.85f, 0.15f, 0.12f, 1}, 2));
  auto bricks = k.material(
      "demo.bricks", {1, 1, 1, 1},
      k.texture("demo.brickTex", Texture::Pattern::Bricks, {0.7f, 0.32f, 0.22f, 1}, {0.85f, 0.82f, 0.76f, 1}, 1.2f));
  auto cone = k.material("demo.cone", {1, 0.45f, 0.05f, 1});
  auto guide = k.material("demo.guide", {0.2f, 0.9f, 0.35f, 0.85f}, {}, {0.1f, 0.45f, 0.15f, 1});
  auto worker = k.material("demo.worker", {1, 0.8f, 0.1f, 1});
  auto steel = k.material("demo.steel", {0.3f, 0.31f, 0.34f, 1});
  auto checker = k.material(
      "demo.checker", {1, 1, 1, 1},
      k.texture("demo.checkerTex", Texture::Pattern::Checker, {0.95f, 0.85f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, 1));

  k.prim("Ground", MeshShape::Plane, {0, 0, 0}, {1600, 1, 1600}, grass, nullptr, {}, false);
  k.prim("Site", MeshShape::Plane, {0, 0.01f, 0}, {94, 1, 94}, dirt, nullptr, {}, false);
  GameObject& props = k.scene.createObject("Site props");
  // A pyramid of rows of 3, 2 and 1. Each row moves over by 1.15, half the 2.3 spacing, and up by
  // one crate of 2.2, so the first crate of the second row is at x 15.15, y 3.3.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3 - i; ++j)
      k.prim(
          "Crate", MeshShape::Box,
          {14 + static_cast<float>(j) * 2.3f + static_cast<float>(i) * 1.15f, 1.1f + static_cast<float>(i) * 2.2f, 10},
          {2.2f, 2.2f, 2.2f}, crate, &props.transform());
  for (int i = 0; i < 6; ++i)
    k.prim("Barrier", MeshShape::Box, {-18 + static_cast<float>(i) * 4.2f, 0.6f, 18}, {4, 1.2f, 0.3f}, barrier,
           &props.transform());
  for (int i = 0; i < 8; ++i)
    k.prim("Cone", MeshShape::Cone, {-6 + static_cast<float>(i) * 2.5f, 0.4f, -9}, {0.6f, 0.8f, 0.6f}, cone,
           &props.transform());
  // Odd rows shift by half a brick, as in a real wall, and each row rises by the brick height of
  // 0.5.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j)
      k.prim("Brick", MeshShape::Box,
             {-20 + static_cast<float>(i) * 1.05f + (j % 2) * 0.5f, 0.25f + static_cast<float>(j) * 0.5f, -2},
             {1, 0.5f, 0.5f}, bricks, &props.transform());
  k.prim("Ramp", MeshShape::Wedge, {8, 1, -16}, {4, 2, 6}, steel, &props.transform());
  k.prim("Guide arrow", MeshShape::Arrow, {0, 7.5f, 12}, {2.5f, 1, 3}, guide, &props.transform(), {0, 0, 0}, false);
  k.prim("Drop place", MeshShape::Plane, {14, 0.05f, 10}, {9, 1, 5}, checker, &props.transform(), {}, false);
  for (int i = 0; i < 3; ++i)
    k.prim("Worker", MeshShape::Capsule, {-10 + static_cast<float>(i) * 1.6f, 0.9f, 6}, {0.9f, 1.8f, 0.9f}, worker,
           &props.transform());
  k.prim("Wrecking ball", MeshShape::Sphere, {-16, 1.1f, 8}, {2.2f, 2.2f, 2.2f}, steel, &props.transform());
}

// The truck's origin is on the ground and its front faces +z. Parts are placed relative to it, so
// moving the truck object moves everything but the roller.
void buildTruck(Kit& k) {
  auto body = k.material("demo.truckBody", {1, 0.66f, 0.08f, 1});
  auto cab = k.material("demo.truckCab", {0.98f, 0.78f, 0.22f, 1});
  auto chassis = k.material("demo.chassis", {0.18f, 0.19f, 0.21f, 1});
  auto glass = k.material("demo.glass", {0.15f, 0.22f, 0.3f, 1}, {}, {0.03f, 0.05f, 0.08f, 1});
  auto tyre = k.material("demo.tyre", {0.12f, 0.12f, 0.13f, 1});
  auto boom = k.material(
      "demo.boom", {1, 1, 1, 1},
      k.texture("demo.boomTex", Texture::Pattern::Panels, {1, 0.72f, 0.1f, 1}, {0.6f, 0.4f, 0.05f, 1}, 1.5f));
  auto hook = k.material("demo.hook", {0.85f, 0.2f, 0.15f, 1});

  GameObject& truck = k.scene.createObject("Crane Truck");
  Transform* t = &truck.transform();
  k.prim("Chassis", MeshShape::Box, {0, 1.0f, 0}, {2.5f, 0.5f, 9}, chassis, t);
  k.prim("Deck", MeshShape::Box, {0, 1.45f, -1.2f}, {2.6f, 0.4f, 6.4f}, body, t);
  k.prim("Cab", MeshShape::Box, {0, 2.3f, 3.2f}, {2.6f, 2.1f, 2.2f}, cab, t);
  // The cab's front face is at z 4.3, and the glass reaches 4.34, so it stands slightly proud
  // instead of sharing the surface. The side windows do the same beyond x 1.3.
  k.prim("Windscreen", MeshShape::Box, {0, 2.75f, 4.31f}, {2.3f, 0.9f, 0.06f}, glass, t);
  k.prim("Side window L", MeshShape::Box, {-1.31f, 2.75f, 3.3f}, {0.06f, 0.8f, 1.4f}, glass, t);
  k.prim("Side window R", MeshShape::Box, {1.31f, 2.75f, 3.3f}, {0.06f, 0.8f, 1.4f}, glass, t);
  k.prim("Bumper", MeshShape::Box, {0, 0.9f, 4.5f}, {2.7f, 0.35f, 0.25f}, chassis, t);
  // Three axles with two wheels each; a centre at 0.55 rests a wheel 1.1 high on the ground.
  for (float z : {3.1f, -1.4f, -3.1f})
    for (float x : {-1.35f, 1.35f}) k.prim("Wheel", MeshShape::Wheel, {x, 0.55f, z}, {0.55f, 1.1f, 1.1f}, tyre, t);
  for (float z : {1.6f, -4.0f})
    for (float x : {-1.7f, 1.7f}) k.prim("Jack", MeshShape::Box, {x, 0.9f, z}, {0.9f, 0.25f, 0.4f}, chassis, t);
  GameObject& turn = k.prim("Turntable", MeshShape::Cylinder, {0, 1.85f, -2.2f}, {2, 0.35f, 2}, chassis, t);
  turn.addComponent<DemoSpin>().degreesPerSecond = 9;
  // The boom hangs off a pivot so the turntable's flat scale does not squash it.
  GameObject& pivot = k.scene.createObject("Boom pivot", t);
  pivot.transform().setLocalPosition({0, 2.1f, -2.2f});
  // Must match the turntable's speed: the two are siblings, so nothing else keeps the boom turning
  // along with the plate.
  pivot.addComponent<DemoSpin>().degreesPerSecond = 9;
  k.prim("Operator cab", MeshShape::Box, {0.9f, 0.8f, 0.2f}, {0.9f, 1.3f, 1.3f}, cab, &pivot.transform());
  GameObject& arm = k.scene.createObject("Boom", &pivot.transform());
  arm.transform().setLocalPosition({-0.2f, 0.5f, 0});
  // A negative pitch raises the +z end, so the boom points up by 28 degrees.
  arm.transform().setLocalEulerAngles({-28, 0, 0});
  k.prim("Main pipe", MeshShape::Box, {0, 0, 3.6f}, {0.8f, 0.8f, 7.5f}, boom, &arm.transform());
  // Starts at 6.5, inside the main pipe that ends at 7.35, and runs to 10.1, where the pipe head
  // sits.
  k.prim("Inner pipe", MeshShape::Box, {0, 0, 8.3f}, {0.55f, 0.55f, 3.6f}, boom, &arm.transform());
  GameObject& head = k.scene.createObject("Pipe head", &arm.transform());
  head.transform().setLocalPosition({0, 0, 10.1f});
  // Undoes the boom's tilt so that the cable hangs straight down. Change both angles together.
  head.transform().setLocalEulerAngles({28, 0, 0});
  // The chain below follows from the lengths: the cable ends at -4.4, the hook overlaps it and
  // ends at -4.9, where the load begins. The head is about 7.3 above the ground, so the load's
  // underside clears it by about 1.
  k.prim("Cable", MeshShape::Cylinder, {0, -2.2f, 0}, {0.06f, 4.4f, 0.06f}, chassis, &head.transform());
  k.prim("Hook", MeshShape::Cone, {0, -4.6f, 0}, {0.6f, 0.6f, 0.6f}, hook, &head.transform(), {180, 0, 0});
  k.prim("Load", MeshShape::Box, {0, -5.6f, 0}, {1.6f, 1.4f, 1.6f},
         k.material("demo.load", {1, 1, 1, 1},
                    k.texture("demo.crateTex", Texture::Pattern::Panels, {0.2f, 0.45f, 0.75f, 1},
                              {0.12f, 0.28f, 0.5f, 1}, 2.5f)),
         &head.transform());

  // A roller going round the site, paving a trail.
  GameObject& round = k.scene.createObject("Roller round");
  // An empty turning centre; the roller hangs 13 units out from it and is carried round, one lap
  // in 12 seconds at 30 degrees a second.
  round.transform().setLocalPosition({-4, 0, -4});
  round.addComponent<DemoSpin>().degreesPerSecond = 30;
  GameObject& roller = k.scene.createObject("Roller", &round.transform());
  roller.transform().setLocalPosition({0, 0, 13});
  // Turned a quarter so that it faces along the circle instead of away from its centre.
  roller.transform().setLocalEulerAngles({0, 90, 0});
  // The cylinder's length is its y scale, so a quarter turn about z lays the drum across the
  // roller. Its centre at 0.8 rests the 1.6 thick drum on the ground.
  k.prim("Drum", MeshShape::Cylinder, {0, 0.8f, 1.2f}, {1.6f, 2.2f, 1.6f},
         k.material("demo.steel", {0.3f, 0.31f, 0.34f, 1}), &roller.transform(), {0, 0, 90});
  k.prim("Body", MeshShape::Box, {0, 1.2f, -0.8f}, {1.8f, 1.4f, 2.4f}, body, &roller.transform());
  auto& trail = roller.addComponent<TrailRenderer>();
  trail.width = 2.0f;
  trail.color = {0.08f, 0.08f, 0.09f, 1};
  trail.minVertexDistance = 0.5f;
}

}  // namespace

// Gives the pitch and yaw in degrees, with no roll, that turn +z towards a point; positive pitch
// looks down. From {-26, 17, -34} to {2, 2, 2} the answer is about 18.2 and 37.9.
// DemoHud::CameraView uses it too, so it sits outside the unnamed namespaces.
Vec3 lookEuler(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  float len = glm::length(d);
  // Two points that coincide give no direction, and dividing by the length would fail, so the
  // answer is no rotation.
  if (len < 1e-6f) return {0, 0, 0};
  d /= len;
  return {std::asin(-d.y) * kRad2Deg, std::atan2(d.x, d.z) * kRad2Deg, 0};
}

namespace {

// Builds the widget tree under one canvas, with sizes in units of a 1280 by 720 reference. DemoHud
// is added before any button because the bindings point at it, and its references are filled in at
// the end, once the widgets exist.
void buildHud(Scene& s, GameObject& cameraObject) {
  AssetStore& a = s.engine().assets();
  auto sprite = [&](const std::string& name, Color c, const std::string& icon) {
    if (auto sp = a.get<Sprite>(name)) return sp;
    return Ref<Sprite>(&a.add<Sprite>(name, c, icon));
  };
  auto pauseS = sprite("demo.pause", kOrange, "pause");
  auto musicS = sprite("demo.music", {0.2f, 0.6f, 0.95f, 1}, "music");
  auto musicOffS = sprite("demo.musicOff", {0.45f, 0.5f, 0.58f, 1}, "music_off");
  auto cameraS = sprite("demo.camera", {0.35f, 0.75f, 0.35f, 1}, "camera");
  auto gearS = sprite("demo.gear", {0.45f, 0.48f, 0.55f, 1}, "gear");

  GameObject& hudObj = s.createObject("HUD");
  Canvas& canvas = hudObj.addComponent<Canvas>();
  canvas.referenceSize = {1280, 720};
  DemoHud& hud = hudObj.addComponent<DemoHud>();
  Transform& root = hudObj.transform();

  // Top left: pause, music, camera.
  iconButton(s, root, "Pause", at({0, 1}, {0, 1}, {16, -16}, {84, 84}), pauseS).onClick.push_back(bind(hud, "Pause"));
  Image* musicImage = nullptr;
  iconButton(s, root, "Music", at({0, 1}, {0, 1}, {112, -16}, {84, 84}), musicS, &musicImage)
      .onClick.push_back(bind(hud, "Music"));
  iconButton(s, root, "Camera", at({0, 1}, {0, 1}, {208, -16}, {84, 84}), cameraS)
      .onClick.push_back(bind(hud, "CameraView"));

  // Top middle: the countdown.
  GameObject& timer = uiObject(s, "Timer", root);
  widget<Image>(timer, at({0.5f, 1}, {0.5f, 1}, {0, -16}, {200, 72}), kPanel).cornerRadius = 18;
  GameObject& timerTextObj = uiObject(s, "Time", timer.transform());
  Text& timerText = widget<Text>(timerTextObj, fill({12, 4}));
  // What DemoHud's initial 165 seconds come to, so the text does not jump at the first update.
  timerText.text = "02:45";
  timerText.fontSize = 44;
  timerText.bold = true;

  // Top right: progress with a label over a bar.
  GameObject& progress = uiObject(s, "Progress", root);
  widget<Image>(progress, at({1, 1}, {1, 1}, {-16, -16}, {300, 84}), kPanel).cornerRadius = 18;
  GameObject& label = uiObject(s, "Label", progress.transform());
  RectLayout lr;
  lr.anchorMin = {0, 0.5f};
  lr.anchorMax = {1, 1};
  // The label takes the upper half of the 300 by 84 panel, less these margins: 272 by 36. The bar
  // below gets the lower half in the same way, 272 by 24, raised by 3.
  lr.size = {-28, -6};
  Text& lt = widget<Text>(label, lr);
  lt.text = "Loads placed 2 / 3";
  lt.fontSize = 24;
  lt.bold = true;
  GameObject& bar = uiObject(s, "Bar", progress.transform());
  RectLayout br;
  br.anchorMin = {0, 0};
  br.anchorMax = {1, 0.5f};
  br.size = {-28, -18};
  br.position = {0, 3};
  widget<Image>(bar, br, {0, 0, 0, 0.45f}).cornerRadius = 10;
  GameObject& fillObj = uiObject(s, "Fill", bar.transform());
  Image& fillImg = widget<Image>(fillObj, fill(), kOrange);
  fillImg.cornerRadius = 10;
  fillImg.fill = Image::Fill::Horizontal;
  // Only a starting value: DemoHud::update sets the amount each frame.
  fillImg.setFillAmount(0.66f);

  // Right: the settings gear opens the settings card.
  iconButton(s, root, "Settings", at({1, 1}, {1, 1}, {-16, -116}, {84, 84}), gearS)
      .onClick.push_back(bind(hud, "Settings"));

  // Left middle: a settings card with quality choices and the music volume.
  GameObject& card = uiObject(s, "Settings card", root);
  // Left active, so the card starts open and the first press on the gear closes it.
  widget<Image>(card, at({0, 0.5f}, {0, 0.5f}, {16, 10}, {320, 300}), {0.97f, 0.97f, 0.95f, 1}).cornerRadius = 20;
  GameObject& title = uiObject(s, "Title", card.transform());
  Text& tt = widget<Text>(title, at({0.5f, 1}, {0.5f, 1}, {0, -10}, {280, 40}), {0.12f, 0.13f, 0.16f, 1});
  tt.text = "Graphics";
  tt.fontSize = 28;
  tt.bold = true;
  // Each string is both the toggle's label and the name of the DemoHud handler it calls, so
  // rewording a label breaks its binding unless the two are split.
  const char* names[] = {"Fast", "Good", "Fantastic"};
  for (int i = 0; i < 3; ++i) {
    GameObject& o = uiObject(s, std::string(names[i]) + " toggle", card.transform());
    Toggle& tg = widget<Toggle>(o, at({0.5f, 1}, {0.5f, 1}, {0, -56 - 52.0f * static_cast<float>(i)}, {280, 46}),
                                {0.9f, 0.91f, 0.93f, 1});
    tg.group = "quality";
    tg.label = names[i];
    // Set before the binding is added, so choosing the initial toggle cannot call the handler and
    // change the quality level.
    tg.setIsOn(i == 1);
    Binding b = bind(hud, names[i], true);
    tg.onValueChanged.push_back(b);
  }
  GameObject& volIcon = uiObject(s, "Volume icon", card.transform());
  widget<Image>(volIcon, at({0, 1}, {0, 1}, {20, -222}, {48, 48}), {1, 1, 1, 1}).sprite = musicS;
  GameObject& vol = uiObject(s, "Volume", card.transform());
  Slider& slider = widget<Slider>(vol, at({0, 1}, {0, 1}, {80, -224}, {222, 52}));
  // Needs no binding, as DemoHud::update reads the slider every frame; with music on, this is the
  // listener volume.
  slider.setValue(0.7f);

  // Middle: the pause label, shown while paused.
  GameObject& paused = uiObject(s, "Paused", root);
  Text& pt = widget<Text>(paused, at({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 120}, {420, 80}));
  pt.text = "PAUSED";
  pt.fontSize = 64;
  pt.bold = true;
  // Hidden at first, to agree with a running clock; DemoHud::Pause then switches label and time
  // scale together.
  paused.setActive(false);

  // Bottom left: the steering wheel and the pedals; bottom right: the operator pad.
  GameObject& wheelObj = uiObject(s, "Steering wheel", root);
  widget<SteeringWheel>(wheelObj, at({0, 0}, {0, 0}, {24, 24}, {180, 180}));
  const struct {
    const char* name;
    DriveButton::Role role;
    float x;
  } pedals[] = {{"Brake", DriveButton::Role::Brake, 220}, {"Throttle", DriveButton::Role::Throttle, 322}};
  for (auto& p : pedals) {
    GameObject& o = uiObject(s, p.name, root);
    widget<DriveButton>(o, at({0, 0}, {0, 0}, {p.x, 24}, {90, 130})).role = p.role;
  }
  const struct {
    KeyCode key;
    const char* label;
  } pad[] = {{KeyCode::Q, "rotate_left"}, {KeyCode::E, "rotate_right"}, {KeyCode::R, "up"},
             {KeyCode::F, "down"},        {KeyCode::T, "plus"},         {KeyCode::G, "minus"},
             {KeyCode::Y, "arrow_down"},  {KeyCode::H, "arrow_up"}};
  GameObject& padObj = uiObject(s, "Operator pad", root);
  widget<Image>(padObj, at({1, 0}, {1, 0}, {-16, 16}, {398, 206}), kPanel).cornerRadius = 24;
  for (int i = 0; i < 8; ++i) {
    GameObject& o = uiObject(s, std::string("Pad ") + std::string(keyName(pad[i].key)), padObj.transform());
    // Four buttons a row, 96 units apart. Button 5, the G key, lands in column 1 of row 1 at {108,
    // -108}. Four of 86 units with gaps of 10 and margins of 12 fill the panel's width of 398, so
    // a new size must change both.
    float x = 12 + static_cast<float>(i % 4) * 96, y = -12 - static_cast<float>(i / 4) * 96;
    PadButton& p = widget<PadButton>(o, at({0, 1}, {0, 1}, {x, y}, {86, 86}));
    p.key = pad[i].key;
    p.label = pad[i].label;
  }

  GameObject& info = uiObject(s, "Info", root);
  Text& it = widget<Text>(info, at({0.5f, 0}, {0.5f, 0}, {0, 14}, {360, 44}));
  it.text = "Demo city: drive with the arrows, work the arm with the pad";
  it.fontSize = 18;

  // DemoHud follows these references without testing them, so a widget dropped from the HUD needs
  // its use there removed as well.
  hud.settingsCard = Ref<GameObject>(&card);
  hud.pausedLabel = Ref<GameObject>(&paused);
  hud.musicImage = Ref<Image>(musicImage);
  hud.musicOn = musicS;
  hud.musicOff = musicOffS;
  hud.volume = Ref<Slider>(&slider);
  hud.timerText = Ref<Text>(&timerText);
  hud.progressFill = Ref<Image>(&fillImg);
  hud.cameraObject = Ref<GameObject>(&cameraObject);
}

}  // namespace

void buildDemoScene(Scene& scene, const DemoOptions& options) {
  Kit k(scene);
  GameObject& sun = scene.createObject("Sun");
  sun.transform().setEulerAngles({50, -35, 0});
  auto& light = sun.addComponent<Light>();
  light.ambient = {0.5f, 0.53f, 0.6f, 1};
  light.fog = {0.74f, 0.82f, 0.9f, 1};
  light.fogDensity = 0.0024f;

  GameObject& cam = scene.createObject("Main Camera");
  // Eye and target repeat view 0 of DemoHud::CameraView, so that three presses come back to the
  // opening view. Keep the two in step.
  Vec3 eye(-26, 17, -34);
  cam.transform().setPosition(eye);
  cam.transform().setEulerAngles(lookEuler(eye, {2, 2, 2}));
  auto& camera = cam.addComponent<Camera>();
  camera.fieldOfView = 55;
  camera.background = {0.42f, 0.62f, 0.88f, 1};

  buildSite(k);
  buildCity(k, options);
  buildTruck(k);
  // Without the HUD there is no DemoHud in the scene, and so nothing to switch camera views.
  if (options.hud) buildHud(scene, cam);
}

void registerDemoScene(Engine& engine, const DemoOptions& options) {
  // Captures the options by value because the builder runs later, when the caller's object may be
  // gone.
  engine.registerScene(kDemoSceneName, [options](Scene& s) { buildDemoScene(s, options); });
}

}  // namespace sc::client
