// The engine's own components as scene files write them: one table entry per class, one
// property per authored member, named as in the C++ class.
#include <array>
#include <deque>
#include <map>
#include <utility>

#include "engine/SceneFileInternal.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace sc::scenefile {

using JsonValue = json::Value;

namespace {

using Reader = std::function<bool(const JsonValue&, std::string&)>;

template <class T>
using Read = bool (*)(const JsonValue&, T&, std::string&);

// A property read with `read` and applied with `set(component, value)`.
template <class C, class T, class R, class S>
BuiltinProp prop(const char* name, R read, S set) {
  return {name, [read, set](const JsonValue& v, const AssetStore&, Apply& out, std::string& err) {
            T val{};
            if (!read(v, val, err)) return false;
            out = [set, val](Component& c) { set(static_cast<C&>(c), val); };
            return true;
          }};
}

template <class C, class T>
BuiltinProp member(const char* name, T C::*m, bool (*read)(const JsonValue&, T&, std::string&)) {
  return prop<C, T>(name, read, [m](C& c, const T& v) { c.*m = v; });
}

bool nonNegative(const JsonValue& v, float& out, std::string& err) {
  if (!json::readFloat(v, out, err)) return false;
  if (out < 0) {
    err = "expected a number of 0 or more, got " + v.dump();
    return false;
  }
  return true;
}

bool positive(const JsonValue& v, float& out, std::string& err) {
  if (!json::readFloat(v, out, err)) return false;
  if (out <= 0) {
    err = "expected a number above 0, got " + v.dump();
    return false;
  }
  return true;
}

bool unit(const JsonValue& v, float& out, std::string& err) {
  if (!json::readFloat(v, out, err)) return false;
  if (out < 0 || out > 1) {
    err = "expected a number from 0 to 1, got " + v.dump();
    return false;
  }
  return true;
}

bool sizes(const JsonValue& v, Vec3& out, std::string& err) {
  if (!json::readVec3(v, out, err)) return false;
  if (out.x < 0 || out.y < 0 || out.z < 0) {
    err = "sizes must not be negative, got " + v.dump();
    return false;
  }
  return true;
}

template <class E, std::size_t N>
auto enumReader(const std::array<std::pair<const char*, E>, N>& table) {
  return [table](const JsonValue& v, E& out, std::string& err) {
    std::vector<std::string> names;
    std::string all;
    for (auto& [n, e] : table) {
      names.emplace_back(n);
      all += (all.empty() ? "" : ", ") + std::string(n);
    }
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      for (auto& [n, e] : table)
        if (s == n) {
          out = e;
          return true;
        }
      err = "unknown name '" + s + "'" + json::suggest(s, names) + "; one of " + all;
      return false;
    }
    err = "expected one of " + all + ", got " + json::describe(v);
    return false;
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
  Asset* a = store.find(n);
  if (!a) {
    std::vector<std::string> names;
    for (auto& [k, x] : store.all())
      if (dynamic_cast<A*>(x.get())) names.push_back(k);
    err = "unknown asset '" + n + "'" + json::suggest(n, names);
    return false;
  }
  auto* t = dynamic_cast<A*>(a);
  if (!t) {
    std::string cls = typeName<A>();
    err = "asset '" + n + "' is not " + (std::string("AEIOU").find(cls[0]) != std::string::npos ? "an " : "a ") + cls;
    return false;
  }
  out = Ref<A>(t);
  return true;
}

template <class C, class A, class S>
BuiltinProp assetProp(const char* name, S set) {
  return {name, [set](const JsonValue& v, const AssetStore& store, Apply& out, std::string& err) {
            Ref<A> a;
            if (!readAsset(v, store, a, err)) return false;
            out = [set, a](Component& c) { set(static_cast<C&>(c), a); };
            return true;
          }};
}

template <class C, class A, class S>
BuiltinProp assetListProp(const char* name, S set) {
  return {name, [set](const JsonValue& v, const AssetStore& store, Apply& out, std::string& err) {
            if (!v.is_array()) {
              err = "expected a list of asset names, got " + json::describe(v);
              return false;
            }
            std::vector<Ref<A>> list;
            for (std::size_t i = 0; i < v.size(); ++i) {
              Ref<A> a;
              if (!readAsset(v[i], store, a, err)) {
                err = "entry " + std::to_string(i) + ": " + err;
                return false;
              }
              list.push_back(a);
            }
            out = [set, list](Component& c) { set(static_cast<C&>(c), list); };
            return true;
          }};
}

template <class C>
void addColliderProps(std::vector<BuiltinProp>& p) {
  p.push_back(member<C, bool>("isTrigger", &Collider::isTrigger, json::readBool));
  p.push_back(member<C, Vec3>("center", &Collider::center, json::readVec3));
}

void addWidgetProps(std::vector<BuiltinProp>& p) {
  p.push_back(prop<Widget, Vec2>("anchor", json::readVec2, [](Widget& w, Vec2 v) {
    w.rect.anchorMin = v;
    w.rect.anchorMax = v;
  }));
  p.push_back(prop<Widget, Vec2>("anchorMin", json::readVec2, [](Widget& w, Vec2 v) { w.rect.anchorMin = v; }));
  p.push_back(prop<Widget, Vec2>("anchorMax", json::readVec2, [](Widget& w, Vec2 v) { w.rect.anchorMax = v; }));
  p.push_back(prop<Widget, Vec2>("pivot", json::readVec2, [](Widget& w, Vec2 v) { w.rect.pivot = v; }));
  p.push_back(prop<Widget, Vec2>("position", json::readVec2, [](Widget& w, Vec2 v) { w.rect.position = v; }));
  p.push_back(prop<Widget, Vec2>("size", json::readVec2, [](Widget& w, Vec2 v) { w.rect.size = v; }));
  p.push_back(member<Widget, Color>("color", &Widget::color, json::readColor));
  p.push_back(member<Widget, bool>("raycastTarget", &Widget::raycastTarget, json::readBool));
}

template <class C>
BuiltinType make(const char* name) {
  BuiltinType t;
  t.name = name;
  t.create = [] { return std::unique_ptr<Component>(new C()); };
  return t;
}

constexpr std::array<std::pair<const char*, MeshShape>, 9> kShapes = {{
    {"box", MeshShape::Box},
    {"cylinder", MeshShape::Cylinder},
    {"sphere", MeshShape::Sphere},
    {"plane", MeshShape::Plane},
    {"capsule", MeshShape::Capsule},
    {"cone", MeshShape::Cone},
    {"wedge", MeshShape::Wedge},
    {"wheel", MeshShape::Wheel},
    {"arrow", MeshShape::Arrow},
}};
constexpr std::array<std::pair<const char*, int>, 3> kAxes = {{{"x", 0}, {"y", 1}, {"z", 2}}};
constexpr std::array<std::pair<const char*, Text::Align>, 3> kAligns = {
    {{"left", Text::Align::Left}, {"center", Text::Align::Center}, {"right", Text::Align::Right}}};
constexpr std::array<std::pair<const char*, Image::Fill>, 4> kFills = {{{"none", Image::Fill::None},
                                                                        {"horizontal", Image::Fill::Horizontal},
                                                                        {"vertical", Image::Fill::Vertical},
                                                                        {"radial", Image::Fill::Radial}}};

std::vector<BuiltinType> makeTable() {
  std::vector<BuiltinType> out;

  {
    auto t = make<MeshRenderer>("MeshRenderer");
    t.props.push_back(prop<MeshRenderer, MeshShape>("shape", enumReader(kShapes),
                                                    [](MeshRenderer& r, MeshShape s) { r.shape = s; }));
    t.props.push_back(assetProp<MeshRenderer, Material>("material", [](MeshRenderer& r, const Ref<Material>& m) {
      r.sharedMaterials().assign(1, m);
    }));
    t.props.push_back(assetListProp<MeshRenderer, Material>(
        "materials", [](MeshRenderer& r, const std::vector<Ref<Material>>& l) { r.sharedMaterials() = l; }));
    t.props.push_back(member<MeshRenderer, bool>("castShadows", &MeshRenderer::castShadows, json::readBool));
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
    t.props.push_back(prop<CapsuleCollider, int>("direction", enumReader(kAxes),
                                                 [](CapsuleCollider& c, int d) { c.direction = d; }));
    out.push_back(std::move(t));
  }
  {
    auto t = make<MeshCollider>("MeshCollider");
    addColliderProps<MeshCollider>(t.props);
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
        [](MeshCollider& c, const std::vector<Vec3>& v) { c.vertices = v; }));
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
              err = "entry " + std::to_string(i) + ": " + (err.empty() ? "indices must not be negative" : err);
              return false;
            }
            out.push_back(k);
          }
          return true;
        },
        [](MeshCollider& c, const std::vector<int>& v) { c.indices = v; }));
    t.validate = [](Component& c) -> std::pair<std::string, std::string> {
      auto& m = static_cast<MeshCollider&>(c);
      if (m.indices.size() % 3 != 0)
        return {"indices", "needs three indices per triangle, has " + std::to_string(m.indices.size())};
      for (int i : m.indices)
        if (static_cast<std::size_t>(i) >= m.vertices.size())
          return {"indices", "index " + std::to_string(i) + " is past the " + std::to_string(m.vertices.size()) +
                                 " vertices"};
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
    t.props.push_back(prop<RigidBody, bool>("isKinematic", json::readBool,
                                            [](RigidBody& b, bool k) { b.setKinematic(k); }));
    t.props.push_back(member<RigidBody, Vec3>("centerOfMass", &RigidBody::centerOfMass, json::readVec3));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Camera>("Camera");
    t.props.push_back(prop<Camera, float>(
        "fieldOfView",
        [](const JsonValue& v, float& f, std::string& err) {
          if (!json::readFloat(v, f, err)) return false;
          if (f <= 0 || f >= 180) {
            err = "expected degrees between 0 and 180, got " + v.dump();
            return false;
          }
          return true;
        },
        [](Camera& c, float f) { c.fieldOfView = f; }));
    t.props.push_back(member<Camera, float>("nearClip", &Camera::nearClip, positive));
    t.props.push_back(member<Camera, float>("farClip", &Camera::farClip, positive));
    t.props.push_back(member<Camera, Color>("background", &Camera::background, json::readColor));
    t.props.push_back(member<Camera, int>("depth", &Camera::depth, json::readInt));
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
    t.props.push_back(assetProp<AudioSource, AudioClip>("clip", [](AudioSource& s, const Ref<AudioClip>& c) {
      s.clip = c;
    }));
    t.props.push_back(member<AudioSource, float>("volume", &AudioSource::volume, unit));
    t.props.push_back(member<AudioSource, bool>("loop", &AudioSource::loop, json::readBool));
    t.props.push_back(member<AudioSource, bool>("playOnAwake", &AudioSource::playOnAwake, json::readBool));
    t.props.push_back(member<AudioSource, bool>("spatial", &AudioSource::spatial, json::readBool));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Animator>("Animator");
    t.props.push_back({"states", [](const JsonValue& v, const AssetStore& store, Apply& out, std::string& err) {
                         if (!v.is_object()) {
                           err = "expected an object of state name to clip name, got " + json::describe(v);
                           return false;
                         }
                         std::map<std::string, Ref<AnimationClip>> states;
                         for (auto& [name, clip] : v.items()) {
                           Ref<AnimationClip> c;
                           if (!readAsset(clip, store, c, err)) {
                             err = "state '" + name + "': " + err;
                             return false;
                           }
                           states[name] = c;
                         }
                         out = [states](Component& c) { static_cast<Animator&>(c).states = states; };
                         return true;
                       }});
    t.props.push_back(member<Animator, std::string>("defaultState", &Animator::defaultState, json::readString));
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
    t.props.push_back(assetListProp<LegacyAnimation, AnimationClip>(
        "clips", [](LegacyAnimation& a, const std::vector<Ref<AnimationClip>>& l) { a.clips = List<Ref<AnimationClip>>(l); }));
    t.props.push_back(assetProp<LegacyAnimation, AnimationClip>(
        "clip", [](LegacyAnimation& a, const Ref<AnimationClip>& c) { a.clip = c; }));
    out.push_back(std::move(t));
  }
  {
    auto t = make<TrailRenderer>("TrailRenderer");
    t.props.push_back(member<TrailRenderer, float>("width", &TrailRenderer::width, nonNegative));
    t.props.push_back(member<TrailRenderer, Color>("color", &TrailRenderer::color, json::readColor));
    t.props.push_back(member<TrailRenderer, float>("minVertexDistance", &TrailRenderer::minVertexDistance, nonNegative));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Canvas>("Canvas");
    addWidgetProps(t.props);
    t.props.push_back(member<Canvas, Vec2>("referenceSize", &Canvas::referenceSize, json::readVec2));
    t.props.push_back(member<Canvas, int>("sortOrder", &Canvas::sortOrder, json::readInt));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Text>("Text");
    addWidgetProps(t.props);
    t.props.push_back(member<Text, std::string>("text", &Text::text, json::readString));
    t.props.push_back(member<Text, float>("fontSize", &Text::fontSize, positive));
    t.props.push_back(prop<Text, Text::Align>("align", enumReader(kAligns), [](Text& x, Text::Align a) { x.align = a; }));
    t.props.push_back(member<Text, bool>("bold", &Text::bold, json::readBool));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Image>("Image");
    addWidgetProps(t.props);
    t.props.push_back(assetProp<Image, Sprite>("sprite", [](Image& i, const Ref<Sprite>& s) { i.sprite = s; }));
    t.props.push_back(prop<Image, Image::Fill>("fill", enumReader(kFills), [](Image& i, Image::Fill f) { i.fill = f; }));
    t.props.push_back(prop<Image, float>("fillAmount", unit, [](Image& i, float f) { i.setFillAmount(f); }));
    t.props.push_back(member<Image, float>("cornerRadius", &Image::cornerRadius, nonNegative));
    out.push_back(std::move(t));
  }
  {
    auto t = make<Button>("Button");
    addWidgetProps(t.props);
    t.props.push_back(member<Button, bool>("interactable", &Button::interactable, json::readBool));
    t.props.push_back(member<Button, std::string>("label", &Button::label, json::readString));
    t.event = "onClick";
    t.bindings = [](Component& c) -> std::vector<Binding>& { return static_cast<Button&>(c).onClick; };
    out.push_back(std::move(t));
  }
  {
    auto t = make<Toggle>("Toggle");
    addWidgetProps(t.props);
    t.props.push_back(member<Toggle, bool>("interactable", &Toggle::interactable, json::readBool));
    t.props.push_back(member<Toggle, std::string>("label", &Toggle::label, json::readString));
    t.props.push_back(member<Toggle, std::string>("group", &Toggle::group, json::readString));
    t.props.push_back(prop<Toggle, bool>("isOn", json::readBool, [](Toggle& x, bool on) { x.setIsOn(on, false); }));
    t.event = "onValueChanged";
    t.eventValue = EventValue::Bool;
    t.bindings = [](Component& c) -> std::vector<Binding>& { return static_cast<Toggle&>(c).onValueChanged; };
    out.push_back(std::move(t));
  }
  {
    auto t = make<Slider>("Slider");
    addWidgetProps(t.props);
    t.props.push_back(member<Slider, bool>("interactable", &Slider::interactable, json::readBool));
    // In this order, so the value is clamped into the authored range.
    t.props.push_back(prop<Slider, float>("minValue", json::readFloat, [](Slider& s, float v) { s.setMinValue(v); }));
    t.props.push_back(prop<Slider, float>("maxValue", json::readFloat, [](Slider& s, float v) { s.setMaxValue(v); }));
    t.props.push_back(prop<Slider, float>("value", json::readFloat, [](Slider& s, float v) { s.setValue(v, false); }));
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

std::vector<std::string> BuiltinType::keyNames() const {
  std::vector<std::string> out{"enabled"};
  for (auto& p : props) out.push_back(p.name);
  if (!event.empty()) out.push_back(event);
  return out;
}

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
    std::vector<BuiltinProp> props;
    addWidgetProps(props);
    props.insert(props.end(), type.props.begin(), type.props.end());
    type.props = std::move(props);
  }
  for (auto& t : extras())
    if (t.name == type.name) {
      t = std::move(type);
      return;
    }
  extras().push_back(std::move(type));
}

const std::string& CompRecord::typeName() const { return behaviour ? behaviour->name : builtin->name; }

}  // namespace sc::scenefile
