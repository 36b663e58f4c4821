/*
 * Turns the JSON text of an asset file into entries of an AssetStore and appends a problem for
 * what it refuses. AssetFileLoad parses the text on its first next(), lets AssetReader go through
 * the sections, and then reads one model per call; loadAssetText runs that loop to its end and
 * loadAssetFile feeds it from disk. Entry handlers report into a shared json::Diag instead of
 * returning errors, so an entry counts as good when the problem count is the same after its keys
 * as before. The parsed tree has to stay in place until the last model is read, because the
 * waiting models are pointers into it.
 */
#include "engine/AssetFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>

#include "engine/ModelFile.h"
#include "platform/Animation.h"

namespace sc {

using json::Value;

bool readTextFile(const std::filesystem::path& file, std::string& out) {
  // A folder opens as a stream here, and its end can lie at an offset near 2^63: only files.
  std::error_code ec;
  // With the error code passed in, a path that is missing or cannot be queried gives false here
  // instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  // Binary, so that the end offset equals the number of bytes read() will deliver; a translated
  // text stream could hand over fewer.
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // In one read where the size is known: a stream copied through a string stream costs about as
  // much as parsing what it holds.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 when the stream cannot be positioned; the chunk-wise copy further down takes
  // over then.
  if (size >= 0 && in) {
    std::string text(static_cast<std::size_t>(size), '\0');
    // A file that shrank since its size was taken ends the read early and counts as a failure.
    // `out` is assigned after this point, so it keeps its old content on failure.
    if (!in.read(text.data(), size)) return false;
    out = std::move(text);
    return true;
  }
  // The failed seek left error bits set, and they would be mistaken for a failed read after the
  // copy.
  in.clear();
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

namespace {

using KeyFn = std::function<void(const Value&, const std::string&)>;

// Runs the handler of every key of an object and reports the keys nobody handles.
void readKeys(const Value& obj, const std::string& ptr, json::Diag& d,
              const std::vector<std::pair<const char*, KeyFn>>& keys) {
  // Handlers run in the order the object yields its keys, not in table order, so a handler must
  // not rely on another having run. Keys that are absent simply leave their handler uncalled; a
  // required key needs its own check.
  for (auto& [k, v] : obj.items()) {
    bool known = false;
    for (auto& [name, fn] : keys)
      if (k == name) {
        fn(v, json::child(ptr, k));
        known = true;
        break;
      }
    if (!known) {
      std::vector<std::string> names;
      for (auto& kv : keys) names.emplace_back(kv.first);
      d.error(json::child(ptr, k), "unknown key '" + k + "'" + json::suggest(k, names));
    }
  }
}

// Wraps a json reader as a key handler. The slot and the Diag are captured by reference, so the
// handler must not outlive them. The value is read into a temporary first: a bad value is reported
// at its pointer and the slot keeps its default.
template <class T, class R>
KeyFn into(T& slot, R read, json::Diag& d) {
  return [&slot, read, &d](const Value& v, const std::string& p) {
    std::string err;
    T tmp{};
    if (read(v, tmp, err)) slot = tmp;
    else d.error(p, err);
  };
}

// The array size has to match the rows. A size left too large would add rows with a null name,
// from which readEnum would build a std::string; one too small does not compile.
constexpr std::array<std::pair<const char*, Texture::Pattern>, 10> kPatterns = {{
    {"solid", Texture::Pattern::Solid},
    {"stripes", Texture::Pattern::Stripes},
    {"checker", Texture::Pattern::Checker},
    {"bricks", Texture::Pattern::Bricks},
    {"noise", Texture::Pattern::Noise},
    {"panels", Texture::Pattern::Panels},
    {"asphalt", Texture::Pattern::Asphalt},
    {"grass", Texture::Pattern::Grass},
    {"windows", Texture::Pattern::Windows},
    {"ribbons", Texture::Pattern::Ribbons},
}};

constexpr std::array<std::pair<const char*, Track::Property>, 3> kProperties = {{
    {"position", Track::Property::Position},
    {"euler", Track::Property::Euler},
    {"scale", Track::Property::Scale},
}};

// Names are collected in table order, so the index that readName gives back also picks the row
// holding the enum value. On failure `out` is left alone.
template <class E, std::size_t N>
bool readEnum(const Value& v, const std::array<std::pair<const char*, E>, N>& table, E& out, std::string& err) {
  std::vector<std::string> names;
  for (auto& [n, e] : table) names.emplace_back(n);
  int i = 0;
  if (!json::readName(v, names, i, err)) return false;
  out = table[static_cast<std::size_t>(i)].second;
  return true;
}

// Reads one asset file into the store. Names are shared across the sections through names_, so a
// sprite and a texture cannot have the same name. The store, the Diag and the file reader are held
// by reference and must outlive the reader, and so must the tree given to readAllButModels, since
// models_ points into it.
class AssetReader {
 public:
  AssetReader(AssetStore& store, json::Diag& d, const AssetFileReader& readFile)
      : store_(store), d_(d), readFile_(readFile) {}

  void read(const Value& root) {
    if (!readAllButModels(root)) return;
    for (auto& [n, v, p] : models_) model(n, *v, p);
  }

  // Every entry but the models, which are listed for readModel (the costly part, one by one).
  bool readAllButModels(const Value& root) {
    if (!root.is_object()) {
      d_.error("", "expected an object with textures, sprites, materials, audio and animations");
      return false;
    }
    static const std::vector<std::string> kSections = {"textures", "sprites",    "materials",
                                                       "audio",    "animations", "models"};
    // An unknown section is reported, and the known ones are read all the same, so one run shows
    // as many problems as possible.
    for (auto& [k, v] : root.items())
      if (std::find(kSections.begin(), kSections.end(), k) == kSections.end())
        d_.error(json::child("", k), "unknown section '" + k + "'" + json::suggest(k, kSections) +
                                         "; the sections are textures, sprites, materials, audio, animations, models");
    // Textures first: materials name them.
    section(root, "textures", [this](const std::string& n, const Value& v, const std::string& p) { texture(n, v, p); });
    // The order of these calls, not the order in the file, decides who gets a name used twice:
    // with "box" in both sprites and audio, the sprite keeps it and the audio entry is reported.
    section(root, "sprites", [this](const std::string& n, const Value& v, const std::string& p) { sprite(n, v, p); });
    section(root, "audio", [this](const std::string& n, const Value& v, const std::string& p) { audio(n, v, p); });
    section(root, "animations",
            [this](const std::string& n, const Value& v, const std::string& p) { animation(n, v, p); });
    section(root, "materials",
            [this](const std::string& n, const Value& v, const std::string& p) { material(n, v, p); });
    // Models claim their names now, so a clash is reported in the first part, while their files
    // are left for modelAt.
    section(root, "models", [this](const std::string& n, const Value& v, const std::string& p) {
      models_.push_back({n, &v, p});
    });
    // True means the sections were gone through, not that they were free of problems; those show
    // in the Diag.
    return true;
  }
  std::size_t modelCount() const { return models_.size(); }
  // `i` must be below modelCount(); there is no check here. AssetFileLoad::next keeps to that.
  void modelAt(std::size_t i) { model(std::get<0>(models_[i]), *std::get<1>(models_[i]), std::get<2>(models_[i])); }

 private:
  using EntryFn = std::function<void(const std::string&, const Value&, const std::string&)>;

  // Calls `fn` for the entries of one section that have an unused, non-empty name and are objects.
  // A section that is absent is fine.
  void section(const Value& root, const char* name, const EntryFn& fn) {
    auto it = root.find(name);
    if (it == root.end()) return;
    std::string ptr = json::child("", name);
    if (!it->is_object()) {
      d_.error(ptr, std::string("expected an object of ") + name + " by name, got " + json::describe(*it));
      return;
    }
    for (auto& [n, v] : it->items()) {
      std::string p = json::child(ptr, n);
      if (n.empty()) {
        d_.error(p, "an asset needs a name");
        continue;
      }
      auto seen = names_.find(n);
      if (seen != names_.end()) {
        d_.error(p, "asset name '" + n + "' is already used at " + seen->second);
        continue;
      }
      // Claimed before the entry itself is checked, so a bad entry still holds its name and a
      // later one with that name is reported as a duplicate.
      names_[n] = p;
      if (!v.is_object()) {
        d_.error(p, "expected an object, got " + json::describe(v));
        continue;
      }
      fn(n, v, p);
    }
  }

  void texture(const std::string& n, const Value& v, const std::string& p) {
    Texture::Pattern pattern = Texture::Pattern::Solid;
    Color a{}, b{0, 0, 0, 1};
    float scale = 1;
    std::size_t before = d_.count();
    readKeys(v, p, d_,
             {{"pattern",
               [&](const Value& x, const std::string& q) {
                 std::string err;
                 if (!readEnum(x, kPatterns, pattern, err)) d_.error(q, "pattern: " + err);
               }},
              {"colorA", into(a, json::readColor, d_)},
              {"colorB", into(b, json::readColor, d_)},
              {"scale", into(scale, positive, d_)}});
    // An unchanged count means no key was refused. Otherwise the texture is left out of the store,
    // and a material naming it is then reported too, unless the store already held an asset of
    // that name.
    if (d_.count() == before) store_.add<Texture>(n, pattern, a, b, scale);
  }

  void sprite(const std::string& n, const Value& v, const std::string& p) {
    Color c{};
    std::string icon;
    bool glyph = false;
    std::vector<SpriteShape> shapes;
    std::size_t before = d_.count();
    readKeys(v, p, d_,
             {{"color", into(c, json::readColor, d_)},
              {"icon", into(icon, json::readString, d_)},
              {"glyph", into(glyph, json::readBool, d_)},
              {"shapes", [&](const Value& x, const std::string& q) {
                 // error() is returned just to leave the handler early; a handler gives nothing
                 // back.
                 if (!x.is_array()) return d_.error(q, "expected a list of shapes, got " + json::describe(x));
                 for (std::size_t i = 0; i < x.size(); ++i) shape(x[i], json::child(q, std::to_string(i)), shapes);
               }}});
    // One bad shape drops the whole sprite, though the other shapes were still read so that their
    // problems show as well.
    if (d_.count() != before) return;
    Sprite& s = store_.add<Sprite>(n, c, icon);
    s.glyph = glyph;
    s.shapes = std::move(shapes);
  }

  // One shape of a picture: {"rect": [x, y, w, h], "radius": r}, {"circle": [x, y, r]},
  // {"poly": [x0, y0, x1, y1, ...]} (convex) or {"line": [x0, y0, x1, y1], "width": w}, each with
  // its "color".
  void shape(const Value& v, const std::string& p, std::vector<SpriteShape>& out) {
    if (!v.is_object()) return d_.error(p, "expected a shape object, got " + json::describe(v));
    SpriteShape sh;
    sh.color = {1, 1, 1, 1};
    int kinds = 0;
    std::size_t before = d_.count();
    // Makes the handler for one kind of shape. `kind`, `least` and `pairs` are copied because they
    // are gone once this lambda returns; `sh` and `kinds` are shared by reference, as they live
    // until shape() ends. Without `pairs`, `least` is the exact count; with it, a minimum that
    // must also be even.
    auto numbers = [&](SpriteShape::Kind kind, std::size_t least, bool pairs) {
      return [&, kind, least, pairs](const Value& x, const std::string& q) {
        ++kinds;
        sh.kind = kind;
        std::vector<float> f;
        if (x.is_array())
          for (auto& e : x) {
            // Stopping at the first element that is no number leaves `f` shorter than `x`, which
            // the next check refuses.
            if (!e.is_number()) break;
            f.push_back(e.get<float>());
          }
        // For a poly (least 6, in pairs), 4 numbers are too few, 7 are odd and 8 pass. For a rect,
        // 4 pass and 5 do not.
        if (!x.is_array() || f.size() != x.size() || f.size() < least || (pairs ? f.size() % 2 : f.size() != least))
          return d_.error(q, "expected " + std::string(pairs ? "at least " : "") + std::to_string(least) + " numbers" +
                                 (pairs ? " in pairs" : "") + ", got " + json::describe(x));
        // A rect [1, 2, 30, 40] gives the points (1, 2) and (30, 40), the second being its width
        // and height and not a corner. A circle [5, 6, 2] gives the point (5, 6) and leaves the 2
        // over.
        for (std::size_t i = 0; i + 1 < f.size(); i += 2) sh.points.push_back({f[i], f[i + 1]});
        if (f.size() % 2) sh.size = f.back();  // a circle's radius
      };
    };
    // Shared by "radius" and "width": a rect's corner radius or a line's width ends up in the same
    // `size` field, and 0 stands when neither is given.
    float extra = 0;
    readKeys(v, p, d_,
             {{"rect", numbers(SpriteShape::Kind::Rect, 4, false)},
              {"circle", numbers(SpriteShape::Kind::Circle, 3, false)},
              {"poly", numbers(SpriteShape::Kind::Poly, 6, true)},
              {"line", numbers(SpriteShape::Kind::Line, 4, false)},
              {"radius", into(extra, json::readFloat, d_)},
              {"width", into(extra, json::readFloat, d_)},
              {"color", into(sh.color, json::readColor, d_)}});
    // Asked only when nothing else was reported: a misspelt "rect" already gives an unknown key,
    // and "0 given" on top would say it twice. With two kinds the points of both are mixed in
    // `sh`, so the shape must not be kept.
    if (kinds != 1 && d_.count() == before)
      d_.error(p, "a shape is one of rect, circle, poly or line (" + std::to_string(kinds) + " given)");
    if (d_.count() != before) return;
    // A circle took its size from its own list, which `extra` must not overwrite.
    if (sh.kind != SpriteShape::Kind::Circle) sh.size = extra;
    out.push_back(std::move(sh));
  }

  void audio(const std::string& n, const Value& v, const std::string& p) {
    float length = 1;
    bool music = false;
    std::size_t before = d_.count();
    readKeys(v, p, d_, {{"length", into(length, positive, d_)}, {"music", into(music, json::readBool, d_)}});
    if (d_.count() == before) store_.add<AudioClip>(n, length, music);
  }

  // The handlers write straight into a material that the store does not own yet; it is handed over
  // if no key was refused and is freed otherwise.
  void material(const std::string& n, const Value& v, const std::string& p) {
    auto m = std::make_unique<Material>(n);
    std::size_t before = d_.count();
    readKeys(v, p, d_,
             {{"color", into(m->color, json::readColor, d_)},
              {"emission", into(m->emission, json::readColor, d_)},
              {"transparent", into(m->transparent, json::readBool, d_)},
              {"mainTexture", [&](const Value& x, const std::string& q) {
                 // An explicit null means no texture, the same as leaving the key out.
                 if (x.is_null()) return;
                 std::string name, err;
                 if (!json::readString(x, name, err)) return d_.error(q, err + " (a texture name)");
                 // Looks through the whole store, so textures that were there before this file was
                 // read can be named too.
                 Asset* a = store_.find(name);
                 if (!a) return d_.error(q, "unknown asset '" + name + "'");
                 // The name may belong to another kind of asset, such as a sprite; that gets a
                 // message of its own.
                 auto* t = dynamic_cast<Texture*>(a);
                 if (!t) return d_.error(q, "asset '" + name + "' is not a texture");
                 m->mainTexture = Ref<Texture>(t);
               }}});
    if (d_.count() == before) store_.adopt(std::move(m));
  }

  void animation(const std::string& n, const Value& v, const std::string& p) {
    auto clip = std::make_unique<AnimationClip>(n);
    std::size_t before = d_.count();
    readKeys(v, p, d_,
             {{"loop", into(clip->loop, json::readBool, d_)},
              {"tracks", [&](const Value& x, const std::string& q) {
                 if (!x.is_array()) return d_.error(q, "expected a list of tracks, got " + json::describe(x));
                 for (std::size_t i = 0; i < x.size(); ++i) clip->tracks.push_back(track(x[i], json::child(q, i)));
               }}});
    // track() returns a track even when it reported something, so this check is what keeps a
    // half-read clip out of the store.
    if (d_.count() == before) store_.adopt(std::move(clip));
  }

  // Two kinds of failure end differently. A bad entry (no "file", a wrong type, an unknown key)
  // stores nothing. From the point where the Model is made it is adopted in any case, with
  // `broken` set if its file is refused, unreadable or malformed.
  void model(const std::string& n, const Value& v, const std::string& p) {
    std::string file;
    std::size_t before = d_.count();
    if (!v.contains("file")) d_.error(p, "a model needs \"file\" (a .gltf file in the assets folder)");
    readKeys(v, p, d_, {{"file", into(file, json::readString, d_)}});
    if (d_.count() != before) return;
    auto m = std::make_unique<Model>(n, file);
    const std::string fp = json::child(p, "file");
    std::string text, err;
    if (!isAssetRelativePath(file)) {
      d_.error(fp, "'" + file + "' is not a path inside the assets folder");
      m->broken = true;
    } else if (!readFile_ || !readFile_(file, text)) {
      d_.error(fp, "cannot read the model file '" + file + "'");
      m->broken = true;
    } else {
      // The model's own buffers sit beside it.
      const std::string dir = file.find('/') == std::string::npos ? "" : file.substr(0, file.rfind('/') + 1);
      ModelFileReader beside = [this, dir](const std::string& rel, std::string& out) {
        return readFile_ && readFile_(dir + rel, out);
      };
      if (!readModel(text, beside, *m, err)) {
        d_.error(fp, file + ": " + err);
        m->broken = true;
      }
    }
    store_.adopt(std::move(m));
  }

  Track track(const Value& v, const std::string& p) {
    Track t;
    if (!v.is_object()) {
      d_.error(p, "expected a track {\"path\", \"property\", \"keys\"}, got " + json::describe(v));
      return t;
    }
    if (!v.contains("keys")) d_.error(p, "a track needs \"keys\"");
    readKeys(v, p, d_,
             {{"path", into(t.path, json::readString, d_)},
              {"property",
               [&](const Value& x, const std::string& q) {
                 std::string err;
                 if (!readEnum(x, kProperties, t.property, err)) d_.error(q, "property: " + err);
               }},
              {"keys", [&](const Value& x, const std::string& q) {
                 if (!x.is_array())
                   return d_.error(q, "expected a list of [time, [x, y, z]], got " + json::describe(x));
                 // A bad key is reported and skipped, and the walk goes on, so one pass shows the
                 // other bad keys too.
                 for (std::size_t i = 0; i < x.size(); ++i) {
                   std::string kp = json::child(q, i), err;
                   const Value& k = x[i];
                   Keyframe kf;
                   if (!k.is_array() || k.size() != 2) {
                     d_.error(kp, "expected [time, [x, y, z]], got " + json::describe(k));
                     continue;
                   }
                   if (!json::readFloat(k[0], kf.time, err) || !json::readVec3(k[1], kf.value, err)) {
                     d_.error(kp, "expected [time, [x, y, z]]: " + err);
                     continue;
                   }
                   // Sampling walks the keys in order.
                   if (!t.keys.empty() && kf.time < t.keys.back().time) {
                     d_.error(kp, "key times must not go down (" + k[0].dump() + " after " +
                                      number(t.keys.back().time) + ")");
                     continue;
                   }
                   t.keys.push_back(kf);
                 }
               }}});
    return t;
  }

  // Stream formatting drops trailing zeros: 2.5 prints as "2.5", where std::to_string would give
  // "2.500000".
  static std::string number(float f) {
    std::ostringstream os;
    os << f;
    return os.str();
  }

  // Has the signature of the json readers so that into() can take it. `out` may already hold the
  // refused number on failure, which does no harm there because into() passes a temporary.
  static bool positive(const Value& v, float& out, std::string& err) {
    if (!json::readFloat(v, out, err)) return false;
    if (out <= 0) {
      err = "expected a number above 0, got " + v.dump();
      return false;
    }
    return true;
  }

  AssetStore& store_;
  json::Diag& d_;
  const AssetFileReader& readFile_;
  std::map<std::string, std::string> names_;                                // name -> pointer of its entry
  std::vector<std::tuple<std::string, const Value*, std::string>> models_;  // name, entry, pointer
};

}  // namespace

// Checks the text of the path alone and never touches the disk. A colon is refused at any
// position, which covers drive letters, and both slashes separate parts on every platform.
bool isAssetRelativePath(const std::string& p) {
  if (p.empty() || p[0] == '/' || p[0] == '\\' || p.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  // Parts are compared whole: "a/../b" is refused at its second part, while "a..b" passes. For
  // "a/" the last round starts at the end of the string and compares an empty part, which is still
  // a valid position for compare().
  while (start <= p.size()) {
    std::size_t end = p.find_first_of("/\\", start);
    if (end == std::string::npos) end = p.size();
    if (p.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool loadAssetText(const std::string& text, const std::string& displayName, AssetStore& store,
                   std::vector<FileProblem>& problems, const AssetFileReader& readFile) {
  // next() also returns false together with the last part, so an empty loop body is enough, and a
  // file without models is done after one call.
  AssetFileLoad load(text, displayName, store, problems, readFile);
  while (load.next()) {}
  return load.ok();
}

// Members are initialized in the order they are declared. `diag` and `readFile` must stay above
// `reader`, which keeps references to them, and `before` must be taken before anything is
// reported.
struct AssetFileLoad::Impl {
  Impl(std::string text, const std::string& displayName, AssetStore& store, std::vector<FileProblem>& problems,
       AssetFileReader read)
      : text(std::move(text)),
        problems(problems),
        before(problems.size()),
        diag(displayName, problems),
        readFile(std::move(read)),
        reader(store, diag, readFile) {}
  std::string text;
  std::vector<FileProblem>& problems;
  std::size_t before;
  json::Diag diag;
  AssetFileReader readFile;
  AssetReader reader;
  // Empty until the first next(), and again if the top level is no object. While models wait it
  // must not be reassigned, since the reader points into it.
  std::optional<Value> root;
  bool started = false;
  std::size_t nextModel = 0;
};

AssetFileLoad::AssetFileLoad(std::string text, const std::string& displayName, AssetStore& store,
                             std::vector<FileProblem>& problems, AssetFileReader readFile)
    : impl_(std::make_unique<Impl>(std::move(text), displayName, store, problems, std::move(readFile))) {}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header just
// declares it.
AssetFileLoad::~AssetFileLoad() = default;

// With two models, the first call reads the other sections and returns true, the second reads
// model 0 and returns true, and the third reads model 1 and returns false. False can therefore
// come with work just done.
bool AssetFileLoad::next() {
  Impl& m = *impl_;
  if (!m.started) {
    m.started = true;
    m.root = json::parse(m.text, m.diag);
    m.text.clear();
    if (m.root && !m.reader.readAllButModels(*m.root)) m.root.reset();
    return m.root && m.reader.modelCount() > 0;
  }
  // Calls after the end, or after a parse that failed, land here and do nothing.
  if (!m.root || m.nextModel >= m.reader.modelCount()) return false;
  m.reader.modelAt(m.nextModel++);
  return m.nextModel < m.reader.modelCount();
}

// Compares the length of the caller's list with its length at construction, so problems that other
// code adds to the same list in between count as well.
bool AssetFileLoad::ok() const { return impl_->problems.size() == impl_->before; }

bool loadAssetFile(const std::filesystem::path& file, const std::string& displayName, AssetStore& store,
                   std::vector<FileProblem>& problems) {
  std::string text;
  if (!readTextFile(file, text)) {
    problems.push_back({displayName, "", "cannot read the file"});
    return false;
  }
  const std::filesystem::path dir = file.parent_path();
  // The folder is copied into the function, which is called later from inside the load.
  AssetFileReader beside = [dir](const std::string& rel, std::string& out) {
    // The path is checked again here because a model's buffers come this way too, and model()
    // checks just the path of the model file: "models/../../x" is refused at this point.
    return isAssetRelativePath(rel) && readTextFile(dir.empty() ? std::filesystem::path(rel) : dir / rel, out);
  };
  return loadAssetText(text, displayName, store, problems, beside);
}

}  // namespace sc
