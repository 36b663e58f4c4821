// Compiled scenes to scene objects, and the registration of a folder of scene files.
#include <algorithm>
#include <set>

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

void buildInto(const SceneTemplate& t, Scene& into, bool check, std::vector<FileProblem>& problems) {
  const std::vector<Node>& nodes = t.nodes;
  auto fileName = [&](int f) -> std::string {
    return f >= 0 && static_cast<std::size_t>(f) < t.files.size() ? t.files[static_cast<std::size_t>(f)] : "?";
  };
  std::vector<GameObject*> objs(nodes.size(), nullptr);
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
          list.clear();
          bool gone = false;
          list.resize(fs.values.size());
          for (std::size_t e = 0; e < fs.values.size(); ++e) {
            const Value& v = fs.values[e];
            switch (v.kind) {
              case Value::Kind::Plain: list[e] = v.plain; break;
              case Value::Kind::Asset:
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
          bool ok = fs.info->isList ? fs.info->setList(b, list, err) : fs.info->set(b, list.front(), err);
          if (!ok) problems.push_back(problemAt(fileName(fs.file), fs.pointer, err));
        }
      } else {
        for (auto& p : rec.props) p.apply(c);
        if (rec.builtin->bindings) {
          auto& out = rec.builtin->bindings(c);
          out.clear();
          for (auto& ab : rec.bindings) {
            Binding bnd;
            if (ab.target.node >= 0 && ab.comp >= 0) {
              auto t = static_cast<std::size_t>(ab.target.node);
              if (static_cast<std::size_t>(ab.comp) < nodes[t].comps.size())
                bnd.target =
                    Ref<Behaviour>(dynamic_cast<Behaviour*>(comps[base[t] + static_cast<std::size_t>(ab.comp)]));
            }
            bnd.handler = ab.handler;
            bnd.arg = ab.arg;
            bnd.dynamicArg = ab.dynamic;
            out.push_back(std::move(bnd));
          }
        }
      }
      if (!rec.enabled) c.setEnabled(false);
      if (check && rec.builtin && rec.builtin->validate) {
        auto [prop, why] = rec.builtin->validate(c);
        if (!why.empty()) problems.push_back({fileName(rec.file), json::child(rec.pointer, prop), why});
      }
    }
  }

  // Pass 3: the authored active flags. A check build keeps its roots off, so nothing wakes.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    bool on = nodes[i].active && !(check && nodes[i].parent < 0);
    objs[i]->setActive(on);
  }
}

}  // namespace scenefile

void buildScene(const SceneTemplate& scene, Scene& into) {
  std::vector<FileProblem> problems;
  scenefile::buildInto(scene, into, false, problems);
  for (auto& p : problems) into.engine().log().error("scene '" + scene.name + "': " + p.text());
}

std::size_t objectCount(const SceneTemplate& scene) { return scene.nodes.size(); }

namespace {
// The problems of a compile as lines, each once.
void addLines(const std::vector<FileProblem>& found, std::vector<std::string>* problems) {
  std::set<std::string> seen;
  for (auto& p : found)
    if (seen.insert(p.text()).second && problems) problems->push_back(p.text());
}

// Compiles what registerSceneFiles registers; `add` gets each good scene, or, with `later`, the
// name and file of every scene, to compile at its first load.
template <class Add>
bool compileAll(Engine& engine, const BehaviourRegistry& registry, const fs::path& assetsDir,
                std::vector<std::string>* problems, Add&& add,
                std::vector<std::pair<std::string, std::string>>* later = nullptr) {
  SceneFiles files(engine, registry, assetsDir);
  std::vector<FileProblem> found;
  files.loadAssets("assets.json", found);
  std::vector<fs::path> scenes;
  std::error_code ec;
  fs::path dir = assetsDir / "scenes";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") scenes.push_back(it->path().filename());
  if (ec) found.push_back({files.displayName("scenes"), "", "cannot list the scene folder: " + ec.message()});
  std::sort(scenes.begin(), scenes.end());
  for (auto& f : scenes) {
    const std::string rel = (fs::path("scenes") / f).string();
    if (later) later->emplace_back(f.stem().string(), rel);
    else if (auto t = files.compileScene(rel, found)) add(f.stem().string(), std::move(t));
  }
  addLines(found, problems);
  return found.empty();
}

void registerTemplate(Engine& engine, const std::string& name, std::shared_ptr<const SceneTemplate> t) {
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

std::shared_ptr<CompiledSceneFiles> compileSceneFiles(const BehaviourRegistry& registry, const fs::path& assetsDir,
                                                      bool scenesWhenLoaded) {
  auto out = std::make_shared<CompiledSceneFiles>();
  out->assetsDir = assetsDir;
  out->holder = std::make_unique<Engine>();
  out->holder->log().setEcho(false, false);
  CompiledSceneFiles& c = *out;
  compileAll(
      *c.holder, registry, assetsDir, &c.problems,
      [&c](const std::string& name, std::shared_ptr<const SceneTemplate> t) {
        c.scenes.emplace_back(name, std::move(t));
      },
      scenesWhenLoaded ? &c.later : nullptr);
  return out;
}

void registerCompiledScenes(Engine& engine, CompiledSceneFiles& files, const BehaviourRegistry* registry,
                            SceneFileProblems problems) {
  // The templates hold references to these assets, which stay the same objects in their new store.
  if (files.holder) engine.assets().adoptAll(std::move(files.holder->assets()));
  for (auto& [name, t] : files.scenes) registerTemplate(engine, name, std::move(t));
  if (!files.later.empty() && registry) {
    // One compiler for them all, so a prefab two scenes use is read once.
    auto compiler = std::make_shared<SceneFiles>(engine, *registry, files.assetsDir);
    if (!problems)
      problems = [&engine](const std::string& scene, const std::vector<std::string>& lines) {
        for (auto& l : lines) engine.log().error(l);
        engine.log().error("scene '" + scene + "' has " + std::to_string(lines.size()) + " problem(s); built empty");
      };
    for (auto& later : files.later) {
      const std::string name = later.first, rel = later.second;
      auto compiled = std::make_shared<std::shared_ptr<const SceneTemplate>>();
      engine.registerScene(name, [compiler, compiled, problems, name, rel](Scene& s) {
        if (!*compiled) {
          std::vector<FileProblem> found;
          *compiled = compiler->compileScene(rel, found);
          if (!*compiled) {
            std::vector<std::string> lines;
            addLines(found, &lines);
            problems(name, lines);
            return;  // tried again at the next load
          }
        }
        buildScene(**compiled, s);
      });
    }
  }
  files.scenes.clear();
  files.later.clear();
  files.holder.reset();
}

}  // namespace sc
