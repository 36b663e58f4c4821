#pragma once
// Components of the packages above the engine (the driving package's on-screen controls) as
// scene files write them: a class name, a maker and its authored properties. The engine's scene
// files read and check each property's value and apply it with the property's setter; a widget
// also gets the layout and look properties every widget has.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/GameObject.h"

namespace sc {

struct ComponentProperty {
  enum class Kind { Number, String, Name };
  std::string name;
  Kind kind = Kind::Number;
  float minimum = -std::numeric_limits<float>::infinity();  // Number: the least value accepted
  std::vector<std::string> names;                           // Name: the values accepted
  // Number passes the value, Name the index into `names`; String the text.
  std::function<void(Component&, float)> setNumber;
  std::function<void(Component&, const std::string&)> setString;
  // The value back, as the setter takes it (copies are made this way).
  std::function<float(const Component&)> getNumber;
  std::function<std::string(const Component&)> getString;
};

struct ComponentType {
  std::string name;
  bool widget = false;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<ComponentProperty> properties;
};

// Lists a component class's properties by member, in the order a file applies them.
template <class C>
class ComponentDescribe {
 public:
  explicit ComponentDescribe(ComponentType& t) : t_(t) {}
  void number(const char* name, float C::*m, float minimum = -std::numeric_limits<float>::infinity()) {
    ComponentProperty p{name, ComponentProperty::Kind::Number, minimum, {}, {}, {}, {}, {}};
    p.setNumber = [m](Component& c, float v) { static_cast<C&>(c).*m = v; };
    p.getNumber = [m](const Component& c) { return static_cast<const C&>(c).*m; };
    t_.properties.push_back(std::move(p));
  }
  void text(const char* name, std::string C::*m) {
    ComponentProperty p{name, ComponentProperty::Kind::String, 0, {}, {}, {}, {}, {}};
    p.setString = [m](Component& c, const std::string& v) { static_cast<C&>(c).*m = v; };
    p.getString = [m](const Component& c) { return static_cast<const C&>(c).*m; };
    t_.properties.push_back(std::move(p));
  }
  // An enumeration written by name; names[i] stands for values[i].
  template <class E>
  void names(const char* name, E C::*m, std::vector<std::pair<std::string, E>> table) {
    ComponentProperty p{name, ComponentProperty::Kind::Name, 0, {}, {}, {}, {}, {}};
    std::vector<E> values;
    for (auto& [n, e] : table) {
      p.names.push_back(n);
      values.push_back(e);
    }
    p.setNumber = [m, values](Component& c, float i) { static_cast<C&>(c).*m = values[static_cast<std::size_t>(i)]; };
    p.getNumber = [m, values](const Component& c) {
      for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == static_cast<const C&>(c).*m) return static_cast<float>(i);
      return 0.0f;
    };
    t_.properties.push_back(std::move(p));
  }

 private:
  ComponentType& t_;
};

// Makes a component class known to scene files; a second type of the same name replaces the
// first. Call before any scene file is read (registering the package's behaviours does it).
void addComponentType(ComponentType type);

template <class C>
void addComponentType(const char* name, bool widget, void (*describe)(ComponentDescribe<C>&)) {
  ComponentType t;
  t.name = name;
  t.widget = widget;
  t.create = [] { return std::unique_ptr<Component>(new C()); };
  ComponentDescribe<C> d(t);
  describe(d);
  addComponentType(std::move(t));
}

}  // namespace sc
