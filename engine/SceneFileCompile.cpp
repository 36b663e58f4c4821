// Scene and prefab files to their compiled form. Pass 1 walks the JSON depth first, creating
// one node per object in file order (a prefab instance copies the prefab's compiled nodes) and
// checking and converting every value; pass 2, once the whole tree of the file is known, turns
// object paths into node indices and checks the UI bindings. A check build (SceneFileBuild.cpp)
// then assigns every field on real objects, which catches what only the C++ types know.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/AssetFile.h"
#include "engine/SceneFile.h"
#include "engine/SceneFileInternal.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace sc {

using json::Value;
using scenefile::AuthoredBinding;
using scenefile::CompRecord;
using scenefile::EventValue;
using scenefile::FieldSet;
using scenefile::Node;
using scenefile::PathRef;
namespace fs = std::filesystem;

namespace {
// Counts from 0 at a file's top entry, so 129 levels fit. A prefab file starts again at 0. The
// limit bounds the recursion of FileCompiler::object on deeply nested input.
constexpr int kMaxObjectDepth = 128;
// Compared with the prefabs in progress, the scene file itself not counted: with 32 on the stack,
// the next one that needs compiling is refused.
constexpr std::size_t kMaxPrefabDepth = 32;
}  // namespace

struct SceneFiles::Impl {
  // The compiled form of one prefab file. Parent, child and reference indices count from the
  // fragment's own first node, so a user has to shift them. It is shared as const: instances copy
  // from it and never change it.
  struct Fragment {
    std::vector<Node> nodes;
    std::vector<FileProblem> problems;
  };

  Engine& engine;
  const BehaviourRegistry& registry;
  fs::path assetsDir;
  std::map<std::string, std::string> sources;
  // Grows only. Nodes, fields and cached fragments hold indices into it, so removing or reordering
  // an entry would make them name the wrong file.
  std::vector<std::string> files;  // display names by id
  std::map<std::string, int> fileIds;
  // Keyed by normal path and kept between compiles, including prefabs with problems. An entry
  // stays until addSource gives a new text for its file or for one it uses.
  std::map<std::string, std::shared_ptr<const Fragment>> prefabs;
  // The files each compiled prefab asked for, itself aside, through every prefab it includes
  // (found or not): a new text for any of them makes it stale.
  std::map<std::string, std::set<std::string>> uses;
  // Moves in step with `asked`: prefab() pushes and pops both together, so the last entry of each
  // belongs to the same prefab.
  std::vector<std::string> stack;            // prefabs being compiled, outermost first
  std::vector<std::set<std::string>> asked;  // what each of them has asked for so far

  Impl(Engine& e, const BehaviourRegistry& r, fs::path dir) : engine(e), registry(r), assetsDir(std::move(dir)) {}

  // Every object that uses a prefab names its file, so the normal form is remembered.
  const std::string& key(const std::string& rel) const {
    auto it = keys.find(rel);
    if (it != keys.end()) return it->second;
    fs::path p(rel);
    if (!p.is_absolute()) p = assetsDir / p;
    return keys.emplace(rel, p.lexically_normal().string()).first->second;
  }
  // Mutable because key() is const and fills it as a cache. Entries depend only on assetsDir and
  // the spelling, so they need no clearing when a text changes.
  mutable std::unordered_map<std::string, std::string> keys;
  std::string display(const std::string& rel) const { return key(rel); }
  // The id is the position in `files`, given out at the first request and the same afterwards for
  // each spelling of the path.
  int fileId(const std::string& rel) {
    std::string k = key(rel);
    auto it = fileIds.find(k);
    if (it != fileIds.end()) return it->second;
    int id = static_cast<int>(files.size());
    files.push_back(display(rel));
    fileIds[k] = id;
    return id;
  }
  // A text given through addSource wins over the file on disk, and the file need not exist then.
  // Returns false when neither source has a text.
  bool read(const std::string& rel, std::string& text) const {
    auto it = sources.find(key(rel));
    if (it != sources.end()) {
      text = it->second;
      return true;
    }
    return readTextFile(key(rel), text);
  }

  std::shared_ptr<const Fragment> prefab(const std::string& rel, json::Diag& d, const std::string& ptr);
  std::shared_ptr<const Fragment> compileFragment(const std::string& rel, const std::string& text);
  // Built-in and registered names together, used for the spelling suggestions in error messages.
  std::vector<std::string> componentTypeNames() const {
    std::vector<std::string> out = scenefile::builtinNames();
    for (auto& [n, t] : registry.all()) out.push_back(n);
    return out;
  }
};

namespace {

// substr cuts off at the end of s, so an s shorter than p compares unequal instead of reading too
// far.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// ASCII digits only: a sign, a space or an empty string fails, which keeps such input away from
// number parsing and out of JSON pointers.
bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "entry 3: expected ..." from a list setter names the entry in the pointer instead.
void report(json::Diag& d, std::string ptr, std::string err) {
  if (startsWith(err, "entry ")) {
    auto colon = err.find(": ");
    std::string num = err.substr(6, colon == std::string::npos ? 0 : colon - 6);
    if (!num.empty() && allDigits(num)) {
      ptr += "/" + num;
      err = err.substr(colon + 2);
    }
  }
  d.error(ptr, std::move(err));
}

// The properties that objects, instances and overrides have in common. A new one also needs an
// entry in both key lists below and a branch in objectProp, which accepts a name it has no branch
// for without any error.
const std::vector<std::string> kObjectProps = {"tag", "layer", "active", "position", "euler", "scale"};
const std::vector<std::string> kObjectKeys = {"name",  "tag",   "layer",      "active",  "position",
                                              "euler", "scale", "components", "children"};
// The object keys plus "prefab" and "overrides". Having "prefab" at all is what selects this list,
// even if its value turns out to be bad.
const std::vector<std::string> kInstanceKeys = {"prefab", "name",  "tag",        "layer",    "active",   "position",
                                                "euler",  "scale", "components", "children", "overrides"};
const std::vector<std::string> kBindingKeys = {"target", "component", "handler", "arg", "dynamic"};

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Compiles one file: call object() for each top entry, then resolve() once. Problems found here go
// through d_, those of included prefabs are appended to problems_; both callers set these up to
// fill the same list. Between the two passes the nodes hold paths that are still pending.
class FileCompiler {
 public:
  FileCompiler(SceneFiles::Impl& lib, int file, json::Diag& d, std::vector<Node>& nodes,
               std::vector<FileProblem>& problems)
      : lib_(lib), file_(file), d_(d), nodes_(nodes), problems_(problems) {}

  // One object entry (and everything below it); returns its node or -1.
  int object(const Value& j, const std::string& ptr, int parent, int ctx, int depth) {
    if (!j.is_object()) {
      d_.error(ptr, "expected an object, got " + json::describe(j));
      return -1;
    }
    if (depth > kMaxObjectDepth) {
      d_.error(ptr, "objects are nested deeper than " + std::to_string(kMaxObjectDepth));
      return -1;
    }
    bool instance = j.contains("prefab");
    const auto& allowed = instance ? kInstanceKeys : kObjectKeys;
    for (auto& [k, v] : j.items()) {
      if (contains(allowed, k)) continue;
      if (k == "overrides") d_.error(json::child(ptr, k), "\"overrides\" only go with \"prefab\"");
      else d_.error(json::child(ptr, k), "unknown key '" + k + "'" + json::suggest(k, allowed));
    }
    bool standIn = false;
    // From here on the node exists whatever else is wrong with the entry, so the steps below can
    // write to idx without a test.
    int idx = instance ? instantiate(j, ptr, parent, standIn) : newNode(parent, ptr);
    if (!instance) {
      auto it = j.find("name");
      if (it == j.end()) d_.error(ptr, "an object needs a \"name\"");
    }
    // An instance may leave out its name and keeps the name of the prefab's root node, which was
    // copied along with it.
    if (auto it = j.find("name"); it != j.end()) setName(idx, *it, json::child(ptr, "name"));
    // These run before the overrides, so an override with the path "" that sets the same property
    // on the root has the last word.
    for (auto& [k, v] : j.items())
      if (contains(kObjectProps, k)) objectProp(idx, k, v, json::child(ptr, k));
    if (instance && !standIn)
      if (auto it = j.find("overrides"); it != j.end()) overrides(idx, *it, json::child(ptr, "overrides"), ctx);
    // Components on an instance entry are appended after the prefab's own, so component indices
    // already stored in the prefab's bindings still point to the right ones.
    if (auto it = j.find("components"); it != j.end()) {
      std::string cp = json::child(ptr, "components");
      if (!it->is_array()) d_.error(cp, "expected a list of components, got " + json::describe(*it));
      else
        for (std::size_t i = 0; i < it->size(); ++i) component((*it)[i], json::child(cp, i), idx, ctx);
    }
    if (auto it = j.find("children"); it != j.end()) {
      std::string cp = json::child(ptr, "children");
      if (!it->is_array()) d_.error(cp, "expected a list of objects, got " + json::describe(*it));
      else
        for (std::size_t i = 0; i < it->size(); ++i) object((*it)[i], json::child(cp, i), idx, ctx, depth + 1);
    }
    return idx;
  }

  // Pass 2: sibling names, then every path written in this file.
  void resolve() {
    index_.clear();
    index_.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      // Key is parent index and name, such as "4/Lamp", or "-1/House" for a top object. emplace
      // keeps the earlier entry, so a path with a duplicate name leads to the first object in file
      // order.
      auto [it, fresh] = index_.emplace(childKey(n.parent, n.name), static_cast<int>(i));
      if (fresh) continue;
      // The two clashing nodes may come from different files, for example a child added on an
      // instance that has the name of one inside the prefab. The added node belongs to this file,
      // so the problem is put there and the other is only mentioned.
      const Node& first = nodes_[static_cast<std::size_t>(it->second)];
      // Reported by the file that made the clash; a prefab's own clashes are its problem.
      const Node* here = n.file == file_ ? &n : (first.file == file_ ? &first : nullptr);
      const Node* other = here == &n ? &first : &n;
      if (!here) continue;
      std::string where = other->file == file_
                              ? other->pointer
                              : lib_.files[static_cast<std::size_t>(other->file)] + ":" + other->pointer;
      d_.error(here->pointer, "duplicate path '" + nodePath(static_cast<int>(i)) + "': the object at " + where +
                                  " has the same name under the same parent");
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      // References copied from a prefab were resolved when that prefab was compiled and are no
      // longer pending. Looking them up again here would be wrong, as their paths are meant from
      // the prefab's root.
      for (std::size_t k = 0; k < nodes_[i].comps.size(); ++k) {
        CompRecord& rec = nodes_[i].comps[k];
        for (FieldSet& f : rec.fields)
          for (auto& v : f.values)
            if (v.kind == scenefile::Value::Kind::Ref && v.ref.pending) resolvePath(v.ref);
        for (AuthoredBinding& b : rec.bindings)
          if (b.target.pending) resolveBinding(b);
      }
    }
  }

 private:
  static std::string childKey(int parent, const std::string& name) { return std::to_string(parent) + "/" + name; }

  // The index is the node's position and never changes, as nodes are only appended. Appending can
  // move the vector's storage, though, so code that adds nodes has to hold indices, not Node
  // references, across the call.
  int newNode(int parent, const std::string& ptr) {
    int idx = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    Node& n = nodes_.back();
    n.parent = parent;
    n.file = file_;
    n.pointer = ptr;
    if (parent >= 0) nodes_[static_cast<std::size_t>(parent)].children.push_back(idx);
    return idx;
  }

  Node& node(int i) { return nodes_[static_cast<std::size_t>(i)]; }

  // Walks up the parents and puts each name in front: Handle, then Door/Handle, then
  // House/Door/Handle. Names inside an instance start with those of the objects around it, so the
  // result is a path from the top of the file being compiled.
  std::string nodePath(int i) const {
    std::string p;
    for (int k = i; k >= 0; k = nodes_[static_cast<std::size_t>(k)].parent)
      p = p.empty() ? nodes_[static_cast<std::size_t>(k)].name : nodes_[static_cast<std::size_t>(k)].name + "/" + p;
    return p;
  }

  // Names are the steps of object paths, so whatever has a meaning there is refused: the empty
  // name, '/', "." and "..". After an error the node keeps the name it had.
  void setName(int idx, const Value& v, const std::string& ptr) {
    std::string name, err;
    if (!json::readString(v, name, err)) return d_.error(ptr, err);
    if (name.empty()) return d_.error(ptr, "an object name must not be empty");
    if (name.find('/') != std::string::npos)
      return d_.error(ptr, "an object name must not contain '/': '" + name + "'");
    if (name == "." || name == "..") return d_.error(ptr, "'" + name + "' cannot be an object name");
    node(idx).name = name;
  }

  // Used for an object's own entry and for overrides, where the node already holds the prefab's
  // values and only the given property is replaced.
  void objectProp(int idx, const std::string& k, const Value& v, const std::string& ptr) {
    std::string err;
    Node& n = node(idx);
    bool ok = true;
    if (k == "tag") {
      ok = json::readString(v, n.tag, err);
      if (ok && n.tag.empty()) ok = false, err = "a tag must not be empty (the default is \"Untagged\")";
    } else if (k == "layer") {
      // Read into a local first, so a number outside the range does not reach the node.
      int layer = 0;
      ok = json::readInt(v, layer, err);
      if (ok && (layer < 0 || layer > 31)) ok = false, err = "layers are 0 to 31, got " + v.dump();
      if (ok) n.layer = layer;
    } else if (k == "active") {
      ok = json::readBool(v, n.active, err);
    } else if (k == "position") {
      ok = json::readVec3(v, n.position, err);
    } else if (k == "euler") {
      ok = json::readVec3(v, n.euler, err);
    } else if (k == "scale") {
      // Scale takes a vector or one number for a uniform scale: 2 becomes Vec3(2). Anything that
      // is not a number goes to readVec3, which then words the error.
      float s = 0;
      if (!v.is_number()) ok = json::readVec3(v, n.scale, err);
      else if ((ok = json::readFloat(v, s, err))) n.scale = Vec3(s);
    }
    if (!ok) d_.error(ptr, err);
  }

  // ---- prefabs ----

  int instantiate(const Value& j, const std::string& ptr, int parent, bool& standIn) {
    std::string pp = json::child(ptr, "prefab"), rel, err;
    std::shared_ptr<const SceneFiles::Impl::Fragment> frag;
    if (!json::readString(j["prefab"], rel, err)) {
      // Looks at whole path steps: "a..b.json" passes, while "a/../b.json" is refused even though
      // it would end up inside the folder.
      d_.error(pp, err + " (a prefab file such as \"prefabs/House.json\")");
    } else if (fs::path rp(rel); rel.empty() || rp.is_absolute() ||
                                 std::any_of(rp.begin(), rp.end(), [](const fs::path& s) { return s == ".."; })) {
      d_.error(pp, "prefab path '" + rel + "' must be relative to the assets folder and stay inside it");
    } else {
      frag = lib_.prefab(rel, d_, pp);
    }
    // A prefab used ten times in one file adds its problems once. The normal path is the key, so
    // another spelling of the same file does not add them again.
    if (frag && merged_.insert(lib_.key(rel)).second)
      problems_.insert(problems_.end(), frag->problems.begin(), frag->problems.end());
    if (!frag || frag->nodes.empty()) {
      // A stand-in keeps paths into it from piling up more problems.
      int idx = newNode(parent, ptr);
      // For "prefabs/House.json" the node is called House, unless the entry's own "name" replaces
      // it afterwards.
      node(idx).name = rel.empty() ? "?" : fs::path(rel).stem().string();
      standIn = true;
      return idx;
    }
    // Fragment indices count from 0, so adding base makes them fit here. With base 10, a Door at 1
    // under root 0 becomes node 11 under node 10; the root itself has parent -1 and gets the
    // instance's parent instead.
    int base = static_cast<int>(nodes_.size());
    for (const Node& src : frag->nodes) {
      Node n = src;
      n.parent = src.parent >= 0 ? src.parent + base : parent;
      for (int& c : n.children) c += base;
      for (auto& comp : n.comps) {
        // Only resolved references move. A null or failed one has -1 as its node, and adding base
        // to that would turn it into a valid index of some unrelated object.
        for (auto& f : comp.fields)
          for (auto& v : f.values)
            if (v.kind == scenefile::Value::Kind::Ref && v.ref.node >= 0) v.ref.node += base;
        // Only the target node is shifted. The binding's component index counts within that node,
        // whose component list is copied in the same order.
        for (auto& b : comp.bindings)
          if (b.target.node >= 0) b.target.node += base;
      }
      nodes_.push_back(std::move(n));
    }
    // The root now stands for the entry in this file, so problems about it, such as a name clash
    // with a sibling, point here. The nodes below keep the prefab's file and pointer.
    Node& root = node(base);
    root.file = file_;
    root.pointer = ptr;
    if (parent >= 0) node(parent).children.push_back(base);
    return base;
  }

  // A name path below an instance root ("" is the root itself).
  int findBelow(int root, const std::string& path, std::string& missing) {
    int cur = root;
    std::size_t start = 0;
    while (start < path.size()) {
      std::size_t slash = path.find('/', start);
      std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      int next = -1;
      for (int c : node(cur).children)
        if (node(c).name == seg) {
          next = c;
          break;
        }
      if (next < 0) {
        std::vector<std::string> names;
        for (int c : node(cur).children) names.push_back(node(c).name);
        missing = "'" + (cur == root ? std::string("the prefab root") : node(cur).name) + "' has no child '" + seg +
                  "'" + json::suggest(seg, names);
        return -1;
      }
      cur = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return cur;
  }

  // Changes the copied nodes only, so other instances of the prefab are not affected. A bad path
  // or key is reported and skipped, and the remaining ones are still applied.
  void overrides(int root, const Value& j, const std::string& ptr, int ctx) {
    if (!j.is_object())
      return d_.error(ptr, "expected an object keyed by paths inside the prefab, got " + json::describe(j));
    for (auto& [path, body] : j.items()) {
      std::string op = json::child(ptr, path), missing;
      int target = findBelow(root, path, missing);
      if (target < 0) {
        d_.error(op, "no object '" + path + "' inside the prefab: " + missing);
        continue;
      }
      if (!body.is_object()) {
        d_.error(op, "expected an object of properties and components, got " + json::describe(body));
        continue;
      }
      for (auto& [k, v] : body.items()) {
        std::string kp = json::child(op, k);
        if (contains(kObjectProps, k)) {
          objectProp(target, k, v, kp);
          continue;
        }
        if (k == "components" || k == "children") {
          d_.error(kp,
                   "overrides change what the prefab has; add " + k + " on the instance entry (they go to its root)");
          continue;
        }
        if (k == "name") {
          d_.error(kp,
                   "objects inside a prefab keep their names (paths depend on them); rename the instance with \"name\" "
                   "on it");
          continue;
        }
        // "Type" or "Type[n]" for the n-th component of that type.
        std::string type = k;
        int nth = 0;
        // "Type" alone means the first one, the same as "Type[0]". Numbers count components of
        // that type, not all components of the object.
        if (auto lb = k.find('['); lb != std::string::npos && k.back() == ']') {
          type = k.substr(0, lb);
          std::string num = k.substr(lb + 1, k.size() - lb - 2);
          if (num.empty() || !allDigits(num)) {
            d_.error(kp, "expected Type or Type[n], got '" + k + "'");
            continue;
          }
          nth = std::stoi(num);
        }
        // For components T, U, T and the key "T[1]": the first T compares 0 with 1 and raises seen
        // to 1, U is passed over, and the second T matches, giving ci 2. The && makes sure that
        // seen rises only for the wanted type.
        int ci = -1, seen = 0;
        for (std::size_t c = 0; c < node(target).comps.size(); ++c)
          if (node(target).comps[c].typeName() == type && seen++ == nth) {
            ci = static_cast<int>(c);
            break;
          }
        // Without a match, seen holds how many of that type there are. The message then tells
        // apart a name that is no type at all, a type the object lacks, and a number that is too
        // high.
        if (ci < 0) {
          if (!scenefile::findBuiltin(type) && !lib_.registry.find(type))
            d_.error(kp, "unknown key '" + k + "': not an object property or a component type" +
                             json::suggest(k, withProps(lib_.componentTypeNames())));
          else
            d_.error(kp, "'" + (path.empty() ? node(root).name : path) + "' has " +
                             (seen ? "only " + std::to_string(seen) + " " + type : "no " + type));
          continue;
        }
        if (!v.is_object()) {
          d_.error(kp, "expected an object of " + type + " fields, got " + json::describe(v));
          continue;
        }
        // References written here belong to this file: plain paths start at ctx, not at the
        // prefab's root, and relative ones start at the overridden object. That is how an instance
        // can point to objects outside its prefab.
        for (auto& [fk, fv] : v.items()) componentKey(target, ci, fk, fv, json::child(kp, fk), ctx);
      }
    }
  }

  static std::vector<std::string> withProps(std::vector<std::string> v) {
    v.insert(v.end(), kObjectProps.begin(), kObjectProps.end());
    return v;
  }

  // ---- components ----

  void component(const Value& j, const std::string& ptr, int idx, int ctx) {
    if (!j.is_object()) return d_.error(ptr, "expected a component {\"type\": ...}, got " + json::describe(j));
    auto t = j.find("type");
    if (t == j.end()) return d_.error(ptr, "a component needs a \"type\"");
    std::string type, err;
    std::string tp = json::child(ptr, "type");
    if (!json::readString(*t, type, err)) return d_.error(tp, err);
    CompRecord rec;
    // Built-in types are looked up first, so a behaviour registered under the same name is not
    // reached from a file. After the test below exactly one of the two pointers is set, which
    // componentKey relies on when it dereferences builtin.
    rec.builtin = scenefile::findBuiltin(type);
    if (!rec.builtin) rec.behaviour = lib_.registry.find(type);
    if (!rec.builtin && !rec.behaviour) {
      if (type == "Transform")
        return d_.error(tp, "every object has its transform: set position, euler and scale on the object");
      return d_.error(tp, "unknown component type '" + type + "'" + json::suggest(type, lib_.componentTypeNames()));
    }
    rec.file = file_;
    rec.pointer = ptr;
    node(idx).comps.push_back(std::move(rec));
    int ci = static_cast<int>(node(idx).comps.size()) - 1;
    for (auto& [k, v] : j.items())
      if (k != "type") componentKey(idx, ci, k, v, json::child(ptr, k), ctx);
  }

  void componentKey(int idx, int ci, const std::string& key, const Value& v, const std::string& ptr, int ctx) {
    // This reference holds for the whole method, since setting a field adds neither nodes nor
    // components.
    CompRecord& rec = node(idx).comps[static_cast<std::size_t>(ci)];
    std::string err;
    if (key == "enabled") {
      if (!json::readBool(v, rec.enabled, err)) d_.error(ptr, err);
      return;
    }
    if (rec.behaviour) {
      const FieldInfo* fi = rec.behaviour->field(key);
      if (!fi) {
        std::vector<std::string> names{"enabled"};
        for (auto& f : rec.behaviour->fields) names.push_back(f.name);
        return d_.error(ptr, "unknown field '" + key + "' of " + rec.behaviour->name + json::suggest(key, names));
      }
      // File and pointer are those of the place that set the value, so a later problem with an
      // overridden field leads to the override and not to the prefab.
      FieldSet fs;
      fs.info = fi;
      fs.file = file_;
      fs.pointer = ptr;
      // A bad value returns before anything is stored, so a value set earlier by the prefab stays
      // in place.
      if (!fieldValues(*fi, v, ptr, idx, ctx, fs.values)) return;
      // A field has at most one entry. An override replaces the prefab's whole value, and for a
      // list that means the complete list, not single elements.
      auto same = std::find_if(rec.fields.begin(), rec.fields.end(), [fi](const FieldSet& f) { return f.info == fi; });
      if (same != rec.fields.end()) *same = std::move(fs);
      else rec.fields.push_back(std::move(fs));
      return;
    }
    const scenefile::BuiltinType& bt = *rec.builtin;
    if (!bt.event.empty() && key == bt.event) {
      // The new list takes the place of the old one: bindings in an override replace the prefab's
      // and are not added to them.
      bindings(v, ptr, idx, ctx, bt.eventValue, rec.bindings);
      return;
    }
    int pi = bt.prop(key);
    if (pi < 0)
      return d_.error(ptr, "unknown property '" + key + "' of " + bt.name + json::suggest(key, bt.keyNames()));
    // The JSON value is checked and converted now, and only the resulting setter is kept, so
    // building a scene does not need the JSON any more.
    scenefile::Apply apply;
    if (!bt.props[static_cast<std::size_t>(pi)].compile(v, lib_.engine.assets(), apply, err))
      return report(d_, ptr, err);
    // pi is the property's position in the type's table and also its sort key: finish() puts the
    // setters in that order later. An override swaps the setter and keeps the order.
    auto same =
        std::find_if(rec.props.begin(), rec.props.end(), [pi](const scenefile::PropSet& p) { return p.order == pi; });
    if (same != rec.props.end()) same->apply = std::move(apply);
    else rec.props.push_back({pi, std::move(apply)});
  }

  // Turns a field's JSON into one value, or one per entry for a list, in `out`. False means that
  // something was reported and the caller must not use `out`.
  bool fieldValues(const FieldInfo& fi, const Value& v, const std::string& ptr, int owner, int ctx,
                   std::vector<scenefile::Value>& out) {
    if (!fi.isList) {
      out.emplace_back();
      return fieldValue(fi, v, ptr, owner, ctx, out.back());
    }
    if (!v.is_array()) {
      d_.error(ptr, std::string("expected a list of ") + fieldKindName(fi.kind) + ", got " + json::describe(v));
      return false;
    }
    bool ok = true;
    out.resize(v.size());
    // fieldValue stands before the && so that it runs for entries after a bad one too, and each
    // bad entry gets its own problem.
    for (std::size_t i = 0; i < v.size(); ++i) ok = fieldValue(fi, v[i], json::child(ptr, i), owner, ctx, out[i]) && ok;
    return ok;
  }

  // Plain kinds are converted at once. Object and component references are only noted down for
  // pass 2, while assets must already be loaded, because they are looked up here.
  bool fieldValue(const FieldInfo& fi, const Value& v, const std::string& ptr, int owner, int ctx,
                  scenefile::Value& out) {
    std::string err;
    bool ok = true;
    switch (fi.kind) {
      case FieldKind::Bool: {
        bool b = false;
        if ((ok = json::readBool(v, b, err))) out.plain = b;
        break;
      }
      case FieldKind::Int: {
        int i = 0;
        if ((ok = json::readInt(v, i, err))) out.plain = i;
        break;
      }
      case FieldKind::Float: {
        float f = 0;
        if ((ok = json::readFloat(v, f, err))) out.plain = f;
        break;
      }
      case FieldKind::String: {
        std::string s;
        if ((ok = json::readString(v, s, err))) out.plain = std::move(s);
        break;
      }
      case FieldKind::Vec2: {
        Vec2 x{};
        if ((ok = json::readVec2(v, x, err))) out.plain = x;
        break;
      }
      case FieldKind::Vec3: {
        Vec3 x{};
        if ((ok = json::readVec3(v, x, err))) out.plain = x;
        break;
      }
      case FieldKind::Key: {
        KeyCode k = KeyCode::None;
        if ((ok = json::readKey(v, k, err))) out.plain = k;
        break;
      }
      case FieldKind::Object:
      case FieldKind::Component: {
        // Set even for null, so a cleared reference is still a Ref. It leaves `out.ref` as
        // constructed, and such a PathRef must not be pending, or pass 2 would report its empty
        // path.
        out.kind = scenefile::Value::Kind::Ref;
        if (v.is_null()) break;
        if (!v.is_string()) {
          ok = false;
          err = "expected an object path or null, got " + json::describe(v);
          break;
        }
        // -1 and true mean no node yet and still to be looked up. The owner is where "." starts,
        // ctx where plain paths start; file and pointer lead back to this line in the JSON for
        // errors found later.
        out.ref = PathRef{v.get<std::string>(), -1, true, owner, ctx, file_, ptr};
        break;
      }
      case FieldKind::Asset: {
        if (v.is_null()) break;
        if (!v.is_string()) {
          ok = false;
          err = "expected an asset name or null, got " + json::describe(v);
          break;
        }
        std::string n = v.get<std::string>();
        Asset* a = lib_.engine.assets().find(n);
        if (!a) {
          std::vector<std::string> names;
          for (auto& [k, x] : lib_.engine.assets().all()) names.push_back(k);
          ok = false;
          err = "unknown asset '" + n + "'" + json::suggest(n, names);
          break;
        }
        out.kind = scenefile::Value::Kind::Asset;
        // The compiled value holds a reference to the asset itself, not its name, so building does
        // not look it up again. Whether its class suits the field is left to the check build.
        out.asset = Ref<Asset>(a);
        break;
      }
    }
    if (!ok) d_.error(ptr, err);
    return ok;
  }

  // Collects into a local list and replaces `out` at the end, so a value that is not a list leaves
  // the earlier bindings alone. Bindings with a problem are left out and the others kept.
  void bindings(const Value& v, const std::string& ptr, int owner, int ctx, EventValue widget,
                std::vector<AuthoredBinding>& out) {
    if (!v.is_array()) return d_.error(ptr, "expected a list of bindings, got " + json::describe(v));
    std::vector<AuthoredBinding> list;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Value& b = v[i];
      std::string bp = json::child(ptr, i), err;
      if (!b.is_object()) {
        d_.error(bp, "expected a binding {\"target\", \"handler\"}, got " + json::describe(b));
        continue;
      }
      // The tests below go on after an error to report everything about one binding. Comparing the
      // count at the end tells whether there was any, without a flag in each of them.
      std::size_t before = d_.count();
      AuthoredBinding ab;
      ab.widget = widget;
      for (auto& [k, x] : b.items())
        if (!contains(kBindingKeys, k))
          d_.error(json::child(bp, k), "unknown key '" + k + "'" + json::suggest(k, kBindingKeys));
      std::string target;
      if (!b.contains("target")) d_.error(bp, "a binding needs a \"target\" object path");
      else if (!json::readString(b["target"], target, err)) d_.error(json::child(bp, "target"), err);
      if (!b.contains("handler")) d_.error(bp, "a binding needs a \"handler\"");
      else if (!json::readString(b["handler"], ab.handler, err)) d_.error(json::child(bp, "handler"), err);
      if (b.contains("component") && !json::readString(b["component"], ab.component, err))
        d_.error(json::child(bp, "component"), err);
      if (b.contains("dynamic") && !json::readBool(b["dynamic"], ab.dynamic, err))
        d_.error(json::child(bp, "dynamic"), err);
      if (auto a = b.find("arg"); a != b.end()) {
        ab.hasArg = true;
        // Bool is tried before int, so the stored alternative tells resolveBinding which kind the
        // author wrote. The handler's own type is not known yet, as the target is only found in
        // pass 2.
        if (a->is_boolean()) ab.arg = a->get<bool>();
        else if (int n = 0; json::readInt(*a, n, err)) ab.arg = n;
        else d_.error(json::child(bp, "arg"), "expected a whole number or true/false, got " + json::describe(*a));
      }
      if (ab.dynamic && ab.hasArg) d_.error(bp, "give either a fixed \"arg\" or \"dynamic\": true, not both");
      // `widget` is what the UI component passes along with its event. With None there is no value
      // that a dynamic binding could hand on.
      if (ab.dynamic && widget == EventValue::None)
        d_.error(json::child(bp, "dynamic"), "a Button passes no value; \"dynamic\" is for Toggle and Slider");
      if (d_.count() != before) continue;
      ab.target = PathRef{target, -1, true, owner, ctx, file_, json::child(bp, "target")};
      ab.pointer = bp;
      list.push_back(std::move(ab));
    }
    out = std::move(list);
  }

  // ---- pass 2 ----

  bool resolvePath(PathRef& r) {
    // Cleared before the lookup, so a failed path counts as dealt with too and is not reported
    // again by files that copy this node.
    r.pending = false;
    const std::string& p = r.path;
    auto fail = [&](const std::string& why) {
      d_.error(r.pointer, "dangling reference '" + p + "': " + why);
      return false;
    };
    if (p.empty()) return fail("an empty path; write null for none");
    // Only the beginning decides where a path starts. "A/../B" starts at ctx, and its ".." is
    // handled in the loop like the others.
    bool relative = p == "." || p == ".." || startsWith(p, "./") || startsWith(p, "../");
    int cur = relative ? r.owner : r.ctx;
    std::size_t start = 0;
    // <= lets the loop run once more after a trailing '/': "Door/" gives an empty last step and is
    // refused.
    while (start <= p.size()) {
      std::size_t slash = p.find('/', start);
      std::string seg = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (seg.empty()) return fail("the path has an empty step");
      if (seg == "..") {
        // In a prefab, ctx is the root, and going up from it would depend on where the prefab is
        // used. In a scene ctx is -1, so only the second test applies, at the top of the tree.
        if (r.ctx >= 0 && cur == r.ctx)
          return fail("it leaves the prefab (paths in a prefab stay inside it; set outside references with overrides)");
        if (cur < 0) return fail("it goes above the scene root");
        cur = node(cur).parent;
      } else if (seg != ".") {
        auto it = index_.find(childKey(cur, seg));
        if (it == index_.end()) {
          std::vector<std::string> names;
          if (cur >= 0)
            for (int c : node(cur).children) names.push_back(node(c).name);
          std::string under = cur >= 0 ? "'" + nodePath(cur) + "'" : std::string("the scene root");
          return fail("no object '" + seg + "' under " + under + json::suggest(seg, names));
        }
        cur = it->second;
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    // Possible in a scene, where "House/.." goes up from a top object and ends at -1. The root has
    // no node to refer to.
    if (cur < 0) return fail("it names the scene root, not an object");
    r.node = cur;
    return true;
  }

  // Finds the target object, then the behaviour on it that has the handler, and last compares the
  // argument. Behaviours are searched only, so a built-in component cannot be named as the
  // receiver.
  void resolveBinding(AuthoredBinding& b) {
    if (!resolvePath(b.target)) return;
    const std::string& bp = b.pointer;
    const Node& t = node(b.target.node);
    std::string where = nodePath(b.target.node);
    const HandlerInfo* h = nullptr;
    if (!b.component.empty()) {
      // The first behaviour of the named type is taken. If it lacks the handler the search ends
      // there, because another of the same type would lack it as well.
      for (std::size_t c = 0; c < t.comps.size() && !h; ++c)
        if (t.comps[c].behaviour && t.comps[c].behaviour->name == b.component) {
          b.comp = static_cast<int>(c);
          h = t.comps[c].behaviour->handler(b.handler);
          if (!h) {
            std::vector<std::string> names;
            for (auto& x : t.comps[c].behaviour->handlers) names.push_back(x.name);
            return d_.error(json::child(bp, "handler"),
                            b.component + " has no handler '" + b.handler + "'" + json::suggest(b.handler, names));
          }
        }
      if (b.comp < 0) {
        if (!lib_.registry.find(b.component)) {
          std::vector<std::string> names;
          for (auto& [n, x] : lib_.registry.all()) names.push_back(n);
          return d_.error(json::child(bp, "component"),
                          "unknown behaviour type '" + b.component + "'" + json::suggest(b.component, names));
        }
        return d_.error(json::child(bp, "component"),
                        "dangling reference: object '" + where + "' has no " + b.component);
      }
    } else {
      // Without a component name, the first behaviour with the handler is the one stored. `all`
      // gathers every handler on the object for the suggestion if none fits.
      std::vector<std::string> owners, all;
      for (std::size_t c = 0; c < t.comps.size(); ++c) {
        const TypeInfo* ti = t.comps[c].behaviour;
        if (!ti) continue;
        for (auto& x : ti->handlers) all.push_back(x.name);
        if (const HandlerInfo* x = ti->handler(b.handler)) {
          if (b.comp < 0) {
            b.comp = static_cast<int>(c);
            h = x;
          }
          owners.push_back(ti->name);
        }
      }
      if (owners.empty())
        return d_.error(json::child(bp, "handler"), "no behaviour on '" + where + "' has a handler '" + b.handler +
                                                        "'" + json::suggest(b.handler, all));
      if (owners.size() > 1 && owners[0] != owners[1])
        return d_.error(bp, owners[0] + " and " + owners[1] + " on '" + where + "' both have a handler '" + b.handler +
                                "'; say which with \"component\"");
    }
    // The argument must be what the handler takes.
    const char* kinds[] = {"no argument", "true or false", "a whole number"};
    std::string takes = "handler '" + b.handler + "' takes " + kinds[static_cast<int>(h->arg)];
    switch (h->arg) {
      case ArgKind::None:
        if (b.hasArg || b.dynamic) d_.error(bp, takes);
        break;
      case ArgKind::Bool:
        // A dynamic argument is checked by the widget: a bool handler needs one that passes a
        // bool. The case for whole numbers below accepts the Float of a Slider.
        if (b.dynamic) {
          if (b.widget != EventValue::Bool) d_.error(bp, takes + "; a Slider passes a number");
        } else if (!b.hasArg || !std::holds_alternative<bool>(b.arg)) {
          d_.error(bp, takes + ": add \"arg\": true or false, or \"dynamic\": true on a Toggle");
        }
        break;
      case ArgKind::Int:
        if (b.dynamic) {
          if (b.widget != EventValue::Float) d_.error(bp, takes + "; a Toggle passes true or false");
        } else if (!b.hasArg || !std::holds_alternative<int>(b.arg)) {
          d_.error(bp, takes + ": add \"arg\": a number, or \"dynamic\": true on a Slider");
        }
        break;
    }
  }

  SceneFiles::Impl& lib_;
  int file_;
  json::Diag& d_;
  std::vector<Node>& nodes_;
  std::vector<FileProblem>& problems_;
  // Normal paths, and per FileCompiler: each file that uses a prefab takes over its problems once.
  std::set<std::string> merged_;  // prefabs whose problems are already in problems_
  std::unordered_map<std::string, int> index_;
};

// The same prefab can be reached by several routes: a scene that uses House and also a Street with
// House in it collects House's problems twice. The first of equal texts stays, in the order found.
std::vector<FileProblem> dedupe(std::vector<FileProblem> v) {
  std::vector<FileProblem> out;
  std::set<std::string> seen;
  for (auto& p : v)
    if (seen.insert(p.text()).second) out.push_back(std::move(p));
  return out;
}

// Sorts each component's property setters into the order of its type's table, so that the order of
// keys in a file, or a property set later by an override, makes no difference. A component that
// set entries 2 and then 0 applies 0 first.
void finish(SceneTemplate& t, const std::vector<std::string>& files) {
  t.files = files;
  for (auto& n : t.nodes)
    for (auto& c : n.comps)
      std::stable_sort(c.props.begin(), c.props.end(),
                       [](const scenefile::PropSet& a, const scenefile::PropSet& b) { return a.order < b.order; });
}

// The last checks of a compiled file, the ones only building it can make (an object without the
// component a field needs, an asset of the wrong class), in a scratch scene where nothing wakes.
// The template when the file has no problems; its problems are added to `problems` either way.
std::shared_ptr<const SceneTemplate> checked(std::shared_ptr<SceneTemplate> t, Engine& engine,
                                             const std::vector<std::string>& files, std::vector<FileProblem> local,
                                             std::vector<FileProblem>& problems) {
  // Must come before the build, which applies the setters in their stored order, and after
  // compiling, when the file ids used by the nodes all have their names.
  finish(*t, files);
  {
    // Built even if there are problems already, so one run reports those of both stages. The
    // braces end the scratch scene before the result is handed out.
    Scene scratch(engine, t->name);
    scenefile::buildInto(*t, scratch, true, local);
  }
  local = dedupe(std::move(local));
  bool ok = local.empty();
  problems.insert(problems.end(), local.begin(), local.end());
  return ok ? t : nullptr;
}

}  // namespace

// Returns the compiled prefab, from the cache if possible, or null after reporting at ptr why
// there is none. Problems inside the prefab are not reported here; they travel in the fragment,
// for the caller to take over.
std::shared_ptr<const SceneFiles::Impl::Fragment> SceneFiles::Impl::prefab(const std::string& rel, json::Diag& d,
                                                                           const std::string& ptr) {
  std::string k = key(rel);
  // Noted before anything can fail, so a prefab that asks for a missing file depends on it too and
  // is compiled again once addSource supplies the text.
  if (!asked.empty()) asked.back().insert(k);
  auto on = std::find(stack.begin(), stack.end(), k);
  // A prefab still on the stack is being compiled, so asking for it again would never end. If A
  // uses B and B uses A, the message reads A -> B -> A.
  if (on != stack.end()) {
    std::string chain;
    for (auto it = on; it != stack.end(); ++it) chain += *it + " -> ";
    d.error(ptr, "prefab cycle: " + chain + k);
    return nullptr;
  }
  if (auto it = prefabs.find(k); it != prefabs.end()) {
    // A cached prefab is not walked again, so its remembered uses have to be handed to the asking
    // prefab. Without this a change deep down would leave the outer one stale.
    if (!asked.empty()) asked.back().insert(uses[k].begin(), uses[k].end());
    return it->second;
  }
  if (stack.size() >= kMaxPrefabDepth) {
    d.error(ptr, "prefabs are nested deeper than " + std::to_string(kMaxPrefabDepth));
    return nullptr;
  }
  std::string text;
  if (!read(rel, text)) {
    d.error(ptr, "missing prefab file '" + rel + "' (looked for " + k + ")");
    return nullptr;
  }
  stack.push_back(k);
  asked.emplace_back();
  auto frag = compileFragment(rel, text);
  // Taken out before the pop destroys it, then given to the next prefab outwards, so each set ends
  // up covering all levels below it.
  std::set<std::string> used = std::move(asked.back());
  asked.pop_back();
  stack.pop_back();
  if (!asked.empty()) asked.back().insert(used.begin(), used.end());
  prefabs[k] = frag;
  uses[k] = std::move(used);
  return frag;
}

std::shared_ptr<const SceneFiles::Impl::Fragment> SceneFiles::Impl::compileFragment(const std::string& rel,
                                                                                    const std::string& text) {
  auto frag = std::make_shared<Fragment>();
  json::Diag d(display(rel), frag->problems);
  auto root = json::parse(text, d);
  if (root) {
    FileCompiler fc(*this, fileId(rel), d, frag->nodes, frag->problems);
    // A prefab file is one object entry; paths in it start at that object.
    if (fc.object(*root, "", -1, 0, 0) == 0) fc.resolve();
  }
  frag->problems = dedupe(std::move(frag->problems));
  return frag;
}

// ---- SceneFiles ----

SceneFiles::SceneFiles(Engine& engine, const BehaviourRegistry& registry, fs::path assetsDir)
    : impl_(std::make_unique<Impl>(engine, registry, std::move(assetsDir))) {}

SceneFiles::~SceneFiles() = default;

void SceneFiles::addSource(const std::string& relPath, std::string text) {
  const std::string k = impl_->key(relPath);
  impl_->sources[k] = std::move(text);
  // The compiled prefabs that read this file (or looked for it) are compiled again when asked.
  for (auto it = impl_->prefabs.begin(); it != impl_->prefabs.end();) {
    // `uses` is cleared first because its key is read through `it`, which the erase on the next
    // line makes invalid.
    if (it->first == k || impl_->uses[it->first].count(k)) {
      impl_->uses.erase(it->first);
      it = impl_->prefabs.erase(it);
    } else {
      ++it;
    }
  }
}

std::string SceneFiles::displayName(const std::string& relPath) const { return impl_->display(relPath); }

bool SceneFiles::loadAssets(const std::string& relPath, std::vector<FileProblem>& problems) {
  std::string text;
  if (!impl_->read(relPath, text)) {
    problems.push_back({displayName(relPath), "", "cannot read the file"});
    return false;
  }
  // Models are read from the assets folder like the scene files.
  AssetFileReader read = [this](const std::string& rel, std::string& out) {
    return isAssetRelativePath(rel) && impl_->read(rel, out);
  };
  return loadAssetText(text, displayName(relPath), impl_->engine.assets(), problems, read);
}

std::unique_ptr<AssetFileLoad> SceneFiles::loadAssetsInParts(const std::string& relPath,
                                                             std::vector<FileProblem>& problems) {
  std::string text;
  if (!impl_->read(relPath, text)) {
    problems.push_back({displayName(relPath), "", "cannot read the file"});
    return nullptr;
  }
  // The reader holds `this`, so the SceneFiles object has to live for as long as the returned load
  // may call it.
  AssetFileReader read = [this](const std::string& rel, std::string& out) {
    return isAssetRelativePath(rel) && impl_->read(rel, out);
  };
  return std::make_unique<AssetFileLoad>(std::move(text), displayName(relPath), impl_->engine.assets(), problems,
                                         std::move(read));
}

// Returns null if there was any problem, all of which are added to `problems`. Even an unreadable
// file goes on to checked(), with an empty template, so there is one way out.
std::shared_ptr<const SceneTemplate> SceneFiles::compileScene(const std::string& relPath,
                                                              std::vector<FileProblem>& problems) {
  std::vector<FileProblem> local;
  auto t = std::make_shared<SceneTemplate>();
  // "scenes/Town.json" gives the name Town.
  t->name = fs::path(relPath).stem().string();
  std::string text;
  json::Diag d(displayName(relPath), local);
  if (!impl_->read(relPath, text)) {
    d.error("", "cannot read the file");
  } else if (auto root = json::parse(text, d)) {
    if (!root->is_object()) {
      d.error("", "expected a scene {\"objects\": [...]}, got " + json::describe(*root));
    } else {
      for (auto& [k, v] : root->items())
        if (k != "objects") d.error(json::child("", k), "unknown key '" + k + "'; a scene file has \"objects\"");
      auto objs = root->find("objects");
      FileCompiler fc(*impl_, impl_->fileId(relPath), d, t->nodes, local);
      if (objs == root->end()) d.error("", "a scene file needs \"objects\"");
      else if (!objs->is_array()) d.error("/objects", "expected a list of objects, got " + json::describe(*objs));
      else
        for (std::size_t i = 0; i < objs->size(); ++i) fc.object((*objs)[i], json::child("/objects", i), -1, -1, 0);
      // Once, after the whole list, so objects can refer to each other in either direction. With
      // no objects there is nothing for it to do.
      fc.resolve();
    }
  }
  return checked(std::move(t), impl_->engine, impl_->files, std::move(local), problems);
}

std::shared_ptr<const SceneTemplate> SceneFiles::compilePrefab(const std::string& relPath,
                                                               std::vector<FileProblem>& problems) {
  std::vector<FileProblem> local;
  json::Diag d(displayName(relPath), local);
  std::string text;
  std::shared_ptr<const Impl::Fragment> frag;
  // Read here only to give a missing file the same message as a scene; prefab() reads the text
  // itself unless it has the result cached.
  if (!impl_->read(relPath, text)) d.error("", "cannot read the file");
  else frag = impl_->prefab(relPath, d, "");
  auto t = std::make_shared<SceneTemplate>();
  t->name = fs::path(relPath).stem().string();
  if (frag) {
    local.insert(local.end(), frag->problems.begin(), frag->problems.end());
    // A copy, because the fragment is shared through the cache and finish() is going to sort the
    // properties in these nodes.
    t->nodes = frag->nodes;
  }
  return checked(std::move(t), impl_->engine, impl_->files, std::move(local), problems);
}

bool SceneFiles::registerScene(const std::string& name, const std::string& relPath,
                               std::vector<FileProblem>& problems) {
  auto t = compileScene(relPath, problems);
  if (!t) return false;
  // The lambda shares ownership of the template, so the scene can be built again and again without
  // its file, even after addSource has changed the text. With problems in the file nothing is
  // registered.
  impl_->engine.registerScene(name, [t](Scene& s) { buildScene(*t, s); });
  return true;
}

}  // namespace sc
