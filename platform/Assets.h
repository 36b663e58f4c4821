#pragma once
// Shared assets: textures, sprites, materials, sound clips. They outlive scene loads; a renderer's
// own material instance is a copy owned by the renderer.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Ref.h"

namespace sc {

class Asset : public Object {
 public:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// A texture made by the game's own code: a pattern with two colours.
class Texture : public Asset {
 public:
  enum class Pattern { Solid, Stripes, Checker, Bricks, Noise, Panels, Asphalt, Grass, Windows, Ribbons };
  Texture(std::string name, Pattern p = Pattern::Solid, Color a = {}, Color b = {0, 0, 0, 1}, float scale = 1)
      : Asset(std::move(name)), pattern(p), colorA(a), colorB(b), scale(scale) {}
  Pattern pattern;
  Color colorA, colorB;
  float scale;  // metres of surface one tile of the pattern covers (rounded to whole tiles a face)
};

// One shape of a picture sprite, in the image's own frame: x from its left edge and y from its
// top, as fractions of its width and height.
struct SpriteShape {
  enum class Kind { Rect, Circle, Poly, Line };
  Kind kind = Kind::Rect;
  // Rect: the top-left corner and the size; circle: the centre; poly: the corners of a convex
  // polygon, in order; line: its two ends.
  std::vector<Vec2> points;
  float size = 0;  // rect: corner radius, circle: radius, line: width; fractions of the height
  Color color;
};

// Image of a UI widget: a texture-free look (colour, rounded corners, an icon glyph), or a
// picture made of flat shapes.
class Sprite : public Asset {
 public:
  explicit Sprite(std::string name, Color c = {}, std::string icon = {})
      : Asset(std::move(name)), color(c), icon(std::move(icon)) {}
  Color color;
  std::string icon;                 // a short glyph name the UI draws ("pause", "music", "music_off", ...)
  bool glyph = false;               // the icon alone, filling the image, in its colour: no plate under it
  std::vector<SpriteShape> shapes;  // a picture, drawn in order over the image's colour
};

class Material : public Asset {
 public:
  explicit Material(std::string name) : Asset(std::move(name)) {}
  Color color;
  Ref<Texture> mainTexture;
  Color emission{0, 0, 0, 1};
  bool transparent = false;
  std::unique_ptr<Material> copy(const std::string& newName) const {
    auto m = std::make_unique<Material>(newName);
    m->color = color;
    m->mainTexture = mainTexture;
    m->emission = emission;
    m->transparent = transparent;
    return m;
  }
};

class AudioClip : public Asset {
 public:
  explicit AudioClip(std::string name, float length = 1, bool music = false)
      : Asset(std::move(name)), length(length), music(music) {}
  float length;  // seconds
  bool music;
};

class AnimationClip;

// A model read from a glTF 2.0 file (engine/ModelFile.h): named meshes, each a few primitives of
// one material. Positions and normals are in the frame of the object that draws the mesh, in the
// game's left-handed axes; triangles face out the way the renderer's primitives do.
struct ModelPrimitive {
  std::vector<Vec3> positions, normals;
  std::vector<std::uint32_t> indices;  // three per triangle
  Color color{1, 1, 1, 1};             // the material's base colour
  Color emission{0, 0, 0, 1};
  bool transparent = false;
  // >= 0: drawn with that material slot of the renderer instead of `color` (its paint).
  int slot = -1;
  Vec3 boundsMin{0}, boundsMax{0};
};
struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
  Vec3 boundsMin{0}, boundsMax{0};
};
class Model : public Asset {
 public:
  explicit Model(std::string name, std::string file = {}) : Asset(std::move(name)), file(std::move(file)) {}
  std::string file;  // as the asset file names it
  std::vector<ModelMesh> meshes;
  // The file could not be used (reported with the asset file): renderers draw their shape instead.
  bool broken = false;
  const ModelMesh* find(const std::string& mesh) const {
    for (const auto& m : meshes)
      if (m.name == mesh) return &m;
    return nullptr;
  }
};

// Name-to-asset table of the whole run.
class AssetStore {
 public:
  template <class T, class... A>
  T& add(const std::string& name, A&&... args) {
    auto p = std::make_unique<T>(name, std::forward<A>(args)...);
    T& r = *p;
    items_[name] = std::move(p);
    return r;
  }
  template <class T>
  Ref<T> get(const std::string& name) const {
    auto it = items_.find(name);
    if (it == items_.end()) return {};
    return Ref<T>(dynamic_cast<T*>(it->second.get()));
  }
  Asset* find(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
  }
  void adopt(std::unique_ptr<Asset> a) {
    std::string n = a->name();
    items_[n] = std::move(a);
  }
  const std::map<std::string, std::unique_ptr<Asset>>& all() const { return items_; }
  // Takes every asset of `other` (the same objects, so references to them stay good).
  void adoptAll(AssetStore&& other) {
    for (auto& [n, a] : other.items_) items_[n] = std::move(a);
    other.items_.clear();
  }

 private:
  std::map<std::string, std::unique_ptr<Asset>> items_;
};

}  // namespace sc
