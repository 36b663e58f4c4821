/*
 * Turns glTF text into the game's meshes by way of the tinygltf library. Embedded base64 buffers
 * are first lifted out of the text; the library then parses the rest and fetches buffers through
 * callbacks sharing one Io, which serve lifted buffers from memory and others from the caller's
 * reader. Each primitive is then checked, mirrored and given normals, material values and bounds.
 * The order matters: indices are proven in range before anything follows them, and triangles are
 * turned before flat normals are computed. The caller's model is assigned last, so a failed read
 * leaves it as it was.
 */
#include "engine/ModelFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>  // the library's writer needs it even without its file access
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string_view>

// The library's own code is built here, without image decoding (the game reads no model
// textures) and without its file access: every file goes through the caller's reader.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

#include "engine/AssetFile.h"

namespace sc {

namespace {

// The user pointer the library hands back to the file callbacks. It lives on readChecked's stack
// through both load attempts. read points at the caller's function, which may be empty, so the
// callbacks test it before calling.
struct Io {
  const ModelFileReader* read;
  std::string lastError;
  // Buffers that were embedded in the file, decoded here, by the name they were given.
  std::map<std::string, std::vector<unsigned char>> embedded;
};

// A buffer beside the model: a plain relative path inside the model's folder tree.
bool safePath(const std::string& p) { return isAssetRelativePath(p); }

// The reader is the only way to a file, so existence is shown by reading it and dropping the text.
// Lifted buffers are looked up first, as the reader knows nothing of them.
bool fileExists(const std::string& path, void* user) {
  auto* io = static_cast<Io*>(user);
  if (io->embedded.count(path)) return true;
  std::string ignored;
  return safePath(path) && *io->read && (*io->read)(path, ignored);
}
// Paths stay as written, with no expansion of a home folder or variables, so safePath judges the
// very string the reader gets.
std::string expand(const std::string& path, void*) { return path; }
// Messages are appended to err, which may already hold text from the library; trimmed later joins
// the lines with semicolons.
bool readWhole(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* io = static_cast<Io*>(user);
  if (auto it = io->embedded.find(path); it != io->embedded.end()) {
    *out = it->second;
    return true;
  }
  std::string text;
  if (!safePath(path)) {
    if (err) *err += "'" + path + "' is not a path inside the model's folder\n";
    return false;
  }
  if (!*io->read || !(*io->read)(path, text)) {
    if (err) *err += "cannot read '" + path + "'\n";
    return false;
  }
  out->assign(text.begin(), text.end());
  return true;
}
bool noWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are never written\n";
  return false;
}
// Images are not used: accept them unread.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

// Strict base64 (padding only at the end); false for anything else, which the library then reads.
bool decodeBase64(std::string_view in, std::vector<unsigned char>& out) {
  // Built once, on first use. Characters outside the alphabet, '=' among them, map to -1, so
  // padding anywhere but at the end fails the sign tests below.
  static const auto table = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(abc[i])] = static_cast<signed char>(i);
    return t;
  }();
  if (in.empty() || in.size() % 4 != 0) return false;
  std::size_t pad = 0;
  while (pad < 2 && in[in.size() - 1 - pad] == '=') ++pad;
  // Each quad gives three bytes, less one for each '='. "TWE=" is one quad with pad 1: 4 / 4 * 3 -
  // 1 = 2 bytes.
  out.resize(in.size() / 4 * 3 - pad);
  unsigned char* o = out.data();
  const std::size_t whole = pad ? in.size() - 4 : in.size();  // quads without padding
  for (std::size_t i = 0; i < whole; i += 4) {
    const int a = table[static_cast<unsigned char>(in[i])], b = table[static_cast<unsigned char>(in[i + 1])],
              c = table[static_cast<unsigned char>(in[i + 2])], d = table[static_cast<unsigned char>(in[i + 3])];
    // -1 has its sign bit set, so the OR of the four is negative as soon as one character is
    // invalid.
    if ((a | b | c | d) < 0) return false;
    const unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 | static_cast<unsigned>(c) << 6 |
                       static_cast<unsigned>(d);
    *o++ = static_cast<unsigned char>(v >> 16);
    *o++ = static_cast<unsigned char>(v >> 8 & 0xff);
    *o++ = static_cast<unsigned char>(v & 0xff);
  }
  // The padded last quad. For "TWE=" the values 19, 22 and 4 make v 0x4D6100, of which 0x4D and
  // 0x61 are kept; with two '=' only the first byte is.
  if (pad) {
    const std::size_t i = whole;
    const int a = table[static_cast<unsigned char>(in[i])], b = table[static_cast<unsigned char>(in[i + 1])];
    const int c = pad == 1 ? table[static_cast<unsigned char>(in[i + 2])] : 0;
    if ((a | b | c) < 0) return false;
    const unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 | static_cast<unsigned>(c) << 6;
    *o++ = static_cast<unsigned char>(v >> 16);
    if (pad == 1) *o++ = static_cast<unsigned char>(v >> 8 & 0xff);
  }
  return !out.empty();
}

// The library decodes embedded buffers ("uri": "data:...;base64,...") a character at a time,
// which is most of the time a model takes to read. They are decoded here instead and handed to
// it as files of their own; the text it parses keeps only their names. A buffer this cannot
// decode stays in the text, for the library to read or refuse.
std::string liftEmbeddedBuffers(const std::string& text, std::map<std::string, std::vector<unsigned char>>& out) {
  static constexpr std::string_view kHeads[] = {"data:application/octet-stream;base64,",
                                                "data:application/gltf-buffer;base64,"};
  std::string result;
  // copied is the end of the input already carried into result; at is where the search goes on. A
  // uri that is skipped moves only at, so its text goes over unchanged with the next append.
  std::size_t copied = 0, at = 0;
  auto space = [&](std::size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    return i;
  };
  while ((at = text.find("\"uri\"", at)) != std::string::npos) {
    std::size_t key = at;
    at += 5;
    std::size_t slashes = 0;  // a quote after an odd number of backslashes is inside a string
    while (slashes < key && text[key - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2) continue;
    std::size_t i = space(at);
    if (i >= text.size() || text[i] != ':') continue;
    i = space(i + 1);
    if (i >= text.size() || text[i] != '"') continue;
    const std::size_t begin = i + 1, end = text.find('"', begin);
    // A string that never closes: the rest is copied as it is, for the library to judge.
    if (end == std::string::npos) break;
    std::string_view value(text.data() + begin, end - begin);
    std::string_view data;
    for (auto head : kHeads)
      if (value.substr(0, head.size()) == head) data = value.substr(head.size());
    std::vector<unsigned char> bytes;
    // data is empty for a plain file name or another media type, and an escape such as "\/" fails
    // the strict decoding. Either way the text stays.
    if (data.empty() || !decodeBase64(data, bytes)) continue;
    std::string name;
    // The name must occur nowhere in the text, or a real file of that name would be answered from
    // memory with the wrong bytes.
    for (int n = static_cast<int>(out.size());; ++n) {
      name = "embedded-buffer-" + std::to_string(n) + ".bin";
      if (text.find(name) == std::string::npos && !out.count(name)) break;
    }
    // Copies up to and including the opening quote, and copied then rests on the closing one:
    // {"uri":"data:..."} becomes {"uri":"embedded-buffer-0.bin"}.
    result.append(text, copied, begin - copied);
    result += name;
    copied = end;
    at = end + 1;
    out.emplace(std::move(name), std::move(bytes));
  }
  if (out.empty()) return text;
  result.append(text, copied, std::string::npos);
  return result;
}

// Makes a library message, which may span several lines, into a single line.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ';';
  return s;
}

// The accessor's elements as floats (VEC3 of float) or whole numbers (indices).
bool accessorView(const tinygltf::Model& m, int index, const unsigned char*& data, std::size_t& stride,
                  const tinygltf::Accessor*& acc, std::string& err) {
  // On success data points into the model's own buffer, so it holds only while m is unchanged, and
  // each of the acc->count elements at data + i * stride is proven to lie inside the view.
  // readVec3s and readIndices rely on this and check no bounds themselves; they only judge the
  // type.
  if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size()) {
    err = "accessor " + std::to_string(index) + " does not exist";
    return false;
  }
  acc = &m.accessors[static_cast<std::size_t>(index)];
  if (acc->sparse.isSparse) {
    err = "accessor " + std::to_string(index) + " is sparse (not supported)";
    return false;
  }
  if (acc->bufferView < 0 || static_cast<std::size_t>(acc->bufferView) >= m.bufferViews.size()) {
    err = "accessor " + std::to_string(index) + " has no buffer view";
    return false;
  }
  const auto& view = m.bufferViews[static_cast<std::size_t>(acc->bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m.buffers.size()) {
    err = "buffer view " + std::to_string(acc->bufferView) + " has no buffer";
    return false;
  }
  const auto& buf = m.buffers[static_cast<std::size_t>(view.buffer)].data;
  const int comp = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc->componentType));
  const int count = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc->type));
  if (comp <= 0 || count <= 0) {
    err = "accessor " + std::to_string(index) + " has an unknown type";
    return false;
  }
  const std::size_t elem = static_cast<std::size_t>(comp) * static_cast<std::size_t>(count);
  // A byteStride of 0 means the elements are tightly packed.
  stride = view.byteStride ? view.byteStride : elem;
  // Every sum and product checked: a file's offsets and counts can be anything up to 2^64.
  std::size_t viewEnd = 0, begin = 0, need = 0;
  if (__builtin_add_overflow(view.byteOffset, view.byteLength, &viewEnd) || viewEnd > buf.size()) {
    err = "buffer view " + std::to_string(acc->bufferView) + " reaches past the end of its buffer";
    return false;
  }
  bool past = __builtin_add_overflow(view.byteOffset, acc->byteOffset, &begin);
  need = begin;
  // The last element needs only its own bytes, not a full stride: from begin 0, three elements of
  // 12 bytes at stride 16 need 2 * 16 + 12 = 44. A count of 0 is kept out because count - 1 would
  // wrap.
  if (!past && acc->count > 0) {
    std::size_t span = 0;
    past = __builtin_mul_overflow(stride, acc->count - 1, &span) || __builtin_add_overflow(begin, span, &need) ||
           __builtin_add_overflow(need, elem, &need);
  }
  if (past || need > viewEnd) {
    err = "accessor " + std::to_string(index) + " reaches past the end of its buffer";
    return false;
  }
  data = buf.data() + begin;
  return true;
}

// Reads positions and normals alike, so both get the same mirroring and the same refusal of NaN
// and infinity. out may be partly filled on failure; readChecked then drops the whole primitive.
bool readVec3s(const tinygltf::Model& m, int index, std::vector<Vec3>& out, std::string& err) {
  const unsigned char* p;
  std::size_t stride;
  const tinygltf::Accessor* a;
  if (!accessorView(m, index, p, stride, a, err)) return false;
  if (a->type != TINYGLTF_TYPE_VEC3 || a->componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
    err = "accessor " + std::to_string(index) + " is not three floats";
    return false;
  }
  // The count has been held against the buffer's size by now, so an absurd count in the file does
  // not reach this allocation.
  out.resize(a->count);
  for (std::size_t i = 0; i < a->count; ++i) {
    float v[3];
    // Copied rather than cast, since an offset from the file need not be aligned for a float.
    std::memcpy(v, p + i * stride, sizeof v);
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
      err = "accessor " + std::to_string(index) + " holds a value that is not a number";
      return false;
    }
    out[i] = Vec3(-v[0], v[1], v[2]);  // mirrored into the game's axes
  }
  return true;
}

// Widens 8, 16 or 32 bit indices to 32 bits. Whether each names an existing vertex is left to
// readChecked, which knows the number of positions.
bool readIndices(const tinygltf::Model& m, int index, std::vector<std::uint32_t>& out, std::string& err) {
  const unsigned char* p;
  std::size_t stride;
  const tinygltf::Accessor* a;
  if (!accessorView(m, index, p, stride, a, err)) return false;
  if (a->type != TINYGLTF_TYPE_SCALAR) {
    err = "index accessor " + std::to_string(index) + " is not scalar";
    return false;
  }
  out.resize(a->count);
  for (std::size_t i = 0; i < a->count; ++i) {
    const unsigned char* e = p + i * stride;
    switch (a->componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[i] = *e; break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, e, 2);
        out[i] = v;
        break;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&out[i], e, 4); break;
      default: err = "index accessor " + std::to_string(index) + " is not of unsigned whole numbers"; return false;
    }
  }
  return true;
}

// Fewer than three values leave the fallback whole, three replace the colour but keep its alpha,
// and four replace the alpha too. An emissive (1, 0.5, 0) over (0, 0, 0, 1) gives (1, 0.5, 0, 1).
Color factor(const std::vector<double>& f, Color fallback) {
  if (f.size() >= 3)
    fallback = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]), fallback.a};
  if (f.size() >= 4) fallback.a = static_cast<float>(f[3]);
  return fallback;
}

// The normal of each flat face, for a primitive that has none.
void flatNormals(ModelPrimitive& p) {
  // Each triangle gets three vertices of its own, since a shared vertex could hold only one
  // normal: a quad of 4 vertices and 6 indices comes out with 6 vertices and indices 0 to 5.
  // Vertices in no triangle vanish. The indices must already be in range and the triangles turned,
  // or the normals would face inwards.
  std::vector<Vec3> pos, nrm;
  std::vector<std::uint32_t> idx;
  for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3) {
    const Vec3 a = p.positions[p.indices[t]], b = p.positions[p.indices[t + 1]], c = p.positions[p.indices[t + 2]];
    Vec3 n = glm::cross(b - a, c - a);
    const float l = glm::length(n);
    // A triangle with next to no area has no direction, and dividing by its length could give NaN,
    // so it gets straight up.
    n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
    for (const Vec3& v : {a, b, c}) {
      idx.push_back(static_cast<std::uint32_t>(pos.size()));
      pos.push_back(v);
      nrm.push_back(n);
    }
  }
  p.positions = std::move(pos);
  p.normals = std::move(nrm);
  p.indices = std::move(idx);
}

}  // namespace

namespace {

bool readChecked(const std::string& text, const ModelFileReader& readFile, Model& out, std::string& error) {
  tinygltf::TinyGLTF loader;
  Io io{&readFile, {}};
  tinygltf::FsCallbacks fs{&fileExists, &expand, &readWhole, &noWrite, &io};
  loader.SetFsCallbacks(fs);
  loader.SetImageLoader(&skipImage, nullptr);
  tinygltf::Model g;
  std::string err, warn;
  // Lifted before the load, because the library asks for the buffers by their new names while it
  // parses.
  const std::string lifted = liftEmbeddedBuffers(text, io.embedded);
  bool loaded =
      loader.LoadASCIIFromString(&g, &err, &warn, lifted.data(), static_cast<unsigned int>(lifted.size()), "");
  if (!loaded && !io.embedded.empty()) {
    // A file the library refuses is refused in its own words, about the file as written.
    io.embedded.clear();
    g = tinygltf::Model();
    err.clear();
    warn.clear();
    loaded = loader.LoadASCIIFromString(&g, &err, &warn, text.data(), static_cast<unsigned int>(text.size()), "");
  }
  if (!loaded) {
    error = "not a usable glTF 2.0 file: " + trimmed(err.empty() ? warn : err);
    return false;
  }
  // A prefix test: "2.0" and "2.1" pass, "1.0" does not.
  if (g.asset.version.rfind("2.", 0) != 0) {
    error = "asset.version is '" + g.asset.version + "': only glTF 2.x is read";
    return false;
  }
  std::vector<ModelMesh> meshes;
  std::set<std::string> names;
  for (std::size_t mi = 0; mi < g.meshes.size(); ++mi) {
    const auto& gm = g.meshes[mi];
    const std::string where = "mesh " + std::to_string(mi) + (gm.name.empty() ? "" : " '" + gm.name + "'");
    if (gm.name.empty()) {
      error = where + " has no name: scene files name the mesh they draw";
      return false;
    }
    if (!names.insert(gm.name).second) {
      error = "two meshes are named '" + gm.name + "'";
      return false;
    }
    ModelMesh mesh;
    mesh.name = gm.name;
    bool first = true;
    for (std::size_t pi = 0; pi < gm.primitives.size(); ++pi) {
      const auto& gp = gm.primitives[pi];
      const std::string pw = where + ", primitive " + std::to_string(pi) + ": ";
      if (gp.mode != TINYGLTF_MODE_TRIANGLES) {
        error = pw + "only triangles are drawn (mode " + std::to_string(gp.mode) + ")";
        return false;
      }
      ModelPrimitive p;
      std::string e;
      auto pos = gp.attributes.find("POSITION");
      if (pos == gp.attributes.end()) {
        error = pw + "has no POSITION";
        return false;
      }
      if (!readVec3s(g, pos->second, p.positions, e)) {
        error = pw + e;
        return false;
      }
      if (gp.indices >= 0) {
        if (!readIndices(g, gp.indices, p.indices, e)) {
          error = pw + e;
          return false;
        }
      } else {
        // Without an index accessor the vertices are taken in order, three a triangle. Writing
        // that out as indices lets the checks and the turning below treat both kinds alike.
        p.indices.resize(p.positions.size());
        for (std::size_t i = 0; i < p.indices.size(); ++i) p.indices[i] = static_cast<std::uint32_t>(i);
      }
      if (p.indices.size() % 3 != 0) {
        error = pw + "needs three indices a triangle, has " + std::to_string(p.indices.size());
        return false;
      }
      // The steps after this, flatNormals among them, follow the indices without checking them
      // again.
      for (std::uint32_t i : p.indices)
        if (i >= p.positions.size()) {
          error =
              pw + "index " + std::to_string(i) + " is past its " + std::to_string(p.positions.size()) + " vertices";
          return false;
        }
      // Mirroring X turned every triangle inside out: turn each round again.
      for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3) std::swap(p.indices[t + 1], p.indices[t + 2]);
      auto nrm = gp.attributes.find("NORMAL");
      if (nrm != gp.attributes.end()) {
        if (!readVec3s(g, nrm->second, p.normals, e)) {
          error = pw + e;
          return false;
        }
        if (p.normals.size() != p.positions.size()) {
          error = pw + "has " + std::to_string(p.normals.size()) + " normals for " +
                  std::to_string(p.positions.size()) + " positions";
          return false;
        }
      } else {
        flatNormals(p);
      }
      // Without a material the primitive keeps its default colours, and without extras.slot its
      // default slot.
      if (gp.material >= 0) {
        if (static_cast<std::size_t>(gp.material) >= g.materials.size()) {
          error = pw + "material " + std::to_string(gp.material) + " does not exist";
          return false;
        }
        const auto& mat = g.materials[static_cast<std::size_t>(gp.material)];
        p.color = factor(mat.pbrMetallicRoughness.baseColorFactor, p.color);
        p.emission = factor(mat.emissiveFactor, Color{0, 0, 0, 1});
        p.emission.a = 1;
        p.transparent = mat.alphaMode == "BLEND";
        if (mat.extras.IsObject() && mat.extras.Has("slot")) {
          const auto& s = mat.extras.Get("slot");
          if (!s.IsInt() || s.GetNumberAsInt() < 0) {
            error = "material '" + mat.name + "': extras.slot must be a whole number of 0 or more";
            return false;
          }
          p.slot = s.GetNumberAsInt();
        }
      }
      // positions[0] below needs at least one vertex. The test follows flatNormals because that
      // empties a primitive without triangles. The mesh itself is still added, so its name stays
      // known even with nothing to draw.
      if (p.positions.empty()) continue;
      p.boundsMin = p.boundsMax = p.positions[0];
      for (const Vec3& v : p.positions) {
        p.boundsMin = glm::min(p.boundsMin, v);
        p.boundsMax = glm::max(p.boundsMax, v);
      }
      // The first kept primitive sets the mesh's bounds instead of widening them, or their initial
      // values would be counted in.
      mesh.boundsMin = first ? p.boundsMin : glm::min(mesh.boundsMin, p.boundsMin);
      mesh.boundsMax = first ? p.boundsMax : glm::max(mesh.boundsMax, p.boundsMax);
      first = false;
      mesh.primitives.push_back(std::move(p));
    }
    meshes.push_back(std::move(mesh));
  }
  out.meshes = std::move(meshes);
  return true;
}

}  // namespace

// Whatever the file holds, the answer is a model or a reason: nothing it says (a size past
// memory, a library's own throw) gets out as an exception.
bool readModel(const std::string& text, const ModelFileReader& readFile, Model& out, std::string& error) {
  // bad_alloc has its handler first, since it is a std::exception too and the general one would
  // take it.
  try {
    return readChecked(text, readFile, out, error);
  } catch (const std::bad_alloc&) {
    error = "too large to read";
  } catch (const std::exception& e) {
    error = std::string("cannot be read: ") + e.what();
  }
  return false;
}

}  // namespace sc
