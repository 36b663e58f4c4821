#pragma once
// The compiled form of a scene file, shared by the compiler (SceneFileCompile.cpp), the built-in
// component table (SceneFileBuiltins.cpp) and the builder (SceneFileBuild.cpp). A compiled scene
// is a flat list of nodes in scene order with every reference already turned into a node index,
// so building it is only object creation and assignments.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneFileJson.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class AssetStore;

namespace scenefile {

// An object path as written, and the node it names once the whole file is known.
struct PathRef {
  std::string path;
  int node = -1;         // -1 is none (null in the file)
  bool pending = false;  // written in this file, not resolved yet
  int owner = -1;        // node the relative form ("./", "../") starts from
  int ctx = -1;          // root of the file the path was written in; -1 is the scene
  int file = 0;
  std::string pointer;
};

struct Value {
  enum class Kind : unsigned char { Plain, Asset, Ref } kind = Kind::Plain;
  FieldValue plain;  // plain values; monostate is none
  Ref<Asset> asset;
  PathRef ref;
};

// One authored behaviour field (a list field has one value per entry).
struct FieldSet {
  const FieldInfo* info = nullptr;
  std::vector<Value> values;
  int file = 0;
  std::string pointer;
};

using Apply = std::function<void(Component&)>;

// One authored property of a built-in component, already checked and converted.
struct PropSet {
  int order = 0;  // position in its type's table: properties apply in table order
  Apply apply;
};

enum class EventValue { None, Bool, Float };

struct AuthoredBinding {
  PathRef target;
  std::string component;  // behaviour class; "" when only one behaviour on the target has the handler
  std::string handler;
  HandlerArg arg;
  bool hasArg = false;
  bool dynamic = false;
  EventValue widget = EventValue::None;
  int comp = -1;  // index of the target behaviour among the target node's components
  std::string pointer;
};

struct BuiltinType;

struct CompRecord {
  const TypeInfo* behaviour = nullptr;
  const BuiltinType* builtin = nullptr;
  bool enabled = true;
  std::vector<FieldSet> fields;
  std::vector<PropSet> props;
  std::vector<AuthoredBinding> bindings;
  int file = 0;
  std::string pointer;
  const std::string& typeName() const;
};

struct Node {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0, 0, 0};
  Vec3 euler{0, 0, 0};
  Vec3 scale{1, 1, 1};
  int parent = -1;
  std::vector<int> children;
  std::vector<CompRecord> comps;
  int file = 0;
  std::string pointer;
};

struct BuiltinProp {
  std::string name;
  // Checks one value and makes the setter that applies it; false with a message.
  std::function<bool(const json::Value&, const AssetStore&, Apply&, std::string&)> compile;
  // The component's value, as a file would write it (compile takes it back).
  std::function<json::Value(const Component&)> get;
};

struct BuiltinType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<BuiltinProp> props;
  // Widgets with bindings: the key of the binding list and the value the widget passes.
  std::string event;
  EventValue eventValue = EventValue::None;
  std::function<std::vector<Binding>&(Component&)> bindings;
  // Checks across properties, once built: {property, problem} or {"", ""}.
  std::function<std::pair<std::string, std::string>(Component&)> validate;
  int prop(const std::string& n) const {
    for (std::size_t i = 0; i < props.size(); ++i)
      if (props[i].name == n) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> keyNames() const;
};

const BuiltinType* findBuiltin(const std::string& name);
std::vector<std::string> builtinNames();
// Makes `copy` (a new component of the same type, attached to its object) a copy of a built-in
// `original` from its table entry: every property read back and applied, in table order, and the
// widget's bindings. A property whose value does not pass its check (set by code out of range)
// keeps its default and is named in `why`.
void copyBuiltin(const Component& original, Component& copy, const AssetStore& store, std::string& why);
// Components of the packages above the engine (the driving package's on-screen controls) join
// the table here, before any file is read; a widget gets the layout and look properties first.
// A second type of the same name replaces the first.
void addBuiltin(BuiltinType type, bool widget);

}  // namespace scenefile

struct SceneTemplate;
class Scene;

namespace scenefile {
// Creates the template's objects in `into`. A check build leaves every root inactive (nothing
// wakes) and also runs the built-in checks; problems are appended either way.
void buildInto(const SceneTemplate& t, Scene& into, bool check, std::vector<FileProblem>& problems);
}  // namespace scenefile

struct SceneTemplate {
  std::string name;
  std::vector<scenefile::Node> nodes;
  std::vector<std::string> files;  // display names by file id
};

}  // namespace sc
