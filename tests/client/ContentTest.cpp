// What the backend makes by itself: mesh primitives, texture patterns, sounds, quality levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "client/Meshes.h"
#include "client/Patterns.h"
#include "client/Quality.h"
#include "client/Synth.h"

namespace sc::client {
namespace {

// Convex shapes: every triangle must face away from the centre, or culling eats the wrong side.
TEST(Meshes, EveryShapeFitsTheUnitCubeAndConvexOnesFaceOutwards) {
  // Shapes left out of this set can have faces that rightly point toward the middle, so the facing
  // test further down skips them; a new convex shape has to be added here to have its winding
  // checked.
  const std::set<MeshShape> convex = {MeshShape::Box,  MeshShape::Cylinder, MeshShape::Sphere,
                                      MeshShape::Cone, MeshShape::Capsule,  MeshShape::Wedge};
  for (int s = 0; s < kMeshShapeCount; ++s)
    for (int detail : {0, 1}) {
      // The cast relies on the shapes being numbered from 0 without gaps up to kMeshShapeCount.
      const MeshShape shape = static_cast<MeshShape>(s);
      SCOPED_TRACE(std::string(meshShapeName(shape)) + " detail " + std::to_string(detail));
      MeshData m = buildMesh(shape, detail);
      ASSERT_FALSE(m.indices.empty());
      // The triangle loop reads indices i, i + 1 and i + 2, so a count that is no multiple of 3
      // has to end the test here.
      ASSERT_EQ(m.indices.size() % 3, 0u);
      for (auto& v : m.vertices) {
        for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(v.pos[k]), 0.5f + 1e-4f);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
      }
      // The middle of the bounding box lies inside a convex shape, so the line from it to a
      // triangle's own middle leads outwards.
      Vec3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
      int inward = 0, tris = 0;
      for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        Vec3 a = m.vertices[m.indices[i]].pos, b = m.vertices[m.indices[i + 1]].pos,
             c = m.vertices[m.indices[i + 2]].pos;
        // This normal comes from the order of the three corners, which is what culling goes by;
        // the stored vertex normals could be right while the winding is wrong.
        Vec3 n = glm::cross(b - a, c - a);
        // The cross product's length is twice the triangle's area, so a sliver has no usable
        // direction and is not counted in tris either.
        if (glm::length(n) < 1e-9f) continue;  // a sliver at a pole
        ++tris;
        if (convex.count(shape) && glm::dot(n, (a + b + c) / 3.0f - centre) < 0) ++inward;
      }
      EXPECT_GT(tris, 0);
      EXPECT_EQ(inward, 0);
    }
}

TEST(Meshes, TheFarCopyOfARoundShapeIsCheaper) {
  // Detail 0 must have fewer than half the vertices of detail 1: against 100 vertices, 49 pass and
  // 50 fail.
  for (MeshShape s : {MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Wheel, MeshShape::Capsule})
    EXPECT_LT(buildMesh(s, 0).vertices.size() * 2, buildMesh(s, 1).vertices.size()) << meshShapeName(s);
}

TEST(Meshes, TheWheelTurnsAboutXAndItsHubIsLight) {
  MeshData m = buildMesh(MeshShape::Wheel);
  float maxAccent = 0;
  for (auto& v : m.vertices) {
    maxAccent = std::max(maxAccent, v.accent);
    // The distance is taken in the YZ plane, square to the X axis, so it is the same all round the
    // tread. Vertices at 0.4 or more from the middle along X are left out, and those let in must
    // lie between 0.43 and 0.57 from the axis.
    if (v.accent == 0 && std::abs(v.pos.x) < 0.4f) {  // tread: on the rim, whatever the angle
      EXPECT_NEAR(std::hypot(v.pos.y, v.pos.z), 0.5f, 0.07f);
    }
  }
  EXPECT_GT(maxAccent, 0.5f);
}

TEST(Patterns, EachPatternShowsBothColoursAndSolidOnlyOne) {
  const Color a{0.9f, 0.2f, 0.1f, 1}, b{0.1f, 0.3f, 0.9f, 1};
  // Ribbons is taken as the last pattern: one declared after it would not be tested until this
  // bound moves.
  for (int p = 0; p <= static_cast<int>(Texture::Pattern::Ribbons); ++p) {
    auto px = patternPixels(static_cast<Texture::Pattern>(p), a, b);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kPatternSize * kPatternSize * 4));
    bool redish = false, blueish = false;
    for (std::size_t i = 0; i < px.size(); i += 4) {
      // Each pixel is four values, with red at offset 0 and blue at offset 2. Colour a is strong
      // in red and b in blue, and the margin of 60 keeps a near-even mix from counting as either.
      redish |= px[i] > px[i + 2] + 60;
      blueish |= px[i + 2] > px[i] + 60;
    }
    SCOPED_TRACE("pattern " + std::to_string(p));
    EXPECT_TRUE(redish);
    EXPECT_EQ(blueish, p != static_cast<int>(Texture::Pattern::Solid));
  }
}

TEST(Sounds, EverySoundIsMadeAudibleAndInRange) {
  for (const auto& n : soundNames()) {
    Pcm p = synthesize(n, 22050);
    SCOPED_TRACE(n);
    ASSERT_GT(p.samples.size(), 200u);
    float peak = 0;
    for (float v : p.samples) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
  }
  // An unknown name gives an empty sound here, whereas soundForClip falls back to a real one.
  EXPECT_TRUE(synthesize("no such sound").samples.empty());
}

TEST(Sounds, LoopsJoinWithoutAClickAndMusicRunsSeveralBars) {
  for (const char* n : {"engine", "music_menu", "music_game"}) {
    Pcm p = synthesize(n, 22050);
    SCOPED_TRACE(n);
    EXPECT_TRUE(p.loopable);
    // The jump from the last sample back to the first is no bigger than a usual step.
    float step = 0;
    // The largest step between neighbours inside the loop is the yardstick for the seam, so the
    // limit scales with how sharp the sound itself is.
    for (std::size_t i = 1; i < p.samples.size(); ++i) step = std::max(step, std::abs(p.samples[i] - p.samples[i - 1]));
    EXPECT_LE(std::abs(p.samples.front() - p.samples.back()), step + 1e-6f);
  }
  EXPECT_GT(synthesize("music_menu", 8000).seconds(), 8.0f);
  EXPECT_GT(synthesize("music_game", 8000).seconds(), 12.0f);
  EXPECT_FALSE(synthesize("click", 8000).loopable);
}

TEST(Sounds, ClipNamesFindTheirSound) {
  // known tells a recognised name from a fallback. Unrecognised names still get a sound: "Track01"
  // with the music flag gives music_game, "zzz" without it gives click. A recognised name wins
  // over the flag, as "MainMenuTheme" shows.
  struct Case {
    const char* clip;
    bool music;
    const char* sound;
    bool known;
  } cases[] = {
      {"impact", false, "impact", true},
      {"Engine_Loop", false, "engine", true},
      {"Menu Music", true, "music_menu", true},
      {"MainMenuTheme", false, "music_menu", true},
      {"GameplayMusic", false, "music_game", true},
      {"crane_hydraulic", false, "impact", true},
      {"Typing", false, "typing", true},
      {"BarrierOpen", false, "barrier", true},
      {"LevelComplete", false, "complete", true},
      {"GameOverSting", false, "gameover", true},
      {"ButtonClick", false, "click", true},
      {"Track01", true, "music_game", false},
      {"zzz", false, "click", false},
      // The game's own clip names.
      {"Hydraulic", false, "impact", true},
      {"LevelCompleteSting", false, "complete", true},
      {"GameMusic", true, "music_game", true},
      {"MenuMusic", true, "music_menu", true},
      {"BarrierGate", false, "barrier", true},
      {"Engine", false, "engine", true},
      {"StarChime1", false, "star_1", true},
      {"StarChime3", false, "star_3", true},
      {"WinConfetti", false, "confetti", true},
      {"EngineStart", false, "engine", true},
  };
  for (auto& c : cases) {
    // Starting from the opposite of the expected answer makes the check fail if soundForClip
    // leaves known unwritten.
    bool known = !c.known;
    EXPECT_EQ(soundForClip(c.clip, c.music, &known), c.sound) << c.clip;
    EXPECT_EQ(known, c.known) << c.clip;
  }
}

TEST(Sounds, TheEngineIdlesLowAndRisesThroughEachGear) {
  // The arguments are the speed, the top speed of the gear and the pedal.
  const float idle = enginePitch(0, 20, 0);
  EXPECT_LT(idle, 1);
  EXPECT_GT(enginePitch(0, 20, 1), idle);  // the pedal alone revs it
  EXPECT_GT(enginePitch(15, 20, 0), enginePitch(5, 20, 0));
  EXPECT_EQ(enginePitch(-15, 20, 0), enginePitch(15, 20, 0));  // backing up is not quieter
  EXPECT_EQ(enginePitch(40, 20, 1), enginePitch(20, 20, 1));   // past the gear's top: no higher
  // The same speed of 18 is 0.9 of a top of 20 but only 0.45 of a top of 40.
  EXPECT_GT(enginePitch(18, 20, 1), enginePitch(18, 40, 1));   // the next gear brings it down
  // Speed and pedal are both bad at once here, and the pitch must still be a finite number.
  for (float bad : {NAN, INFINITY}) EXPECT_TRUE(std::isfinite(enginePitch(bad, 20, bad)));
  EXPECT_EQ(enginePitch(10, 0, 0), idle);  // a gear with no top
}

TEST(Sounds, ALoopResampledAtAPitchStepsThroughItAndWraps) {
  // A ramp 0, 100, 200, 300 on both sides.
  const std::vector<std::int16_t> loop = {0, 0, 100, 100, 200, 200, 300, 300};
  struct Case {
    float pitch;
    double from;
    std::vector<std::int16_t> left;
    double next;
  };
  // Positions count in frames and wrap at 4. At pitch 2 the five frames read 0, 2, 0, 2, 0 and
  // leave the position at 10 - 8 = 2. From 3 at pitch 0.5 they read 3, 3.5, 0, 0.5, 1; the 150 is
  // halfway between 300 and the first frame's 0, and the next position is 5.5 - 4 = 1.5.
  for (const Case& c : std::vector<Case>{
           {1, 0, {0, 100, 200, 300, 0}, 1},
           {2, 0, {0, 200, 0, 200, 0}, 2},
           {0.5f, 0, {0, 50, 100, 150, 200}, 2.5},
           {0.5f, 3, {300, 150, 0, 50, 100}, 1.5},  // between the last frame and the first
           {1, -4, {0, 100, 200, 300, 0}, 1},       // a position off the loop starts over
       }) {
    double pos = c.from;
    // No expected sample is -1, so one that was never written shows up.
    std::vector<std::int16_t> out(10, -1);
    // pos is read and then moved on, so passing it back in carries on where the last block ended.
    resampleLoop(loop.data(), 4, pos, c.pitch, out.data(), 5);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(out[static_cast<std::size_t>(2 * i)], c.left[static_cast<std::size_t>(i)])
          << "pitch " << c.pitch << " frame " << i;
      EXPECT_EQ(out[static_cast<std::size_t>(2 * i + 1)], out[static_cast<std::size_t>(2 * i)]);
    }
    EXPECT_DOUBLE_EQ(pos, c.next) << "pitch " << c.pitch;
  }
  double pos = 0;
  std::vector<std::int16_t> out(4, -1);
  // The output must be overwritten with zeros, not left at -1, even with no loop to read.
  resampleLoop(nullptr, 0, pos, 1, out.data(), 2);  // nothing to play: silence
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 0, 0}));
}

TEST(Quality, LevelsGrowFromNoShadowsToTheBestAndClamp) {
  EXPECT_EQ(qualitySettings(0).shadowMapSize, 0);
  EXPECT_EQ(qualitySettings(0).msaaSamples, 0);
  for (int q = 1; q <= 5; ++q) {
    SCOPED_TRACE(q);
    EXPECT_GT(qualitySettings(q).shadowMapSize, 0);
    EXPECT_GE(qualitySettings(q).shadowMapSize, qualitySettings(q - 1).shadowMapSize);
    EXPECT_GE(qualitySettings(q).msaaSamples, qualitySettings(q - 1).msaaSamples);
    // Draw distance must grow at each step, while the shadow, sampling and scale settings may stay
    // level between neighbours.
    EXPECT_GT(qualitySettings(q).drawDistance, qualitySettings(q - 1).drawDistance);
    EXPECT_GE(qualitySettings(q).renderScale, qualitySettings(q - 1).renderScale);
  }
  EXPECT_EQ(qualitySettings(-3).drawDistance, qualitySettings(0).drawDistance);
  EXPECT_EQ(qualitySettings(99).drawDistance, qualitySettings(5).drawDistance);
}

TEST(Quality, ASoftwareRasteriserStartsAtTheLevelThatKeepsItSmooth) {
  struct Case {
    const char* renderer;
    int level;
  };
  // The software renderers start one level below the others, and extra text around the name, as in
  // the llvmpipe string, must not change that.
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", 2}, Case{"softpipe", 2}, Case{"Google SwiftShader", 2},
                        Case{"AMD Radeon RX 6600 (radeonsi, navi23)", 3}, Case{"Mali-G78", 3}, Case{"", 3}}) {
    SCOPED_TRACE(c.renderer);
    EXPECT_EQ(defaultQuality(c.renderer), c.level);
  }
  // Every level draws mipmapped: the shimmer of ribbed surfaces is gone at the lowest too.
  for (int q = 0; q <= 5; ++q) EXPECT_TRUE(qualitySettings(q).mipmaps) << q;
}

}  // namespace
}  // namespace sc::client
