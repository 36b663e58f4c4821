// The engine's own components as scene files write them: one table entry per class, one
// property per authored member, named as in the C++ class. Each property reads its value from a
// file (checked) and also gives the component's value back as a file would write it, so copying
// a component (Scene::instantiate) is reading back what the table gives: one description for
// reading, checking and copying.
#include <array>
#include <deque>
#include <map>
#include <utility>

#include "engine/SceneFileInternal.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/ComponentTypes.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace sc::scenefile {

// The JSON value of a property (scenefile::Value is the compiled one).
using JsonValue = json::Value;

namespace {

using Reader = std::function<bool(const JsonValue&, std::string&)>;

template <class T>
using Read = bool (*)(const JsonValue&, T&, std::string&);

// Values as a file writes them.
JsonValue toJson(bool v) { return v; }
JsonValue toJson(int v) { return v; }
JsonValue toJson(float v) { return v; }
JsonValue toJson(const std::string& v) { return v; }
JsonValue toJson(Vec2 v) { return json::Value::array({v.x, v.y}); }
JsonValue toJson(Vec3 v) { return json::Value::array({v.x, v.y, v.z}); }
JsonValue toJson(const Color& c) { return json::Value::array({c.r, c.g, c.b, c.a}); }
JsonValue toJson(KeyCode k) { return std::string(keyName(k)); }
// A missing asset is written as null, which readAsset takes back as an empty Ref, so "no asset"
// survives a round trip.
JsonValue toJson(const Asset* a) { return a ? JsonValue(a->name()) : JsonValue(nullptr); }
// Lets a getter build its JSON itself, as the MeshCollider ones do for "vertices" and "indices",
// and still go through prop.
JsonValue toJson(const JsonValue& v) { return v; }

// A property read with `read` and applied with `set(component, value)`; `get(component)` gives
// the value back.
template <class C, class T, class R, class S, class G>
BuiltinProp prop(const char* name, R read, S set, G get) {
  // Reading is split in two. This first function checks the value and, on success, leaves in `out`
  // a closure holding its own copy of the result; no component is touched until that closure is
  // run. A refused value therefore changes nothing, and the JSON need not outlive the call. The
  // static_cast is unchecked, so a property must be applied to a component of class C or one
  // derived from it.
  return {name,
          [read, set](const JsonValue& v, const AssetStore&, Apply& out, std::string& err) {
            // Value-initialized so that readers which append, such as those for "vertices" and
            // "indices", start from an empty list.
            T val{};
            // Leaves `out` unset on failure, so a caller must check the result before running it.
            if (!read(v, val, err)) return false;
            out = [set, val](Component& c) { set(static_cast<C&>(c), val); };
            return true;
          },
          [get](const Component& c) { return JsonValue(toJson(get(static_cast<const C&>(c)))); }};
}

// For a plain data member that needs no setter. Callers name C and T explicitly because the
// pointer may belong to a base class: &Collider::isTrigger is a bool Collider::*, which converts
// to a bool BoxCollider::* once C is given, while deduction would settle on Collider.
template <class C, class T>
BuiltinProp member(const char* name, T C::*m, bool (*read)(const JsonValue&, T&, std::string&)) {
  // The getter spells out its reference return type; a plain lambda would copy the member on each
  // read.
  return prop<C, T>(
      name, read, [m](C& c, const T& v) { c.*m = v; }, [m](const C& c) -> const T& { return c.*m; });
}

// Range-checked readers have the signature member expects. On false, `out` may already hold the
// refused number, which prop throws away. Here 0 passes and -0.5 is refused.
bool nonNegative(const JsonValue& v, float& out, std::string& err) {
  if (!json::readFloat(v, out, err)) return false;
  if (out < 0) {
    err = "expected a number of 0 or more, got " + v.dump();
    return false;
  }
  return true;
}

// Unlike nonNegative this refuses 0 too, so a RigidBody with a "mass" of 0 is an error and not a
// massless body.
bool positive(const JsonValue& v, float& out, std::string& err) {
  if (!json::readFloat(v, out, err)) return false;
  if (out <= 0) {
    err = "expected a number above 0, got " + v.dump();
    return false;
  }
  return true;
}

// Both ends are allowed: 0 and 1 pass, 1.01 is refused.
bool unit(const JsonValue& v, float& out, std::string& err) {
  if (!json::readFloat(v, out, err)) return false;
  if (out < 0 || out > 1) {
    err = "expected a number from 0 to 1, got " + v.dump();
    return false;
  }
  return true;
}

// Checked per axis, so [1, 0, 1] is accepted as a flat box while [1, -1, 1] is refused.
bool sizes(const JsonValue& v, Vec3& out, std::string& err) {
  if (!json::readVec3(v, out, err)) return false;
  if (out.x < 0 || out.y < 0 || out.z < 0) {
    err = "sizes must not be negative, got " + v.dump();
    return false;
  }
  return true;
}

using json::readName;

// The reverse of enumReader, by linear search. A value outside the table is written as the first
// entry's name, so for kAxes a direction of 7 would read back as "x". The table must have at least
// one entry.
template <class E, std::size_t N>
std::string enumName(const std::array<std::pair<const char*, E>, N>& table, E value) {
  for (auto& [n, e] : table)
    if (e == value) return n;
  return table[0].first;
}

// Turns a name table into a reader. The names are collected in table order, so the index readName
// finds also picks the matching value: "center" in kAligns gives i = 1 and so Text::Align::Center.
template <class E, std::size_t N>
auto enumReader(const std::array<std::pair<const char*, E>, N>& table) {
  std::vector<std::string> names;
  for (auto& [n, e] : table) names.emplace_back(n);
  // Captures the table and names by value, since this closure outlives the call and ends up stored
  // in the property.
  return [table, names](const JsonValue& v, E& out, std::string& err) {
    int i = 0;
    if (!readName(v, names, i, err)) return false;
    out = table[static_cast<std::size_t>(i)].second;
    return true;
  };
}

// An asset of class A by name, or null for none.
template <class A>
bool readAsset(const JsonValue& v, const AssetStore& store, Ref<A>& out, std::string& err) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!v.is_string()) {
    err = "expected an asset name or null, got " + json::describe(v);
    return false;
  }
  std::string n = v.get<std::string>();
  // The lookup is by name alone, whatever the class; the class is checked further down. That keeps
  // "no such asset" and "an asset of the wrong kind" as two separate errors.
  Asset* a = store.find(n);
  if (!a) {
    std::vector<std::string> names;
    // Suggests only assets that could be used here: a misspelt material name is compared with the
    // names of materials, not of sprites or clips.
    for (auto& [k, x] : store.all())
      if (dynamic_cast<A*>(x.get())) names.push_back(k);
    err = "unknown asset '" + n + "'" + json::suggest(n, names);
    return false;
  }
  auto* t = dynamic_cast<A*>(a);
  if (!t) {
    std::string cls = typeName<A>();
    // Picks the article from the first letter of the class name, so a name starting with A gives
    // "is not an ..." and one starting with M gives "is not a ...".
    err = "asset '" + n + "' is not " + (std::string("AEIOU").find(cls[0]) != std::string::npos ? "an " : "a ") + cls;
    return false;
  }
  out = Ref<A>(t);
  return true;
}

// The counterpart of prop for asset references. It is separate because its reader needs the
// AssetStore, which prop ignores. The getter writes the asset's name, so copying looks the asset
// up again: an asset the store can't find under that name makes the property fail to copy.
template <class C, class A, class S, class G>
BuiltinProp assetProp(const char* name, S set, G get) {
  return {
      name,
      [set](const JsonValue& v, const AssetStore& store, Apply& out, std::string& err) {
        Ref<A> a;
        if (!readAsset(v, store, a, err)) return false;
        // Holds a Ref, not the name, so applying needs no second lookup and can't fail on a
        // missing asset.
        out = [set, a](Component& c) { set(static_cast<C&>(c), a); };
        return true;
      },
      [get](const Component& c) { return toJson(static_cast<const Asset*>(get(static_cast<const C&>(c)).tryGet())); }};
}

// Works on anything that can be iterated and yields Refs, which covers both the std::vector in
// MeshRenderer and the List in LegacyAnimation. Empty Refs become null and keep their place.
template <class L>
JsonValue assetNames(const L& list) {
  JsonValue out = json::Value::array();
  for (auto& a : list) out.push_back(toJson(static_cast<const Asset*>(a.tryGet())));
  return out;
}

// A whole list is one property: one bad entry refuses all of it, and applying replaces the
// previous list instead of adding to it. Null entries are kept as empty Refs, so the positions of
// the others don't shift.
template <class C, class A, class S, class G>
BuiltinProp assetListProp(const char* name, S set, G get) {
  return {name,
          [set](const JsonValue& v, const AssetStore& store, Apply& out, std::string& err) {
            if (!v.is_array()) {
              err = "expected a list of asset names, got " + json::describe(v);
              return false;
            }
            std::vector<Ref<A>> list;
            for (std::size_t i = 0; i < v.size(); ++i) {
              Ref<A> a;
              if (!readAsset(v[i], store, a, err)) {
                // Puts the position, counted from 0, before the reason: a bad second name gives
                // "entry 1: unknown asset ...".
                err = "entry " + std::to_string(i) + ": " + err;
                return false;
              }
              list.push_back(a);
            }
            out = [set, list](Component& c) { set(static_cast<C&>(c), list); };
            return true;
          },
          [get](const Component& c) { return assetNames(get(static_cast<const C&>(c))); }};
}

// Takes the concrete collider as C, so the closures cast to that class although both members are
// declared in Collider.
template <class C>
void addColliderProps(std::vector<BuiltinProp>& p) {
  p.push_back(member<C, bool>("isTrigger", &Collider::isTrigger, json::readBool));
  p.push_back(member<C, Vec3>("center", &Collider::center, json::readVec3));
}

// Layout and look shared by the UI components, also put in front of a package's widget by
// addBuiltin. The closures cast to Widget, so these properties may go only to types whose create
// makes a class derived from it.
void addWidgetProps(std::vector<BuiltinProp>& p) {
  // "anchor" sets both corners; read back it is the first, and the two after it set each one.
  p.push_back(prop<Widget, Vec2>(
      "anchor", json::readVec2,
      [](Widget& w, Vec2 v) {
        w.rect.anchorMin = v;
        w.rect.anchorMax = v;
      },
      [](const Widget& w) { return w.rect.anchorMin; }));
  // Must come after "anchor" in the list. With corners (0, 0) and (1, 1), a copy first gets (0, 0)
  // for both from "anchor", then "anchorMin" and "anchorMax" set each one right. Were "anchor"
  // last, it would collapse the copied rect onto its first corner.
  p.push_back(prop<Widget, Vec2>(
      "anchorMin", json::readVec2, [](Widget& w, Vec2 v) { w.rect.anchorMin = v; },
      [](const Widget& w) { return w.rect.anchorMin; }));
  p.push_back(prop<Widget, Vec2>(
      "anchorMax", json::readVec2, [](Widget& w, Vec2 v) { w.rect.anchorMax = v; },
      [](const Widget& w) { return w.rect.anchorMax; }));
  p.push_back(prop<Widget, Vec2>(
      "pivot", json::readVec2, [](Widget& w, Vec2 v) { w.rect.pivot = v; },
      [](const Widget& w) { return w.rect.pivot; }));
  p.push_back(prop<Widget, Vec2>(
      "position", json::readVec2, [](Widget& w, Vec2 v) { w.rect.position = v; },
      [](const Widget& w) { return w.rect.position; }));
  p.push_back(prop<Widget, Vec2>(
      "size", json::readVec2, [](Widget& w, Vec2 v) { w.rect.size = v; }, [](const Widget& w) { return w.rect.size; }));
  p.push_back(member<Widget, Color>("color", &Widget::color, json::readColor));
  p.push_back(member<Widget, bool>("raycastTarget", &Widget::raycastTarget, json::readBool));
}

// Starts an entry with its name and factory; the caller adds properties and, where needed,
// validate, event and bindings. The name must equal what the component's typeName() returns, as
// copyBuiltin finds the entry by it.
template <class C>
BuiltinType make(const char* name) {
  BuiltinType t;
  t.name = name;
  t.create = [] { return std::unique_ptr<Component>(new C()); };
  return t;
}

// The number is the value stored in CapsuleCollider::direction, so "y" is kept as 1 and written
// back as "y".
constexpr std::array<std::pair<const char*, int>, 3> kAxes = {{{"x", 0}, {"y", 1}, {"z", 2}}};
constexpr std::array<std::pair<const char*, Text::Align>, 3> kAligns = {
    {{"left", Text::Align::Left}, {"center", Text::Align::Center}, {"right", Text::Align::Right}}};
constexpr std::array<std::pair<const char*, Image::Fill>, 4> kFills = {{{"none", Image::Fill::None},
                                                                        {"horizontal", Image::Fill::Horizontal},
                                                                        {"vertical", Image::Fill::Vertical},
                                                                        {"radial", Image::Fill::Radial}}};

// Builds the table, one block per class. The order of properties within a block matters, because
// copyBuiltin applies them in that order and later ones may overwrite or depend on earlier ones.
std::vector<BuiltinType> makeTable() {
  std::vector<BuiltinType> out;

  {
    auto t = make<MeshRenderer>("MeshRenderer");
    // T is int because readName yields an index, which the setter casts to MeshShape. The names
    // from meshShapeNames() must therefore stand in the order of the enum's values. The getter
    // returns the name instead of the number.
    t.props.push_back(prop<MeshRenderer, int>(
        "shape", [](const JsonValue& v, int& i, std::string& err) { return readName(v, meshShapeNames(), i, err); },
        [](MeshRenderer& r, int s) { r.shape = static_cast<MeshShape>(s); },
        [](const MeshRenderer& r) { return std::string(meshShapeName(r.shape)); }));
    // Shorthand for a list of exactly one: setting it drops further materials, and null leaves one
    // empty entry, not an empty list. It reads back as the first entry, or null when there is
    // none.
    t.props.push_back(assetProp<MeshRenderer, Material>(
        "material", [](MeshRenderer& r, const Ref<Material>& m) { r.sharedMaterials().assign(1, m); },
        [](const MeshRenderer& r) { return r.sharedMaterials().empty() ? Ref<Material>() : r.sharedMaterials()[0]; }));
    // Comes after "material" so that a copy ends with the full list. For [a, b], "material" first
    // leaves [a], then this restores [a, b]; an empty list likewise ends empty again.
    t.props.push_back(assetListProp<MeshRenderer, Material>(
        "materials", [](MeshRenderer& r, const std::vector<Ref<Material>>& l) { r.sharedMaterials() = l; },
        [](const MeshRenderer& r) -> const std::vector<Ref<Material>>& { return r.sharedMaterials(); }));
    t.props.push_back(member<MeshRenderer, bool>("castShadows", &MeshRenderer::castShadows, json::readBool));
    t.props.push_back(assetProp<MeshRenderer, Model>(
        "model", [](MeshRenderer& r, const Ref<Model>& m) { r.model = m; },
        [](const MeshRenderer& r) { return r.model; }));
    t.props.push_back(member<MeshRenderer, std::string>("mesh", &MeshRenderer::mesh, json::readString));
    // Checks what no single reader can see, that "model" and "mesh" fit together, so both must
    // have been applied before it runs. It returns the property to blame and the message; two
    // empty strings mean the component is fine. Having neither model nor mesh is fine.
    t.validate = [](Component& c) -> std::pair<std::string, std::string> {
      auto& r = static_cast<MeshRenderer&>(c);
      const Model* m = r.model.tryGet();
      if (!m && !r.mesh.empty()) return {"mesh", "names a mesh but no usable \"model\" to take it from"};
      if (m && r.mesh.empty()) return {"model", "needs \"mesh\": which of model '" + m->name() + "''s meshes to draw"};
      // A model whose file is bad is reported with the asset file; its renderers draw their shape.
      if (!m || m->broken || m->find(r.mesh)) return {};
      std::vector<std::string> names;
      for (const auto& mesh : m->meshes) names.push_back(mesh.name);
      return {"mesh", "model '" + m->name() + "' (" + m->file + ") has no mesh '" + r.mesh + "'" +
                          json::suggest(r.mesh, names)};
    };
    out.push_back(std::move(t));
  }
  {
    auto t = make<BoxCollider>("BoxCollider");
    addColliderProps<BoxCollider>(t.props);
    t.props.push_back(member<BoxCollider, Vec3>("size", &BoxCollider::size, sizes));
    out.push_back(std::move(t));
  }
  {
    auto t = make<SphereCollider>("SphereCollider");
    addColliderProps<SphereCollider>(t.props);
    t.props.push_back(member<SphereCollider, float>("radius", &SphereCollider::radius, nonNegative));
    out.push_back(std::move(t));
  }
  {
    auto t = make<CapsuleCollider>("CapsuleCollider");
    addColliderProps<CapsuleCollider>(t.props);
    t.props.push_back(member<CapsuleCollider, float>("radius", &CapsuleCollider::radius, nonNegative));
    t.props.push_back(member<CapsuleCollider, float>("height", &CapsuleCollider::height, nonNegative));
    t.props.push_back(prop<CapsuleCollider, int>(
        "direction", enumReader(kAxes), [](CapsuleCollider& c, int d) { c.direction = d; },
        [](const CapsuleCollider& c) { return enumName(kAxes, c.direction); }));
    out.push_back(std::move(t));
  }
  {
    auto t = make<MeshCollider>("MeshCollider");
    addColliderProps<MeshCollider>(t.props);
    // Has its own reader and getter since T is a list. The getter builds the JSON array itself
    // because there is no toJson overload for a list of Vec3.
    t.props.push_back(prop<MeshCollider, std::vector<Vec3>>(
        "vertices",
        [](const JsonValue& v, std::vector<Vec3>& out, std::string& err) {
          if (!v.is_array()) {
            err = "expected a list of [x, y, z], got " + json::describe(v);
            return false;
          }
          for (std::size_t i = 0; i < v.size(); ++i) {
            Vec3 p;
            if (!json::readVec3(v[i], p, err)) {
              err = "entry " + std::to_string(i) + ": " + err;
              return false;
            }
            out.push_back(p);
          }
          return true;
        },
        [](MeshCollider& c, const std::vector<Vec3>& v) { c.vertices = v; },
        [](const MeshCollider& c) {
          JsonValue out = json::Value::array();
          for (Vec3 p : c.vertices) out.push_back(toJson(p));
          return out;
        }));
    t.props.push_back(prop<MeshCollider, std::vector<int>>(
        "indices",
        [](const JsonValue& v, std::vector<int>& out, std::string& err) {
          if (!v.is_array()) {
            err = "expected a list of vertex indices, got " + json::describe(v);
            return false;
          }
          for (std::size_t i = 0; i < v.size(); ++i) {
            int k = 0;
            if (!json::readInt(v[i], k, err) || k < 0) {
              // An empty err means readInt succeeded and the number was negative; otherwise
              // readInt's own reason is kept. This relies on err being empty when the reader is
              // entered.
              err = "entry " + std::to_string(i) + ": " + (err.empty() ? "indices must not be negative" : err);
              return false;
            }
            out.push_back(k);
          }
          return true;
        },
        [](MeshCollider& c, const std::vector<int>& v) { c.indices = v; },
        [](const MeshCollider& c) { return JsonValue(c.indices); }));
    // Triangles are checked here and not in the reader of "indices", which can't see how many
    // vertices there are. An empty index list passes, since 0 is a multiple of 3; 7 indices are
    // refused.
    t.validate = [](Component& c) -> std::pair<std::string, std::string> {
      auto& m = static_cast<MeshCollider&>(c);
      if (m.indices.size() % 3 != 0)
        return {"indices", "needs three indices per triangle, has " + std::to_string(m.indices.size())};
      // Indices count from 0, so with 4 vertices the highest allowed is 3 and an index of 4 is
      // reported. The cast can't hide a negative number: it would turn into a huge one and be
      // refused as well.
      for (int i : m.indices)
        if (static_cast<std::size_t>(i) >= m.vertices.size())
          return {"indices",
                  "index " + std::to_string(i) + " is past the " + std::to_string(m.vertices.size()) + " vertices"};
      return {};
    };
    out.push_back(std::move(t));
  }
  {
    auto t = make<RigidBody>("RigidBody");
    t.props.push_back(member<RigidBody, float>("mass", &RigidBody::mass, positive));
    t.props.push_back(member<RigidBody, float>("drag", &RigidBody::drag, nonNegative));
    t.props.push_back(member<RigidBody, float>("angularDrag", &RigidBody::angularDrag, nonNegative));
    t.props.push_back(member<RigidBody, bool>("useGravity", &RigidBody::useGravity, json::readBool));
    // Goes through setKinematic and isKinematic() instead of a member pointer, as this state is
    // reached by methods and not by a public field of that name.
    t.props.push_back(prop<RigidBody, bool>(
        "isKinematic", json::readBool, [](RigidBody& b, bool k) { b.setKinematic(k); },
        [](const RigidBody& b) { return b.isKinematic(); }));
    t.props.push_back(member<RigidBody, Vec3>("centerOfMass", &RigidBody::centerOfMass, json::readVec3));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Camera>("Camera");
    t.props.push_back(prop<Camera, float>(
        "fieldOfView",
        [](const JsonValue& v, float& f, std::string& err) {
          if (!json::readFloat(v, f, err)) return false;
          // Both ends are excluded: 0 would give a view of no width, and at 180 the tangent of the
          // half angle, used by the usual perspective projection, has no finite value.
          if (f <= 0 || f >= 180) {
            err = "expected degrees between 0 and 180, got " + v.dump();
            return false;
          }
          return true;
        },
        [](Camera& c, float f) { c.fieldOfView = f; }, [](const Camera& c) { return c.fieldOfView; }));
    t.props.push_back(member<Camera, float>("nearClip", &Camera::nearClip, positive));
    t.props.push_back(member<Camera, float>("farClip", &Camera::farClip, positive));
    t.props.push_back(member<Camera, Color>("background", &Camera::background, json::readColor));
    t.props.push_back(member<Camera, int>("depth", &Camera::depth, json::readInt));
    // The readers made sure each distance is above 0; this compares the two, so it needs both
    // applied. Equal distances are refused too, as they leave no depth to draw.
    t.validate = [](Component& c) -> std::pair<std::string, std::string> {
      auto& cam = static_cast<Camera&>(c);
      if (cam.farClip <= cam.nearClip) return {"farClip", "must be beyond nearClip"};
      return {};
    };
    out.push_back(std::move(t));
  }
  {
    auto t = make<Light>("Light");
    t.props.push_back(member<Light, Color>("color", &Light::color, json::readColor));
    t.props.push_back(member<Light, float>("intensity", &Light::intensity, nonNegative));
    t.props.push_back(member<Light, Color>("ambient", &Light::ambient, json::readColor));
    t.props.push_back(member<Light, float>("fogDensity", &Light::fogDensity, nonNegative));
    t.props.push_back(member<Light, Color>("fog", &Light::fog, json::readColor));
    out.push_back(std::move(t));
  }
  {
    auto t = make<AudioSource>("AudioSource");
    t.props.push_back(assetProp<AudioSource, AudioClip>(
        "clip", [](AudioSource& s, const Ref<AudioClip>& c) { s.clip = c; },
        [](const AudioSource& s) { return s.clip; }));
    t.props.push_back(member<AudioSource, float>("volume", &AudioSource::volume, unit));
    t.props.push_back(member<AudioSource, bool>("loop", &AudioSource::loop, json::readBool));
    t.props.push_back(member<AudioSource, bool>("playOnAwake", &AudioSource::playOnAwake, json::readBool));
    t.props.push_back(member<AudioSource, bool>("spatial", &AudioSource::spatial, json::readBool));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Animator>("Animator");
    // Written out as a bare entry because it maps names to assets, which neither assetProp nor
    // assetListProp covers. Like them it reads everything first and replaces the whole map when
    // applied, so one unknown clip refuses all the states.
    t.props.push_back({"states",
                       [](const JsonValue& v, const AssetStore& store, Apply& out, std::string& err) {
                         if (!v.is_object()) {
                           err = "expected an object of state name to clip name, got " + json::describe(v);
                           return false;
                         }
                         std::map<std::string, Ref<AnimationClip>> states;
                         for (auto& [name, clip] : v.items()) {
                           Ref<AnimationClip> c;
                           // A null clip is accepted: the state then exists without a clip and
                           // still counts as a valid "defaultState".
                           if (!readAsset(clip, store, c, err)) {
                             err = "state '" + name + "': " + err;
                             return false;
                           }
                           states[name] = c;
                         }
                         out = [states](Component& c) { static_cast<Animator&>(c).states = states; };
                         return true;
                       },
                       [](const Component& c) {
                         JsonValue out = json::Value::object();
                         for (auto& [name, clip] : static_cast<const Animator&>(c).states)
                           out[name] = toJson(static_cast<const Asset*>(clip.tryGet()));
                         return out;
                       }});
    t.props.push_back(member<Animator, std::string>("defaultState", &Animator::defaultState, json::readString));
    // An empty defaultState means none was chosen and passes, even with no states at all. Any
    // other name must be a key of the map, so "states" has to be applied before this runs.
    t.validate = [](Component& c) -> std::pair<std::string, std::string> {
      auto& a = static_cast<Animator&>(c);
      if (!a.defaultState.empty() && !a.states.count(a.defaultState))
        return {"defaultState", "'" + a.defaultState + "' is not one of the states"};
      return {};
    };
    out.push_back(std::move(t));
  }
  {
    auto t = make<LegacyAnimation>("LegacyAnimation");
    // The setter converts from the std::vector the reader built to the engine's List; the getter
    // returns the List by reference, and assetNames walks it directly.
    t.props.push_back(assetListProp<LegacyAnimation, AnimationClip>(
        "clips",
        [](LegacyAnimation& a, const std::vector<Ref<AnimationClip>>& l) { a.clips = List<Ref<AnimationClip>>(l); },
        [](const LegacyAnimation& a) -> const List<Ref<AnimationClip>>& { return a.clips; }));
    t.props.push_back(assetProp<LegacyAnimation, AnimationClip>(
        "clip", [](LegacyAnimation& a, const Ref<AnimationClip>& c) { a.clip = c; },
        [](const LegacyAnimation& a) { return a.clip; }));
    out.push_back(std::move(t));
  }
  {
    auto t = make<TrailRenderer>("TrailRenderer");
    t.props.push_back(member<TrailRenderer, float>("width", &TrailRenderer::width, nonNegative));
    t.props.push_back(member<TrailRenderer, Color>("color", &TrailRenderer::color, json::readColor));
    t.props.push_back(
        member<TrailRenderer, float>("minVertexDistance", &TrailRenderer::minVertexDistance, nonNegative));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Canvas>("Canvas");
    addWidgetProps(t.props);
    t.props.push_back(member<Canvas, Vec2>("referenceSize", &Canvas::referenceSize, json::readVec2));
    t.props.push_back(member<Canvas, int>("sortOrder", &Canvas::sortOrder, json::readInt));
    t.props.push_back(member<Canvas, bool>("stayUnderBanners", &Canvas::stayUnderBanners, json::readBool));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Text>("Text");
    addWidgetProps(t.props);
    t.props.push_back(member<Text, std::string>("text", &Text::text, json::readString));
    t.props.push_back(member<Text, float>("fontSize", &Text::fontSize, positive));
    t.props.push_back(prop<Text, Text::Align>(
        "align", enumReader(kAligns), [](Text& x, Text::Align a) { x.align = a; },
        [](const Text& x) { return enumName(kAligns, x.align); }));
    t.props.push_back(member<Text, bool>("bold", &Text::bold, json::readBool));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Image>("Image");
    addWidgetProps(t.props);
    t.props.push_back(assetProp<Image, Sprite>(
        "sprite", [](Image& i, const Ref<Sprite>& s) { i.sprite = s; }, [](const Image& i) { return i.sprite; }));
    t.props.push_back(prop<Image, Image::Fill>(
        "fill", enumReader(kFills), [](Image& i, Image::Fill f) { i.fill = f; },
        [](const Image& i) { return enumName(kFills, i.fill); }));
    // Set through setFillAmount, but checked by unit first, so a file with 1.5 gets an error
    // instead of reaching the setter.
    t.props.push_back(prop<Image, float>(
        "fillAmount", unit, [](Image& i, float f) { i.setFillAmount(f); },
        [](const Image& i) { return i.fillAmount(); }));
    t.props.push_back(member<Image, float>("cornerRadius", &Image::cornerRadius, nonNegative));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Button>("Button");
    addWidgetProps(t.props);
    t.props.push_back(member<Button, bool>("interactable", &Button::interactable, json::readBool));
    t.props.push_back(member<Button, std::string>("label", &Button::label, json::readString));
    t.event = "onClick";
    // Hands out the component's live list, not a copy, so assigning through the reference changes
    // the component. copyBuiltin uses this to carry the bindings over, as they are not among the
    // properties.
    t.bindings = [](Component& c) -> std::vector<Binding>& { return static_cast<Button&>(c).onClick; };
    out.push_back(std::move(t));
  }
  {
    auto t = make<Toggle>("Toggle");
    addWidgetProps(t.props);
    t.props.push_back(member<Toggle, bool>("interactable", &Toggle::interactable, json::readBool));
    t.props.push_back(member<Toggle, std::string>("label", &Toggle::label, json::readString));
    t.props.push_back(member<Toggle, std::string>("group", &Toggle::group, json::readString));
    t.props.push_back(prop<Toggle, bool>(
        "isOn", json::readBool, [](Toggle& x, bool on) { x.setIsOn(on, false); },
        [](const Toggle& x) { return x.isOn(); }));
    t.event = "onValueChanged";
    // Tells that the event carries a bool, the toggle's state; Slider's carries a float. Button
    // sets no eventValue.
    t.eventValue = EventValue::Bool;
    t.bindings = [](Component& c) -> std::vector<Binding>& { return static_cast<Toggle&>(c).onValueChanged; };
    out.push_back(std::move(t));
  }
  {
    auto t = make<Slider>("Slider");
    addWidgetProps(t.props);
    t.props.push_back(member<Slider, bool>("interactable", &Slider::interactable, json::readBool));
    // In this order, so the value is clamped into the authored range.
    t.props.push_back(prop<Slider, float>(
        "minValue", json::readFloat, [](Slider& s, float v) { s.setMinValue(v); },
        [](const Slider& s) { return s.minValue(); }));
    t.props.push_back(prop<Slider, float>(
        "maxValue", json::readFloat, [](Slider& s, float v) { s.setMaxValue(v); },
        [](const Slider& s) { return s.maxValue(); }));
    // copyBuiltin follows the table order as well, so a copied slider also gets its range before
    // its value.
    t.props.push_back(prop<Slider, float>(
        "value", json::readFloat, [](Slider& s, float v) { s.setValue(v, false); },
        [](const Slider& s) { return s.value(); }));
    t.event = "onValueChanged";
    t.eventValue = EventValue::Float;
    t.bindings = [](Component& c) -> std::vector<Binding>& { return static_cast<Slider&>(c).onValueChanged; };
    out.push_back(std::move(t));
  }
  {
    auto t = make<PadButton>("PadButton");
    addWidgetProps(t.props);
    t.props.push_back(member<PadButton, KeyCode>("key", &PadButton::key, json::readKey));
    t.props.push_back(member<PadButton, std::string>("label", &PadButton::label, json::readString));
    out.push_back(std::move(t));
  }
  return out;
}

// Built on the first call and const from then on, so the pointers findBuiltin hands out into it
// stay valid until the program ends.
const std::vector<BuiltinType>& table() {
  static const std::vector<BuiltinType> t = makeTable();
  return t;
}

// Added by other packages; a deque, so the types already handed out stay where they are.
std::deque<BuiltinType>& extras() {
  static std::deque<BuiltinType> d;
  return d;
}

}  // namespace

// Copies by writing each property as JSON and compiling it again, so the readers' checks apply to
// copies too: a radius that code set to -1 is refused and the copy keeps the one it had. `copy`
// must be of the same class as `original`, since the setters cast without a check. Neither
// validate nor "enabled" is handled here.
void copyBuiltin(const Component& original, Component& copy, const AssetStore& store, std::string& why) {
  const BuiltinType* t = findBuiltin(original.typeName());
  if (!t) {
    why = "a " + original.typeName() + " has no description to copy it by";
    return;
  }
  for (auto& p : t->props) {
    Apply apply;
    std::string err;
    if (!p.compile(p.get(original), store, apply, err)) {
      // Collects the failures and goes on with the other properties, so one bad value costs just
      // itself. Two failures read "radius: ...; height: ...".
      why += (why.empty() ? "" : "; ") + p.name + ": " + err;
      continue;
    }
    apply(copy);
  }
  // Types without an event leave bindings empty, and calling an empty std::function would throw.
  // The const_cast is there because bindings takes a non-const component; the original's list is
  // only read.
  if (t->bindings) t->bindings(copy) = t->bindings(const_cast<Component&>(original));
}

// The keys a scene file may use for this type. "enabled" is put in by hand as it is no table
// property, and the event name comes last if there is one: Button gives "enabled", the widget
// properties, "interactable", "label", "onClick".
std::vector<std::string> BuiltinType::keyNames() const {
  std::vector<std::string> out{"enabled"};
  for (auto& p : props) out.push_back(p.name);
  if (!event.empty()) out.push_back(event);
  return out;
}

// The engine's table is searched first, so its entry wins over an added type of the same name.
// Returns null for an unknown name; otherwise the pointer stays valid, because neither container
// moves its entries.
const BuiltinType* findBuiltin(const std::string& name) {
  for (auto& t : table())
    if (t.name == name) return &t;
  for (auto& t : extras())
    if (t.name == name) return &t;
  return nullptr;
}

std::vector<std::string> builtinNames() {
  std::vector<std::string> out;
  for (auto& t : table()) out.push_back(t.name);
  for (auto& t : extras()) out.push_back(t.name);
  return out;
}

void addBuiltin(BuiltinType type, bool widget) {
  if (widget) {
    // The shared properties go in front, so that those of the package's type are applied after
    // them and have the last word on anything both set.
    std::vector<BuiltinProp> props;
    addWidgetProps(props);
    props.insert(props.end(), type.props.begin(), type.props.end());
    type.props = std::move(props);
  }
  for (auto& t : extras())
    if (t.name == type.name) {
      // Adding a name again overwrites the entry in place: pointers to the BuiltinType stay valid
      // and see the new content, but pointers into its old props do not survive.
      t = std::move(type);
      return;
    }
  extras().push_back(std::move(type));
}

// One of the two pointers must be set; behaviour goes first. The result refers to the name inside
// that object and lives no longer than it does.
const std::string& CompRecord::typeName() const { return behaviour ? behaviour->name : builtin->name; }

}  // namespace sc::scenefile

namespace sc {

// A package's component type as the scene-file table holds it.
void addComponentType(ComponentType type) {
  using json::Value;
  // Translates the package's description into the same closures the engine's table uses, so
  // reading, checking and copying need no special case. C is plain Component here, as the
  // package's own get and set functions take one.
  scenefile::BuiltinType t;
  t.name = type.name;
  t.create = type.create;
  for (auto& p : type.properties) {
    using Kind = ComponentProperty::Kind;
    if (p.kind == Kind::String) {
      // Passing c_str() is fine because the property keeps its name as a std::string of its own.
      // The set and get functions are copied into the closures, since `type` is gone once this
      // function returns.
      t.props.push_back(scenefile::prop<Component, std::string>(
          p.name.c_str(), json::readString, [set = p.setString](Component& c, const std::string& v) { set(c, v); },
          [get = p.getString](const Component& c) { return get(c); }));
    } else if (p.kind == Kind::Number) {
      float minimum = p.minimum;
      auto read = [minimum](const Value& v, float& out, std::string& err) {
        if (!json::readFloat(v, out, err)) return false;
        // The limit itself is allowed: with a minimum of 2, the value 2 passes and 1.5 is refused.
        if (out < minimum) {
          err = "expected a number of " + Value(minimum).dump() + " or more, got " + v.dump();
          return false;
        }
        return true;
      };
      t.props.push_back(scenefile::prop<Component, float>(
          p.name.c_str(), read, [set = p.setNumber](Component& c, float v) { set(c, v); },
          [get = p.getNumber](const Component& c) { return get(c); }));
    } else {
      // The remaining kind is a choice from a list of names, stored as its index in a float so
      // that it shares setNumber and getNumber. With names "low" and "high", "high" is stored as 1
      // and 1 is written back as "high".
      auto read = [names = p.names](const Value& v, float& out, std::string& err) {
        int i = 0;
        if (!json::readName(v, names, i, err)) return false;
        out = static_cast<float>(i);
        return true;
      };
      t.props.push_back(scenefile::prop<Component, float>(
          p.name.c_str(), read, [set = p.setNumber](Component& c, float v) { set(c, v); },
          [get = p.getNumber, names = p.names](const Component& c) {
            auto i = static_cast<std::size_t>(get(c));
            // An index past the end is written as the first name, which needs at least one name in
            // the list.
            return i < names.size() ? names[i] : names.front();
          }));
    }
  }
  scenefile::addBuiltin(std::move(t), type.widget);
}

}  // namespace sc
