/*
 * Builds a table per behaviour class that lets code holding only a Behaviour& create, set, copy
 * and call by name. typeInfoOf makes an empty TypeInfo, passes it through a Describe<T> to the
 * class's own static describe, and keeps the result for the whole run. There, field and handler
 * wrap member pointers in type-erased functions, and the FieldTraits of the member's type choose
 * the kind and the conversion. Those functions cast back to T unchecked, so an entry may be used
 * only on objects of the class it was built for.
 */
#pragma once
// The one reflection of a behaviour: its authored fields and its bindable handlers, listed in a
// static describe(Describe<T>&) of the class. Scene files, UI bindings and instantiation read it.
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/Assert.h"
#include "platform/Assets.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace sc {

class Behaviour;
class GameObject;
class Component;

enum class FieldKind { Bool, Int, Float, String, Vec2, Vec3, Key, Object, Component, Asset };
const char* fieldKindName(FieldKind k);

// A value as a scene file gives it, with references already resolved. monostate is "none".
using FieldValue =
    std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, KeyCode, GameObject*, Asset*>;

// A single-value field fills set and a List fills setList; the other one stays empty, so look at
// isList before calling either.
struct FieldInfo {
  std::string name;
  FieldKind kind;
  bool isList = false;
  std::string refType;  // component or asset class, for reference fields
  // Set the field (or a whole list); false with a reason when the value does not fit.
  std::function<bool(Behaviour&, const FieldValue&, std::string&)> set;
  std::function<bool(Behaviour&, const std::vector<FieldValue>&, std::string&)> setList;
  std::function<void(Behaviour& dst, const Behaviour& src)> copy;
  std::function<void(Behaviour&)> stampName;
};

enum class ArgKind { None, Bool, Int };
using HandlerArg = std::variant<std::monostate, bool, int, float>;

struct HandlerInfo {
  std::string name;
  ArgKind arg;
  std::function<void(Behaviour&, const HandlerArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;
  // Null when no field has the name. The result points into the vector, so adding a field
  // afterwards can invalidate it.
  const FieldInfo* field(const std::string& n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const HandlerInfo* handler(const std::string& n) const {
    for (auto& h : handlers)
      if (h.name == n) return &h;
    return nullptr;
  }
};

namespace detail {

template <class M>
struct FieldTraits;

template <class V, FieldKind K>
struct PlainTraits {
  static constexpr FieldKind kind = K;
  static std::string refType() { return {}; }
  static bool assign(V& slot, const FieldValue& v, std::string& err) {
    if (auto* p = std::get_if<V>(&v)) {
      slot = *p;
      return true;
    }
    // A whole number can arrive as an int: 2 given to a float field is stored as 2.0. The reverse
    // is refused: 2.5 for an int field returns false and leaves the slot unchanged.
    if constexpr (std::is_same_v<V, float>) {
      if (auto* i = std::get_if<int>(&v)) {
        slot = static_cast<float>(*i);
        return true;
      }
    }
    err = std::string("expected ") + fieldKindName(K);
    return false;
  }
  static void stamp(V&, const char*) {}
};

template <>
struct FieldTraits<bool> : PlainTraits<bool, FieldKind::Bool> {};
template <>
struct FieldTraits<int> : PlainTraits<int, FieldKind::Int> {};
template <>
struct FieldTraits<float> : PlainTraits<float, FieldKind::Float> {};
template <>
struct FieldTraits<std::string> : PlainTraits<std::string, FieldKind::String> {};
template <>
struct FieldTraits<Vec2> : PlainTraits<Vec2, FieldKind::Vec2> {};
template <>
struct FieldTraits<Vec3> : PlainTraits<Vec3, FieldKind::Vec3> {};
template <>
struct FieldTraits<KeyCode> : PlainTraits<KeyCode, FieldKind::Key> {};

bool assignObject(Ref<GameObject>& slot, const FieldValue& v, std::string& err);
GameObject* objectOf(const FieldValue& v, bool& isNone, std::string& err);

template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr FieldKind kind = std::is_same_v<T, GameObject> ? FieldKind::Object
                                    : std::is_base_of_v<Asset, T> ? FieldKind::Asset
                                                                  : FieldKind::Component;
  static std::string refType() { return typeName<T>(); }
  // Defined in Behaviour.h, where GameObject and Component are complete types.
  static bool assign(Ref<T>& slot, const FieldValue& v, std::string& err);
  static void stamp(Ref<T>& r, const char* n) { r.setName(n); }
};

// Has no assign of its own; the presence of Elem is what makes Describe::field treat the member as
// a list.
template <class E>
struct FieldTraits<List<E>> {
  using Elem = FieldTraits<E>;
  static constexpr FieldKind kind = Elem::kind;
  static std::string refType() { return Elem::refType(); }
  static void stamp(List<E>& l, const char* n) { l.setName(n); }
};

}  // namespace detail

template <class T>
class Describe {
 public:
  explicit Describe(TypeInfo& info) : info_(info) {}

  template <class M>
  void field(const char* name, M T::*member) {
    using Tr = detail::FieldTraits<M>;
    // Lookup by name returns the first match, so a second entry of the same name could not be
    // reached through it.
    SC_ASSERT(!info_.field(name) && !info_.handler(name),
              "describe names a field twice (or a field like a handler); give each its own name");
    FieldInfo f;
    f.name = name;
    f.kind = Tr::kind;
    f.refType = Tr::refType();
    f.copy = [member](Behaviour& d, const Behaviour& s) {
      static_cast<T&>(d).*member = static_cast<const T&>(s).*member;
    };
    // The lambda keeps the raw pointer, not a copy of the text, so name must live as long as the
    // table; a string literal does.
    f.stampName = [member, name](Behaviour& b) { Tr::stamp(static_cast<T&>(b).*member, name); };
    if constexpr (requires { typename Tr::Elem; }) {
      f.isList = true;
      f.setList = [member](Behaviour& b, const std::vector<FieldValue>& vs, std::string& err) {
        auto& list = static_cast<T&>(b).*member;
        // Filled in place, so a failure keeps the entries before it: with good, good, bad the list
        // ends up with two and err begins "entry 2: ". No values at all gives an empty list and
        // success.
        list.clear();
        for (std::size_t i = 0; i < vs.size(); ++i) {
          typename std::remove_reference_t<decltype(list)>::value_type e{};
          if (!Tr::Elem::assign(e, vs[i], err)) {
            err = "entry " + std::to_string(i) + ": " + err;
            return false;
          }
          list.push_back(e);
        }
        return true;
      };
    } else {
      f.set = [member](Behaviour& b, const FieldValue& v, std::string& err) {
        return Tr::assign(static_cast<T&>(b).*member, v, err);
      };
    }
    info_.fields.push_back(std::move(f));
  }

  void handler(const char* name, void (T::*fn)()) {
    info_.handlers.push_back(
        {name, ArgKind::None, [fn](Behaviour& b, const HandlerArg&) { (static_cast<T&>(b).*fn)(); }});
  }
  void handler(const char* name, void (T::*fn)(bool)) {
    // An int counts as true unless it is 0; an argument that is neither bool nor int passes false.
    info_.handlers.push_back({name, ArgKind::Bool, [fn](Behaviour& b, const HandlerArg& a) {
                                bool v = false;
                                if (auto* p = std::get_if<bool>(&a)) v = *p;
                                else if (auto* i = std::get_if<int>(&a)) v = *i != 0;
                                (static_cast<T&>(b).*fn)(v);
                              }});
  }
  void handler(const char* name, void (T::*fn)(int)) {
    // A float is cut toward zero, so 2.7 passes 2; none or a bool passes 0.
    info_.handlers.push_back({name, ArgKind::Int, [fn](Behaviour& b, const HandlerArg& a) {
                                int v = 0;
                                if (auto* p = std::get_if<int>(&a)) v = *p;
                                else if (auto* f = std::get_if<float>(&a)) v = static_cast<int>(*f);
                                (static_cast<T&>(b).*fn)(v);
                              }});
  }

 private:
  TypeInfo& info_;
};

// Built once per class from its describe.
template <class T>
const TypeInfo& typeInfoOf() {
  // A function-local static: describe runs on the first call only, and the address then stays the
  // same, which lets BehaviourRegistry store a pointer to it.
  static const TypeInfo info = [] {
    TypeInfo ti;
    ti.name = T::kClassName;
    ti.create = [] { return std::unique_ptr<Behaviour>(new T()); };
    Describe<T> d(ti);
    T::describe(d);
    return ti;
  }();
  return info;
}

}  // namespace sc
