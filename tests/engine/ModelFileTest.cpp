// glTF models: read into the game's axes with their materials, every bad file refused with what
// is wrong, and the asset file and scene files naming the model, the mesh and the problem.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/AssetFile.h"
#include "engine/ModelFile.h"
#include "engine/SceneFile.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Render.h"
#include "tests/engine/TempDir.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

// Packs three bytes into four characters and pads the tail with "=", so the output length is a
// multiple of four. The 80 bytes of triangleBuffer() are 26 groups and two bytes over: 108
// characters, the last one "=". Empty input gives an empty string.
std::string base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes. The
  // loop ends with i on the first byte not yet encoded, which is what the tail below counts from.
  for (; i + 2 < in.size(); i += 3) {
    // Plain char may be signed: the 0x80 byte inside a 1.0f would sign-extend and overwrite the
    // neighbouring bits, hence the casts before shifting.
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += k[(v >> s) & 63];
  }
  // One byte left gives 8 bits, spread over two characters with the low four bits zero; two bytes
  // left give 16 bits over three characters.
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += std::string{k[(v >> 18) & 63], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += std::string{k[(v >> 18) & 63], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

// Appends the elements' raw memory, so T must be plain data and the host little-endian, as glTF
// buffers are.
template <class T>
void put(std::string& b, const std::vector<T>& v) {
  b.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// One triangle in the glTF's right-handed axes, counter-clockwise seen from +Z (its front), its
// normals +Z; indices 0 1 2 as unsigned shorts (plus two bytes of padding).
std::string triangleBuffer() {
  // Positions take bytes 0 to 35, normals 36 to 71 and indices 72 to 79. The buffer views in
  // Gltf::text() and the test that overwrites byte 72 depend on this layout.
  std::string b;
  put(b, std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0});
  put(b, std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1});
  put(b, std::vector<std::uint16_t>{0, 1, 2, 0});
  return b;
}

// A small valid document that tests bend in one place: they replace uri or meshes before calling
// text(), or edit the returned string. Those edits search for exact pieces of JSON, so changing
// the spacing or key order in text() breaks them.
struct Gltf {
  std::string uri = "data:application/octet-stream;base64," + base64(triangleBuffer());
  // Cab has normals and the opaque material with a slot; Glass has neither normals nor a slot, so
  // together they cover the given and the defaulted values.
  std::string meshes =
      R"([{"name": "Cab", "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, "material": 0}]},
                {"name": "Glass", "primitives": [{"attributes": {"POSITION": 0}, "indices": 2, "material": 1}]}])";
  std::string text() const {
    // Accessor 0 is the positions, 1 the normals and 2 the indices; the meshes refer to them by
    // these numbers. The index view is 6 bytes long, leaving the two padding bytes outside it.
    return R"({"asset": {"version": "2.0"},
      "buffers": [{"byteLength": 80, "uri": ")" +
           uri + R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36},
                      {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
                    {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
                    {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}],
      "materials": [{"name": "paint", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}, "extras": {"slot": 1}},
                    {"name": "glass", "pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.3, 0.4, 0.5]},
                     "emissiveFactor": [0.1, 0.2, 0.3], "alphaMode": "BLEND"}],
      "meshes": )" +
           meshes + "}";
  }
};

// Stands in for the folder beside the model: files maps the exact path the reader asks for to its
// bytes, and a path not in the map fails like an unreadable file. With the default empty map only
// embedded buffers can load.
bool read(const std::string& text, Model& m, std::string& err, std::map<std::string, std::string> files = {}) {
  return readModel(
      text,
      [&](const std::string& p, std::string& out) {
        auto it = files.find(p);
        if (it == files.end()) return false;
        out = it->second;
        return true;
      },
      m, err);
}

TEST(ModelFile, MeshesComeInTheGameAxesFacingOutWithTheirMaterials) {
  Model m("M");
  std::string err;
  ASSERT_TRUE(read(Gltf().text(), m, err)) << err;
  ASSERT_EQ(m.meshes.size(), 2u);
  const ModelMesh* cab = m.find("Cab");
  ASSERT_NE(cab, nullptr);
  ASSERT_EQ(cab->primitives.size(), 1u);
  const ModelPrimitive& p = cab->primitives[0];
  // X is mirrored; the triangle is turned round, so its winding still agrees with its normal.
  EXPECT_EQ(p.positions[1], Vec3(-1, 0, 0));
  // Corners are taken through the indices, since that is where the winding lives. Mirrored but
  // left in the order 0 1 2, the edges (-1,0,0) and (0,1,0) would cross to (0,0,-1), against the
  // +Z normal; with two corners swapped the cross is +Z and the dot product 1.
  const Vec3 a = p.positions[p.indices[0]], b = p.positions[p.indices[1]], c = p.positions[p.indices[2]];
  EXPECT_GT(glm::dot(glm::cross(b - a, c - a), p.normals[0]), 0.0f);
  EXPECT_EQ(p.slot, 1);
  EXPECT_FALSE(p.transparent);
  // The file's own min and max say x runs from 0 to 1; after mirroring it runs from -1 to 0, so
  // the bounds have to be in game axes too.
  EXPECT_EQ(cab->boundsMin, Vec3(-1, 0, 0));
  EXPECT_EQ(cab->boundsMax, Vec3(0, 1, 0));

  const ModelPrimitive& g = m.find("Glass")->primitives[0];
  // Material 1 has no "slot" in extras, and -1 is how that shows; material 0 says slot 1.
  EXPECT_EQ(g.slot, -1);
  EXPECT_TRUE(g.transparent);
  EXPECT_FLOAT_EQ(g.color.a, 0.5f);
  EXPECT_FLOAT_EQ(g.emission.g, 0.2f);
  // No normals in the file: each face gets its own, pointing the way its winding does.
  ASSERT_EQ(g.normals.size(), g.positions.size());
  EXPECT_NEAR(g.normals[0].z, 1.0f, 1e-6f);
  EXPECT_EQ(m.find("Door"), nullptr);
}

TEST(ModelFile, ABufferBesideTheModelIsReadThroughTheCallerOnlyFromInsideItsFolder) {
  Model m("M");
  std::string err;
  Gltf g;
  g.uri = "parts/tri.bin";
  ASSERT_TRUE(read(g.text(), m, err, {{"parts/tri.bin", triangleBuffer()}})) << err;
  EXPECT_EQ(m.find("Cab")->primitives[0].positions.size(), 3u);

  struct Case {
    std::string uri, fragment;
  };
  // The fragment repeats the uri: the message has to name the path that was refused.
  for (const Case& c : std::vector<Case>{
           {"missing.bin", "missing.bin"}, {"../tri.bin", "../tri.bin"}, {"/etc/passwd", "/etc/passwd"}}) {
    SCOPED_TRACE(c.uri);
    g.uri = c.uri;
    Model bad("M");
    // The two outside paths are deliberately present in the map, so the callback would deliver
    // them. Only the reader's own path check can refuse them, while missing.bin fails because the
    // callback has nothing for it.
    EXPECT_FALSE(read(g.text(), bad, err, {{"../tri.bin", triangleBuffer()}, {"/etc/passwd", triangleBuffer()}}));
    EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
  }
}

// Embedded buffers are decoded by the reader itself; every way of writing one reads the same
// triangle, and one the library refuses is refused in its words.
TEST(ModelFile, AnEmbeddedBufferReadsTheSameHoweverItIsWritten) {
  const std::string data = base64(triangleBuffer());
  std::string escaped = data;  // JSON may escape a slash
  // Stepping by two passes both the inserted backslash and the slash it pushed along; stepping by
  // one would find the same slash for ever. The data does contain slashes: bytes 45 to 47 are 00
  // 80 3f, the end of a normal's 1.0f, and the last six bits of 3f are 63, which encodes as "/".
  for (std::size_t i = 0; (i = escaped.find('/', i)) != std::string::npos; i += 2) escaped.insert(i, "\\");
  // 82 bytes are 27 groups and one byte over, which reaches the "==" ending that the 80-byte data
  // never does.
  const std::string longer = base64(triangleBuffer() + "ab");  // two bytes more: padded with "=="
  for (const std::string& uri :
       {"data:application/octet-stream;base64," + data, "data:application/gltf-buffer;base64," + data,
        "data:application/octet-stream;base64," + escaped, "data:application/octet-stream;base64," + longer}) {
    SCOPED_TRACE(uri);
    Gltf g;
    g.uri = uri;
    std::string text = g.text();
    // Only the longer data needs its declared length raised to match; 16 is the length of the text
    // being replaced.
    if (uri.find(longer) != std::string::npos) text.replace(text.find("\"byteLength\": 80"), 16, "\"byteLength\": 82");
    Model m("M");
    std::string err;
    ASSERT_TRUE(read(text, m, err)) << err;
    EXPECT_EQ(m.find("Cab")->primitives[0].positions[1], Vec3(-1, 0, 0));
    EXPECT_EQ(m.find("Cab")->primitives[0].indices.size(), 3u);
  }
  // A byte length the data does not have: the library's refusal of the buffer as written.
  std::string text = Gltf().text();
  const std::string length = "\"byteLength\": 80";
  text.replace(text.find(length), length.size(), "\"byteLength\": 81");
  Model m("M");
  std::string err;
  EXPECT_FALSE(read(text, m, err));
  EXPECT_NE(err.find("Failed to decode 'uri'"), std::string::npos) << err;
}

TEST(ModelFile, BadFilesAreRefusedWithWhatIsWrong) {
  // The valid part of a primitive, shared so that each case built on it is wrong in one respect
  // only.
  const std::string prim = R"("attributes": {"POSITION": 0}, "indices": 2)";
  struct Case {
    std::string meshes, fragment;
  };
  // Accessor 2 holds scalars, so it cannot be a POSITION; accessor 0 holds vectors, so it cannot
  // be indices; mode 1 is glTF's line list; and material 7 is past the two that exist.
  const std::vector<Case> cases = {
      {R"([{"primitives": [{)" + prim + "}]}]", "has no name"},
      {R"([{"name": "A", "primitives": [{)" + prim + R"(}]}, {"name": "A", "primitives": [{)" + prim + "}]}]",
       "two meshes are named 'A'"},
      {R"([{"name": "A", "primitives": [{)" + prim + R"(, "mode": 1}]}])", "only triangles"},
      {R"([{"name": "A", "primitives": [{"attributes": {"NORMAL": 1}}]}])", "no POSITION"},
      {R"([{"name": "A", "primitives": [{"attributes": {"POSITION": 2}}]}])", "not three floats"},
      {R"([{"name": "A", "primitives": [{"attributes": {"POSITION": 0}, "indices": 0}]}])", "not scalar"},
      {R"([{"name": "A", "primitives": [{)" + prim + R"(, "material": 7}]}])", "material 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meshes);
    Gltf g;
    g.meshes = c.meshes;
    Model m("M");
    std::string err;
    EXPECT_FALSE(read(g.text(), m, err));
    EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
  }
  // Indices past the vertices, and not JSON at all.
  std::string text = Gltf().text();
  Model m("M");
  std::string err;
  std::string past = text;
  std::string b = triangleBuffer();
  // Byte 72 is the low byte of the first index, so that index turns from 0 into 9.
  b[72] = 9;  // index 9 of 3 vertices
  // Skips the 7 characters of "base64,". Both encodings come from 80 bytes and are equally long,
  // so the old one is replaced exactly.
  past.replace(past.find("base64,") + 7, base64(triangleBuffer()).size(), base64(b));
  EXPECT_FALSE(read(past, m, err));
  EXPECT_NE(err.find("index 9 is past its 3 vertices"), std::string::npos) << err;
  EXPECT_FALSE(read("{ not json", m, err));
  EXPECT_NE(err.find("not a usable glTF 2.0 file"), std::string::npos) << err;
}

// Counts and offsets anywhere up to 2^64: each is refused by the bounds check, not wrapped past
// it (an allocation of 2^62 vertices, a read before or after the buffer).
TEST(ModelFile, SizesAndOffsetsPastTheBufferAreRefusedHoweverLarge) {
  // Both strings must match Gltf::text() character for character, as they are searched for in it.
  const std::string view0 = R"({"buffer": 0, "byteOffset": 0, "byteLength": 36})";
  const std::string acc0 = R"("count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0])";
  struct Case {
    std::string what, from, to, fragment;
  };
  // The numbers are picked so that careless 64-bit sums come out small. With stride 4, 2^62 steps
  // make 2^64, which wraps to 0, and 12 bytes for the last vertex seem to fit in 36. Offset
  // 2^64-12 plus 36 wraps to 24, and view offset 2^64-4 plus 40 wraps to 36.
  const std::vector<Case> cases = {
      {"count 2^62+1, stride 4", acc0, R"("count": 4611686018427387905, "type": "VEC3")",
       "accessor 0 reaches past the end"},
      {"count 2^64-1", acc0, R"("count": 18446744073709551615, "type": "VEC3")", "accessor 0 reaches past the end"},
      {"accessor offset 2^64-12", acc0, acc0 + R"(, "byteOffset": 18446744073709551604)",
       "accessor 0 reaches past the end"},
      {"view offset 2^64-4", view0, R"({"buffer": 0, "byteOffset": 18446744073709551612, "byteLength": 40})",
       "buffer view 0 reaches past the end"},
      {"view length 2^64-1", view0, R"({"buffer": 0, "byteOffset": 0, "byteLength": 18446744073709551615})",
       "past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Gltf().text();
    // Stops a case whose pattern no longer occurs in the document, before replace() is handed
    // npos.
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    // The label doubles as a switch: only the first case mentions a stride, and only it gets the
    // 4-byte one.
    if (c.what.find("stride") != std::string::npos)
      text.replace(text.find(view0), view0.size(),
                   R"({"buffer": 0, "byteOffset": 0, "byteLength": 36, "byteStride": 4})");
    Model m("M");
    std::string err;
    EXPECT_FALSE(read(text, m, err));
    EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
  }
}

// The asset file and a scene naming models, all as text in memory.
struct Files {
  test::Harness h;
  BehaviourRegistry reg;
  // Built from h.engine and reg, so it has to be declared after both.
  SceneFiles files{h.engine, reg, "/mem/assets"};
  std::vector<FileProblem> problems;
  std::string dump() const {
    std::string s;
    for (auto& p : problems) s += p.text() + "\n";
    return s;
  }
  // Searches all problems joined together, so a path prefix such as "objects/0/" asks whether that
  // object has any problem.
  bool has(const std::string& fragment) const { return dump().find(fragment) != std::string::npos; }
};

TEST(ModelFile, TheAssetFileAndTheScenesNameTheModelTheMeshAndTheProblem) {
  Files f;
  f.files.addSource("models/Truck.gltf", Gltf().text());
  f.files.addSource("models/Broken.gltf", "{\"asset\": {\"version\": \"1.0\"}}");
  std::string huge = Gltf().text();
  // Ending the pattern with "min" makes it fit accessor 0 alone, as the normals have the same
  // count and type. At 12 bytes a vertex, 2^62 steps are 3 * 2^64, which also wraps to 0.
  const std::string count = R"("count": 3, "type": "VEC3", "min")";
  huge.replace(huge.find(count), count.size(), R"("count": 4611686018427387905, "type": "VEC3", "min")");
  f.files.addSource("models/Huge.gltf", huge);
  f.files.addSource("assets.json", R"({
    "materials": {"Paint": {"color": "#ff0000"}},
    "models": {"Truck": {"file": "models/Truck.gltf"}, "Broken": {"file": "models/Broken.gltf"}, "Huge": {"file": "models/Huge.gltf"},
               "Gone": {"file": "models/Gone.gltf"}, "Out": {"file": "../secret.gltf"}, "Bare": {}}})");
  // Five of the six models are bad and each must be reported, so loading has to carry on after a
  // failure.
  EXPECT_FALSE(f.files.loadAssets("assets.json", f.problems));
  EXPECT_TRUE(f.has("assets.json:/models/Broken/file: models/Broken.gltf: asset.version is '1.0'")) << f.dump();
  EXPECT_TRUE(
      f.has("assets.json:/models/Huge/file: models/Huge.gltf: mesh 0 'Cab', primitive 0: accessor 0 reaches "
            "past the end of its buffer"))
      << f.dump();
  EXPECT_TRUE(f.has("assets.json:/models/Gone/file: cannot read the model file 'models/Gone.gltf'")) << f.dump();
  EXPECT_TRUE(f.has("assets.json:/models/Out/file: '../secret.gltf' is not a path inside the assets folder"))
      << f.dump();
  EXPECT_TRUE(f.has("assets.json:/models/Bare: a model needs \"file\"")) << f.dump();
  // A model that cannot be used stays, marked broken: scenes naming it still load.
  auto broken = f.h.engine.assets().get<Model>("Broken");
  ASSERT_TRUE(broken.valid());
  EXPECT_TRUE(broken->broken);
  ASSERT_TRUE(f.h.engine.assets().get<Model>("Truck").valid());

  // Cleared so that the count at the end covers the scene's problems alone.
  f.problems.clear();
  f.files.addSource("scenes/S.json", R"({"objects": [
    {"name": "Good", "components": [{"type": "MeshRenderer", "material": "Paint", "model": "Truck", "mesh": "Cab"}]},
    {"name": "Stand In", "components": [{"type": "MeshRenderer", "model": "Broken", "mesh": "Cab"}]},
    {"name": "Typo", "components": [{"type": "MeshRenderer", "model": "Truck", "mesh": "Cabb"}]},
    {"name": "No Mesh", "components": [{"type": "MeshRenderer", "model": "Truck"}]},
    {"name": "No Model", "components": [{"type": "MeshRenderer", "mesh": "Cab"}]},
    {"name": "Unknown", "components": [{"type": "MeshRenderer", "model": "Truk", "mesh": "Cab"}]}]})");
  f.files.compileScene("scenes/S.json", f.problems);
  const std::string s = "scenes/S.json:/objects/";
  EXPECT_TRUE(
      f.has(s + "2/components/0/mesh: model 'Truck' (models/Truck.gltf) has no mesh 'Cabb' (did you mean 'Cab'?)"))
      << f.dump();
  EXPECT_TRUE(f.has(s + "3/components/0/model: needs \"mesh\"")) << f.dump();
  EXPECT_TRUE(f.has(s + "4/components/0/mesh: names a mesh but no usable \"model\"")) << f.dump();
  EXPECT_TRUE(f.has(s + "5/components/0/model: unknown asset 'Truk' (did you mean 'Truck'?)")) << f.dump();
  EXPECT_FALSE(f.has(s + "0/")) << f.dump();
  // The broken model was already reported with the assets; its mesh name cannot be checked, so the
  // scene adds nothing.
  EXPECT_FALSE(f.has(s + "1/")) << f.dump();
  // The unknown model also leaves its mesh without one: that is the fifth.
  EXPECT_EQ(f.problems.size(), 5u) << f.dump();
}

// Start-up in the browser reads the asset file a part at a time: the entries but the models,
// then a model a part, with the same assets and problems in the end as in one go.
TEST(ModelFile, TheAssetFileInPartsReadsAModelAPartToTheSameEnd) {
  auto fill = [](Files& f) {
    f.files.addSource("models/Truck.gltf", Gltf().text());
    f.files.addSource("models/Broken.gltf", "{\"asset\": {\"version\": \"1.0\"}}");
    f.files.addSource("assets.json", R"({"materials": {"Paint": {"color": "#ff0000"}},
      "models": {"Truck": {"file": "models/Truck.gltf"}, "Broken": {"file": "models/Broken.gltf"},
                 "Gone": {"file": "models/Gone.gltf"}}})");
  };
  // Each has its own engine, so assets loaded by one cannot show up in the other.
  Files whole, parts;
  fill(whole);
  fill(parts);
  EXPECT_FALSE(whole.files.loadAssets("assets.json", whole.problems));
  auto load = parts.files.loadAssetsInParts("assets.json", parts.problems);
  ASSERT_NE(load, nullptr);
  EXPECT_TRUE(load->next());
  EXPECT_TRUE(parts.h.engine.assets().get<Material>("Paint").valid());
  EXPECT_EQ(parts.h.engine.assets().find("Truck"), nullptr);
  int models = 0;
  // Counts calls to next(), including the one that returns false: the third model's own call
  // already reports the end, so three models give true, true, false.
  for (bool more = true; more; ++models) more = load->next();
  EXPECT_EQ(models, 3);
  EXPECT_FALSE(load->next());
  EXPECT_FALSE(load->ok());
  // Compares the texts and their order, so the parts must report problems in the same sequence as
  // the single load.
  EXPECT_EQ(parts.dump(), whole.dump());
  for (const char* m : {"Truck", "Broken", "Gone"}) EXPECT_TRUE(parts.h.engine.assets().get<Model>(m).valid()) << m;
  std::vector<FileProblem> none;
  // An asset file that cannot be read gives no loader at all, with the one problem saying why, so
  // callers must check for null.
  EXPECT_EQ(parts.files.loadAssetsInParts("nowhere.json", none), nullptr);
  EXPECT_EQ(none.size(), 1u);
}

TEST(ModelFile, ARendererCopiedFromAPrefabKeepsItsModelMesh) {
  Files f;
  f.files.addSource("models/Truck.gltf", Gltf().text());
  f.files.addSource("assets.json", R"({"models": {"Truck": {"file": "models/Truck.gltf"}}})");
  ASSERT_TRUE(f.files.loadAssets("assets.json", f.problems)) << f.dump();
  GameObject* original = nullptr;
  f.h.load("Copy", [&](Scene& s) {
    original = &s.createObject("Truck");
    auto& r = original->addComponent<MeshRenderer>();
    r.model = f.h.engine.assets().get<Model>("Truck");
    // The second mesh in the file, so a copy that fell back to the first would be noticed.
    r.mesh = "Glass";
  });
  MeshRenderer* copy = f.h.engine.scene().instantiate(*original).getComponent<MeshRenderer>().tryGet();
  ASSERT_NE(copy, nullptr);
  const ModelMesh* m = copy->modelMesh();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "Glass");
  // Changing the name after a successful lookup must take effect: a mesh remembered from before
  // may not be returned for the new name.
  copy->mesh = "Nothing";
  EXPECT_EQ(copy->modelMesh(), nullptr);
}

}  // namespace
}  // namespace sc

// A scene may name a folder where a file should be (a prefab "prefabs"): it reads as no file.
TEST(AssetFile, ReadsAWholeFileAndRefusesAFolderOrNothing) {
  sc::test::TempDir dir;
  { std::ofstream(dir / "a.json", std::ios::binary) << "{\"x\": 1}\n"; }
  // A marker that shows whether a call touched the string: a successful read replaces it, a
  // refused one must leave it alone.
  std::string text = "kept";
  EXPECT_TRUE(sc::readTextFile(dir / "a.json", text));
  EXPECT_EQ(text, "{\"x\": 1}\n");
  text = "kept";
  // On Linux a file stream can open a folder and fail only on reading, so a successful open is not
  // enough to accept the path.
  EXPECT_FALSE(sc::readTextFile(dir.path, text));
  EXPECT_FALSE(sc::readTextFile(dir / "none.json", text));
  EXPECT_EQ(text, "kept");
}
