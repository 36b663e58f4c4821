#pragma once
// What the scene pass and the shadow pass draw, made on the processor and kept in GPU buffers
// between frames, so that a frame writes only what moved.
//
//   Still things   A renderer that has stayed as it was for a few frames is made into world-space
//                  vertices once, in a cell of the city with its neighbours (cells of 32 m, and
//                  larger ones for large things). A frame draws the cells in view through one
//                  index list, in two calls (plain, textured); the list is written again only when
//                  the cells in a little wider a view change (a cell built again goes into its
//                  room in it).
//   Moving things  Vertices in the renderer's own space, each with its renderer's number in a
//                  group of them; a frame writes one matrix a renderer (a uniform block a group)
//                  and the vertex shader places them (only the matrices that changed are
//                  written). A group's triangles are made again into its room in the buffers
//                  only when one of them comes, goes, or changes how it is drawn.
//   See-through    Drawn far to near, so made up each frame (from kept vertices) as before, the
//   parts, trails  few there are; their renderers' other parts go into cells like the rest.
//
// How a thing is drawn depends on how far it is (the coarse or the fine copy of a round shape,
// its texture or the texture's average colour, left out when too small or too far): each keeps
// how far either side of its distance that holds, a cell the least of them, and they are looked
// at again only when the eye has gone that far. A renderer goes back to moving the frame anything
// it is drawn from changes: its place or its object's activity (the scene logs those, so only what
// changed is looked at), its materials' contents (an eighth of them compared a frame), or which
// materials, shape or model it draws (noted when set through the renderer; its own fields are
// compared every 64th frame). One that goes back to moving again and again waits longer each
// time before it goes into a cell again.
//
// Sections of the source: what is kept, tracking (what changed), paint (what a renderer looks
// like), cells, moving things, see-through things, the frame.
#include "client/Gl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "client/MeshLibrary.h"
#include "client/PatternTextures.h"
#include "client/Quality.h"
#include "client/SceneIndex.h"

namespace sc::client {

// One vertex as the scene's programs read it. World space for still and see-through things; the
// renderer's own space for moving ones, with the renderer's number in `bone`.
struct GpuVertex {
  float pos[3];
  float normal[3];
  float layer;  // of the pattern array; 0 is white
  float uv[2];
  float bone;
  std::uint8_t color[4];
  std::uint8_t emission[4];  // rgb emission, a: the mesh's accent
};

// What decides how a frame draws the scene.
struct GeometryView {
  Vec3 eye{0};
  std::array<Vec4, 6> frustum{};
  float pixelsPerRadian = 1;  // projected size of one unit at one metre, in pixels
  QualitySettings quality{};
  float shadowRadius = 0;  // 0: no shadow map
  Mat4 shadowView{1};      // the light's view of the shadow box
  float shadowDepth = 0;
};

class SceneGeometry {
 public:
  SceneGeometry(MeshLibrary& meshes, PatternTextures& textures);
  ~SceneGeometry();
  SceneGeometry(const SceneGeometry&) = delete;
  SceneGeometry& operator=(const SceneGeometry&) = delete;

  // Brings everything up to date for a frame of `scene` seen as `view`, and the GPU buffers with it.
  void update(const SceneIndex& index, Scene& scene, const GeometryView& view);
  // Forgets everything (another scene, a lost context): made again from the next update.
  void clear();
  // A see-through copy of another scene's object and everything below it, drawn with this
  // scene (the ghost of a best run: its vehicle in its own engine). Casts no shadow. Null: none.
  void setGhost(const GameObject* root, float opacity) {
    ghost_ = root;
    ghostOpacity_ = opacity;
  }
  // Drops what the meshes and patterns kept for models and textures that are gone.
  void forgetGone();

  // ---- what a frame draws ----
  struct Draw {
    GLuint vao = 0;
    std::size_t first = 0, count = 0;  // indices
  };
  // Still things in view: plain, then textured.
  Draw stillPlain() const { return {stillVao_, 0, stillPlainCount_}; }
  Draw stillTextured() const { return {stillVao_, stillPlainCount_, stillTexturedCount_}; }
  // Moving things, in groups of at most shaders::kBonesPerGroup renderers: each group's plain,
  // textured and shadow triangles, and where its matrices are in the bone buffer (a uniform
  // block's worth).
  struct MovingGroup {
    Draw plain, textured, shadow;
    std::size_t bonesOffset = 0, bonesSize = 0;
  };
  const std::vector<MovingGroup>& movingGroups() const { return groups_; }
  std::size_t movingCount() const { return movingPlainCount_ + movingTexturedCount_; }  // scene indices
  GLuint bones() const { return bonesUbo_; }
  // Into the shadow map: still casters in the light's box (and every moving one, by group).
  Draw stillShadow() const { return {stillShadowVao_, 0, stillShadowCount_}; }
  // See-through things far to near and the trails, streamed each frame into one buffer pair.
  struct Segment {
    bool textured, transparent, trail;
    std::size_t first, count;
  };
  GLuint streamVao() const { return streamVao_; }
  const std::vector<Segment>& segments() const { return segments_; }

  // Something drawn differs from the last update's frame (what the shadow map holds, for
  // shadowChanged). The first update always has.
  bool changed() const { return changed_; }
  bool shadowChanged() const { return shadowChanged_; }

  struct Stats {
    int instances = 0;      // renderers drawn in the scene pass
    int culled = 0;         // left out: outside the view, too far or too small
    int shadowCasters = 0;  // renderers drawn into the shadow map
    int still = 0;          // of the renderers, kept in cells
    long vertices = 0;      // kept and streamed
    int cellsBuilt = 0;     // cells made again this update
    int listsWritten = 0;   // index lists written this update
    int movingWritten = 0;  // groups of moving things written again this update (or all laid out again)
  };
  const Stats& stats() const { return stats_; }

  // ---- scenery in the way (as of the last update) ----
  struct Obstacle {
    const MeshRenderer* renderer;  // to name it by; never followed by the caller
    Vec3 lo, hi;                   // its world box
  };
  // The world box of everything drawn on or below `root`; false when nothing is.
  bool boundsBelow(const Transform& root, Vec3& lo, Vec3& hi) const;
  // Things keeping still (in cells, or faded now) that cast a shadow and are not moved by the
  // physics, none on or below `exclude` and none with a bounding sphere over `maxRadius`, whose
  // sphere comes within `reach` of the segment a..b.
  void stillNear(const Vec3& a, const Vec3& b, float reach, float maxRadius, const Transform* exclude,
                 std::vector<Obstacle>& out) const;
  // These renderers (by address) are drawn whole with the see-through things, at their opacity
  // (under 1); every other one as it is. Takes effect from the next update.
  void setFades(const std::unordered_map<std::uintptr_t, float>& fades);

 private:
  struct Tracked;
  struct Cell;
  struct Choice;
  struct Geometry;
  struct MaterialSeen;

  // tracking
  void remap(const SceneIndex& index, Scene& scene);
  void look(const SceneIndex& index, Scene& scene, bool all);
  void visit(const SceneIndex& index, std::size_t node, bool whole);
  void repaint(Tracked& t);
  void noteChange(Tracked& t);
  void checkMaterials();
  // paint
  std::uint64_t paintKey(Tracked& t);
  std::uint64_t paintVersions(const Tracked& t);
  bool choose(const Tracked& t, const GeometryView& view, Choice& out, float& safe);
  bool chosen(const Tracked& t, const GeometryView& view, float& safe) const;
  void rechoose(Tracked& t, const GeometryView& view, Choice& out, float& safe);
  void makeGeometry(const Tracked& t, const Mat4& world, const Choice& c, bool local, Geometry& out,
                    const GeometryView& view);
  void makeShadow(const Tracked& t, const Mat4& world, bool local, Geometry& out);
  // cells
  void settle(Tracked& t);
  void unsettle(Tracked& t);
  void updateCells(const GeometryView& view);
  void buildCell(Cell& c);
  void buildCellShadow(Cell& c);
  void relayStill(bool shadow);
  void writeStillLists(const GeometryView& view);
  // moving things
  struct GroupScratch;
  void resetSlots();
  void releaseSlot(Tracked& t);
  void takeSlot(Tracked& t);
  void writeBone(const Tracked& t);
  void updateMoving(const GeometryView& view);
  void buildGroup(std::size_t g, GroupScratch& out) const;
  void writeMoving();
  // see-through things, trails
  void addStream(const Tracked& t, const Mat4& world, const GeometryView& view);
  void writeStream(const SceneIndex& index);
  void addGhost(const Transform& t, const Mat4& world, const GeometryView& view);

  MeshLibrary& meshes_;
  PatternTextures& textures_;
  Stats stats_;
  long frame_ = 0;
  bool changed_ = true, shadowChanged_ = true;
  unsigned long version_ = 0;  // of the index the tracking follows
  const Scene* scene_ = nullptr;
  std::uint64_t poseClock_ = 0;  // the scene's pose clock when last walked
  float lastPixelsPerRadian_ = 0;
  unsigned viewEpoch_ = 1;  // counts changes of what choices depend on (the view's scale, the quality)
  QualitySettings lastQuality_{};

  // Per index node: its world matrix as of the last look, whether that is known, the update it last
  // moved in and where its subtree ends; and each node by its transform.
  std::vector<Mat4> worlds_;
  std::vector<char> known_;
  std::vector<long> movedAt_;
  std::vector<Mat4> locals_;  // each node's own matrix, as of its pose stamp
  std::vector<std::uint64_t> localStamps_;
  std::vector<int> nodeEnd_;
  // Each node by its transform: open addressing in a power of two of slots (looked up for every
  // pose written, every frame).
  struct NodeTable {
    std::vector<std::pair<const Transform*, int>> slots;
    std::size_t mask = 0;
    void reset(std::size_t n);
    void put(const Transform* t, int node);  // the first node given for a transform stays
    int find(const Transform* t) const;      // -1: none
  };
  NodeTable nodeOf_;
  std::vector<int> touched_;
  std::vector<std::unique_ptr<Tracked>> tracked_;  // every renderer of the index, in its order
  std::vector<int> nodeTracked_;                   // per node: its first renderer in tracked_
  std::unordered_map<const Material*, std::unique_ptr<MaterialSeen>> materials_;
  std::vector<MaterialSeen*> materialList_;  // the same, in the order they were first seen
  bool repaint_ = true;                      // materials or textures changed: every renderer's paint is compared

  std::vector<Cell> cells_;
  std::unordered_map<std::uint64_t, int> cellAt_;  // cell key -> cells_ index
  std::vector<Tracked*> moving_;                   // drawn and in no cell
  std::vector<Tracked*> stillSeeThrough_;          // in a cell, with see-through parts
  std::vector<Tracked*> faded_;                    // drawn see-through whole now
  void localBounds(const Tracked& t, Vec3& lo, Vec3& hi) const;
  void worldBounds(const Tracked& t, Vec3& lo, Vec3& hi) const;

  // GPU buffers. Still things: vertices in slots of one buffer, a cell a slot.
  GLuint stillVbo_ = 0, stillIbo_ = 0, stillVao_ = 0;
  GLuint stillShadowVbo_ = 0, stillShadowIbo_ = 0, stillShadowVao_ = 0;
  std::size_t stillCapacity_ = 0, stillUsed_ = 0, stillShadowCapacity_ = 0, stillShadowUsed_ = 0;
  std::size_t stillPlainCount_ = 0, stillTexturedCount_ = 0, stillShadowCount_ = 0;
  // Which cells (at which of their builds) the lists were written from; stale: write them again.
  std::vector<char> listed_, shadowListed_;
  std::vector<std::uint32_t> listedBuild_, shadowListedBuild_;
  bool stillStale_ = true, shadowStale_ = true;
  int shadowCasters_ = 0;  // in the shadow list
  std::vector<std::pair<float, int>> byDistance_;
  std::vector<std::uint32_t> listScratch_;  // the still list as written (patched in place)
  std::vector<std::uint32_t> shadowScratchList_;
  // Each listed cell's room in the still list, in indices: its plain and its textured part.
  struct Span {
    std::size_t plainFirst = 0, plainCap = 0, texturedFirst = 0, texturedCap = 0;
  };
  std::vector<Span> spans_;
  std::vector<std::size_t> patches_;
  std::vector<GpuVertex> vertexScratch_;
  std::vector<Vec4> shadowScratch_;
  bool relayout_ = false, shadowRelayout_ = false;  // a cell outgrew the buffer: lay them all out again
  // Moving things: a number each (slots_, a group of them a uniform block's worth), a group's
  // triangles in a room of its own in the buffers, made again when one of them changes; the matrices
  // of those that moved, every frame.
  GLuint movingVbo_ = 0, movingIbo_ = 0, movingVao_ = 0;
  GLuint movingShadowVbo_ = 0, movingShadowIbo_ = 0, movingShadowVao_ = 0;
  GLuint bonesUbo_ = 0;
  std::size_t bonesCapacity_ = 0, groupBytes_ = 0;  // bytes
  std::vector<MovingGroup> groups_;
  std::vector<Tracked*> slots_;  // by number; null: free
  std::vector<int> freeSlots_;   // a heap, lowest first
  std::vector<char> groupDirty_;
  struct Room {
    std::size_t vFirst = 0, vCap = 0, iFirst = 0, iCap = 0;    // vertices, indices (plain, textured)
    std::size_t sFirst = 0, sCap = 0, siFirst = 0, siCap = 0;  // the shadow's
  };
  std::vector<Room> rooms_;
  struct GroupScratch {
    std::vector<GpuVertex> vertices;
    std::vector<std::uint32_t> plain, textured, shadowIndices;
    std::vector<Vec4> shadow;
  };
  std::vector<GroupScratch> scratch_;  // each group as last written
  std::vector<std::uint32_t> indexScratch_;
  bool movingRelayout_ = true;
  std::size_t movingPlainCount_ = 0, movingTexturedCount_ = 0, movingShadowCount_ = 0, movingKept_ = 0;
  std::vector<float> bones_;
  std::size_t bonesLo_ = 0, bonesHi_ = 0;  // the rows of bones_ written since the last upload, in floats
  // See-through things and trails.
  GLuint streamVbo_ = 0, streamIbo_ = 0, streamVao_ = 0;
  struct StreamItem;
  std::vector<StreamItem> streamItems_;
  std::vector<GpuVertex> streamVertices_;
  std::vector<std::uint32_t> streamIndices_;
  std::vector<Segment> segments_;
  std::uint64_t streamHash_ = 0;
  const GameObject* ghost_ = nullptr;
  float ghostOpacity_ = 1;
};

}  // namespace sc::client
