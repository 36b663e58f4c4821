// Compiled scenes to scene objects, and the registration of a folder of scene files.
#include <algorithm>
#include <set>

#include "engine/AssetFile.h"
#include "engine/SceneFile.h"
#include "engine/SceneFileInternal.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Engine.h"

namespace sc {

namespace fs = std::filesystem;
using scenefile::CompRecord;
using scenefile::Node;

namespace scenefile {

namespace {

// A list setter says "entry 3: ..."; the pointer names the entry instead.
FileProblem problemAt(const std::string& file, std::string ptr, std::string err) {
  // Traced with "entry 3: too long" at "/points": the number starts after the six characters of
  // "entry ", the colon is at 7, so the result is "/points/3" with "too long". A text with no
  // colon, or with anything but digits before it, keeps its pointer and wording.
  if (err.rfind("entry ", 0) == 0) {
    auto colon = err.find(": ");
    std::string num = colon == std::string::npos ? std::string() : err.substr(6, colon - 6);
    if (!num.empty() && std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      ptr += "/" + num;
      err = err.substr(colon + 2);
    }
  }
  return {file, std::move(ptr), std::move(err)};
}

}  // namespace

// Builds in three passes because a reference may point to an object later in the file: all objects
// first, then their values, then the active flags. Problems are appended and the build goes on, so
// one bad field costs only that field. With `check`, the built-in components are validated as
// well.
void buildInto(const SceneTemplate& t, Scene& into, bool check, std::vector<FileProblem>& problems) {
  const std::vector<Node>& nodes = t.nodes;
  auto fileName = [&](int f) -> std::string {
    return f >= 0 && static_cast<std::size_t>(f) < t.files.size() ? t.files[static_cast<std::size_t>(f)] : "?";
  };
  std::vector<GameObject*> objs(nodes.size(), nullptr);
  // All components sit in one flat vector, and base[i] is where those of node i start. Nodes with
  // 2, 0 and 3 components get bases 0, 2 and 2, with a total of 5.
  std::vector<std::size_t> base(nodes.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    base[i] = total;
    total += nodes[i].comps.size();
  }
  std::vector<Component*> comps(total, nullptr);

  // Pass 1: every object and component, in file order. Objects stay inactive until the end so
  // that nothing reacts to a half-built scene.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    Transform* parent = nullptr;
    // Only an earlier node can be the parent, because objs is still null for the later ones; with
    // any other index the object is created without a parent.
    if (n.parent >= 0 && static_cast<std::size_t>(n.parent) < i)
      parent = &objs[static_cast<std::size_t>(n.parent)]->transform();
    GameObject& o = into.createObject(n.name, parent);
    o.setActive(false);
    o.setTag(n.tag);
    o.setLayer(n.layer);
    Transform& tr = o.transform();
    tr.setLocalPosition(n.position);
    if (n.euler != Vec3(0)) tr.setLocalEulerAngles(n.euler);
    tr.setLocalScale(n.scale);
    for (std::size_t k = 0; k < n.comps.size(); ++k) {
      const CompRecord& rec = n.comps[k];
      std::unique_ptr<Component> c =
          rec.behaviour ? std::unique_ptr<Component>(rec.behaviour->create()) : rec.builtin->create();
      comps[base[i] + k] = &o.addComponent(std::move(c));
    }
    objs[i] = &o;
  }

  // Pass 2: values, now that every reference has its object.
  std::vector<FieldValue> list;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (std::size_t k = 0; k < nodes[i].comps.size(); ++k) {
      const CompRecord& rec = nodes[i].comps[k];
      Component& c = *comps[base[i] + k];
      if (rec.behaviour) {
        auto& b = static_cast<Behaviour&>(c);
        for (auto& fs : rec.fields) {
          // The vector is reused from field to field. Clearing it before the resize makes every
          // entry start at its default, so no value of the previous field shows through where a
          // reference is left unset.
          list.clear();
          bool gone = false;
          list.resize(fs.values.size());
          for (std::size_t e = 0; e < fs.values.size(); ++e) {
            const Value& v = fs.values[e];
            switch (v.kind) {
              case Value::Kind::Plain: list[e] = v.plain; break;
              case Value::Kind::Asset:
                // The compiled scene does not keep its assets alive, so one may have gone since.
                // The whole field is then skipped, lists included, and keeps the value the
                // component was created with.
                if (Asset* a = v.asset.tryGet()) list[e].emplace<Asset*>(a);
                else gone = true;
                break;
              case Value::Kind::Ref:
                if (v.ref.node >= 0) list[e].emplace<GameObject*>(objs[static_cast<std::size_t>(v.ref.node)]);
                break;
            }
          }
          std::string err;
          if (gone) {
            problems.push_back({fileName(fs.file), fs.pointer, "the asset was replaced after the scene was read"});
            continue;
          }
          // A field that is not a list takes the first entry, so its record must hold at least one
          // value.
          bool ok = fs.info->isList ? fs.info->setList(b, list, err) : fs.info->set(b, list.front(), err);
          if (!ok) problems.push_back(problemAt(fileName(fs.file), fs.pointer, err));
        }
      } else {
        for (auto& p : rec.props) p.apply(c);
        if (rec.builtin->bindings) {
          auto& out = rec.builtin->bindings(c);
          // The list ends up with just the bindings of the file, in file order, whatever the
          // component was created with.
          out.clear();
          for (auto& ab : rec.bindings) {
            Binding bnd;
            if (ab.target.node >= 0 && ab.comp >= 0) {
              auto t = static_cast<std::size_t>(ab.target.node);
              // Without this check an index past the node's own components would land on those of
              // a following node: with bases 0, 2 and 2, component 2 of node 0 is really the first
              // of node 2.
              if (static_cast<std::size_t>(ab.comp) < nodes[t].comps.size())
                bnd.target =
                    Ref<Behaviour>(dynamic_cast<Behaviour*>(comps[base[t] + static_cast<std::size_t>(ab.comp)]));
            }
            // The binding is added even when no target was found, so the positions in the list
            // still match the file.
            bnd.handler = ab.handler;
            bnd.arg = ab.arg;
            bnd.dynamicArg = ab.dynamic;
            out.push_back(std::move(bnd));
          }
        }
      }
      if (!rec.enabled) c.setEnabled(false);
      // Runs after the component's own values are set, as it judges the finished component. An
      // empty reason means nothing is wrong.
      if (check && rec.builtin && rec.builtin->validate) {
        auto [prop, why] = rec.builtin->validate(c);
        if (!why.empty()) problems.push_back({fileName(rec.file), json::child(rec.pointer, prop), why});
      }
    }
  }

  // Pass 3: the authored active flags. A check build keeps its roots off, so nothing wakes.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Nodes are switched in list order, so a parent gets its flag before its children. In a check
    // build the children still get theirs, but stay under a root that is off.
    bool on = nodes[i].active && !(check && nodes[i].parent < 0);
    objs[i]->setActive(on);
  }
}

}  // namespace scenefile

void buildScene(const SceneTemplate& scene, Scene& into) {
  // A problem at this point does not stop the load: it goes to the engine's log and the scene
  // keeps everything else that was built.
  std::vector<FileProblem> problems;
  scenefile::buildInto(scene, into, false, problems);
  for (auto& p : problems) into.engine().log().error("scene '" + scene.name + "': " + p.text());
}

std::size_t objectCount(const SceneTemplate& scene) { return scene.nodes.size(); }

namespace {
// The problems of a compile as lines, each once.
void addLines(const std::vector<FileProblem>& found, std::vector<std::string>* problems) {
  // The same text can be found more than once, for example when two scenes use one faulty prefab.
  // The order of first appearance is kept, and a null `problems` drops the lines.
  std::set<std::string> seen;
  for (auto& p : found)
    if (seen.insert(p.text()).second && problems) problems->push_back(p.text());
}

}  // namespace

// What registerSceneFiles compiles, a part at a time: the asset file (its entries, then each
// model), then each scene, which `add` gets when good, or, with `later`, only the name and file
// of every scene, to compile at its first load.
struct SceneFilesCompile::Parts {
  using Add = std::function<void(const std::string&, std::shared_ptr<const SceneTemplate>)>;
  // `engine`, `registry` and the vector behind `later` must outlive this object; a null `later`
  // means every scene is compiled here.
  Parts(Engine& engine, const BehaviourRegistry& registry, const fs::path& assetsDir, Add add,
        std::vector<std::pair<std::string, std::string>>* later)
      : files(engine, registry, assetsDir), dir(assetsDir), add(std::move(add)), later(later) {}

  // Returns whether parts are left, so the call that does the last one already returns false. With
  // three scenes, the calls that compile them return true, true and false; calling again after
  // that is harmless.
  bool step() {
    switch (stage) {
      case Stage::Assets:
        assets = files.loadAssetsInParts("assets.json", found);
        stage = Stage::AssetParts;
        return true;
      case Stage::AssetParts:
        // When the asset file could not be read `assets` is null, and the scenes are still listed
        // and compiled, so their problems are reported in the same run.
        if (assets && assets->next()) return true;
        assets.reset();
        listScenes();
        stage = Stage::Scenes;
        if (later) {  // named only: nothing to compile now
          for (const fs::path& f : scenes) later->emplace_back(f.stem().string(), rel(f));
          // Moves the position to the end, so this call returns false and the compile stage has
          // nothing to do.
          next = scenes.size();
        }
        return next < scenes.size();
      case Stage::Scenes:
        if (next >= scenes.size()) return false;
        // A bad scene is left out, with its problems in `found`, and the next one is compiled all
        // the same.
        if (auto t = files.compileScene(rel(scenes[next]), found)) add(scenes[next].stem().string(), std::move(t));
        return ++next < scenes.size();
    }
    return false;
  }
  static std::string rel(const fs::path& scene) { return (fs::path("scenes") / scene).string(); }
  void listScenes() {
    std::error_code ec;
    // Uses the overloads that set an error code instead of throwing. An error ends the loop, keeps
    // the names read so far and is reported below.
    for (fs::directory_iterator it(dir / "scenes", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".json") scenes.push_back(it->path().filename());
    if (ec) found.push_back({files.displayName("scenes"), "", "cannot list the scene folder: " + ec.message()});
    // A directory is listed in no particular order; sorting gives the same order of scenes and
    // problems on each run.
    std::sort(scenes.begin(), scenes.end());
  }

  enum class Stage { Assets, AssetParts, Scenes } stage = Stage::Assets;
  SceneFiles files;
  fs::path dir;
  Add add;
  std::vector<std::pair<std::string, std::string>>* later;
  std::vector<FileProblem> found;
  std::unique_ptr<AssetFileLoad> assets;
  std::vector<fs::path> scenes;
  std::size_t next = 0;
};

namespace {

// Compiles everything in one go. False means that something had a problem, not that nothing was
// added: `add` has already received each good scene.
bool compileAll(Engine& engine, const BehaviourRegistry& registry, const fs::path& assetsDir,
                std::vector<std::string>* problems, SceneFilesCompile::Parts::Add add) {
  SceneFilesCompile::Parts parts(engine, registry, assetsDir, std::move(add), nullptr);
  while (parts.step()) {}
  addLines(parts.found, problems);
  return parts.found.empty();
}

void registerTemplate(Engine& engine, const std::string& name, std::shared_ptr<const SceneTemplate> t) {
  // The callback shares ownership of the template, so each load of the scene builds from the same
  // compiled data without reading the file again.
  engine.registerScene(name, [t](Scene& s) { buildScene(*t, s); });
}
}  // namespace

bool registerSceneFiles(Engine& engine, const BehaviourRegistry& registry, const fs::path& assetsDir,
                        std::vector<std::string>* problems) {
  return compileAll(engine, registry, assetsDir, problems,
                    [&engine](const std::string& name, std::shared_ptr<const SceneTemplate> t) {
                      registerTemplate(engine, name, std::move(t));
                    });
}

SceneFilesCompile::SceneFilesCompile(const BehaviourRegistry& registry, const fs::path& assetsDir,
                                     bool scenesWhenLoaded)
    : out_(std::make_shared<CompiledSceneFiles>()) {
  out_->assetsDir = assetsDir;
  out_->holder = std::make_unique<Engine>();
  out_->holder->log().setEcho(false, false);
  // The callback keeps a reference to the result, not to this object. It stays valid because out_
  // holds the result on the heap and, being declared first, is destroyed after parts_.
  CompiledSceneFiles& c = *out_;
  parts_ = std::make_unique<Parts>(
      *c.holder, registry, assetsDir,
      [&c](const std::string& name, std::shared_ptr<const SceneTemplate> t) {
        c.scenes.emplace_back(name, std::move(t));
      },
      scenesWhenLoaded ? &c.later : nullptr);
}

SceneFilesCompile::~SceneFilesCompile() = default;

// Also false once take() has let the parts go.
bool SceneFilesCompile::step() { return parts_ && parts_->step(); }

std::shared_ptr<CompiledSceneFiles> SceneFilesCompile::take() {
  // A second call returns the same result and does not add the problem lines again.
  if (!parts_) return out_;
  while (parts_->step()) {}
  addLines(parts_->found, &out_->problems);
  parts_.reset();  // its compiler uses the holder engine, which goes with what it made
  return out_;
}

std::shared_ptr<CompiledSceneFiles> compileSceneFiles(const BehaviourRegistry& registry, const fs::path& assetsDir,
                                                      bool scenesWhenLoaded) {
  return SceneFilesCompile(registry, assetsDir, scenesWhenLoaded).take();
}

LaterScenes::LaterScenes(Engine& engine, const BehaviourRegistry& registry, const fs::path& assetsDir,
                         SceneFileProblems problems)
    : compiler_(engine, registry, assetsDir), problems_(std::move(problems)) {}

LaterScenes::~LaterScenes() = default;

void LaterScenes::add(const std::string& name, const std::string& relPath) { scenes_[name].file = relPath; }

bool LaterScenes::compile(const std::string& name) {
  auto it = scenes_.find(name);
  // A name never added counts as good, since there is nothing to compile for it.
  if (it == scenes_.end()) return true;
  Entry& e = it->second;
  // Both outcomes are remembered: a good scene is compiled once, and a bad one is neither tried
  // nor reported again.
  if (e.compiled || e.failed) return !e.failed;
  std::vector<FileProblem> found;
  e.compiled = compiler_.compileScene(e.file, found);
  if (e.compiled) return true;
  // Set before the report, so a handler that asks for this scene again gets false instead of
  // starting another compile.
  e.failed = true;
  std::vector<std::string> lines;
  addLines(found, &lines);
  if (problems_) problems_(name, lines);
  return false;
}

void LaterScenes::build(const std::string& name, Scene& into) {
  auto it = scenes_.find(name);
  // Compiles on the first load unless compile() was called earlier. After a failure nothing is
  // created in `into`.
  if (it != scenes_.end() && compile(name)) buildScene(*it->second.compiled, into);
}

std::shared_ptr<LaterScenes> registerCompiledScenes(Engine& engine, CompiledSceneFiles& files,
                                                    const BehaviourRegistry& registry, SceneFileProblems problems) {
  // The templates hold references to these assets, which stay the same objects in their new store.
  if (files.holder) engine.assets().adoptAll(std::move(files.holder->assets()));
  for (auto& [name, t] : files.scenes) registerTemplate(engine, name, std::move(t));
  std::shared_ptr<LaterScenes> later;
  if (!files.later.empty()) {
    // The default handler keeps a reference to the engine, and logs each problem followed by one
    // line with their number.
    if (!problems)
      problems = [&engine](const std::string& scene, const std::vector<std::string>& lines) {
        for (auto& l : lines) engine.log().error(l);
        engine.log().error("scene '" + scene + "' has " + std::to_string(lines.size()) + " problem(s); built empty");
      };
    later = std::make_shared<LaterScenes>(engine, registry, files.assetsDir, std::move(problems));
    for (auto& [name, rel] : files.later) {
      later->add(name, rel);
      // Each registered callback shares ownership of `later`, so it lives on even if the caller
      // drops the returned pointer. The name is copied into the callback, because files.later is
      // cleared below.
      engine.registerScene(name, [later, name = name](Scene& s) { later->build(name, s); });
    }
  }
  // Leaves `files` empty, so a second call with it would register nothing. The holder engine can
  // go now that its assets have moved to the new store.
  files.scenes.clear();
  files.later.clear();
  files.holder.reset();
  return later;
}

}  // namespace sc
