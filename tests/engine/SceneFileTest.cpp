// Scene files, prefabs and the asset file: good files build what they say, bad files are
// rejected with every problem, its JSON pointer and a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/AssetFile.h"
#include "engine/SceneFile.h"
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/BehaviourRegistry.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

// Turns JSON text into assets, prefabs and scenes, and checks either the objects that come out or
// the problems that are reported. The shared fixture owns an engine, a registry of three test
// behaviours and a SceneFiles that is handed file texts by relative path. The order is to add the
// texts, load the asset file, register a scene and then load it into the engine. Problems gather
// in one list, each with its file, pointer and message. The last two tests use real folders
// instead, and the behaviours' handlers write to one log that is global to the program.
std::vector<std::string> gCalls;

// The three handlers cover the parameter kinds that the bindings use here: none, bool and int.
// Each one logs its name and its argument, so a single comparison of gCalls shows which handlers
// ran, with what and in which order.
class Receiver : public Behaviour {
  SC_BEHAVIOUR(Receiver)
 public:
  static void describe(Describe<Receiver>& d) {
    d.handler("Ping", &Receiver::Ping);
    d.handler("SetOn", &Receiver::SetOn);
    d.handler("Level", &Receiver::Level);
  }
  void Ping() { gCalls.push_back("Ping"); }
  void SetOn(bool on) { gCalls.push_back(std::string("SetOn ") + (on ? "true" : "false")); }
  void Level(int n) { gCalls.push_back("Level " + std::to_string(n)); }
};

// Has a Ping too, so a binding to an object with both must name its component.
class Echo : public Behaviour {
  SC_BEHAVIOUR(Echo)
 public:
  // It logs "Echo" and not "Ping", so a call that reached this component in place of a Receiver
  // would show up in gCalls.
  static void describe(Describe<Echo>& d) { d.handler("Ping", &Echo::Ping); }
  void Ping() { gCalls.push_back("Echo"); }
};

// A field of every kind.
class Kinds : public Behaviour {
  SC_BEHAVIOUR(Kinds)
 public:
  // The string is the key used in the JSON, and the member pointer supplies the type that the
  // value is checked against. The misspelt "cuont" in the bad cases is refused with 'count' as the
  // suggestion, and the string "7" for count is refused because the member is an int.
  static void describe(Describe<Kinds>& d) {
    d.field("flag", &Kinds::flag);
    d.field("count", &Kinds::count);
    d.field("speed", &Kinds::speed);
    d.field("label", &Kinds::label);
    d.field("size2", &Kinds::size2);
    d.field("offset", &Kinds::offset);
    d.field("key", &Kinds::key);
    d.field("target", &Kinds::target);
    d.field("body", &Kinds::body);
    d.field("other", &Kinds::other);
    d.field("mat", &Kinds::mat);
    d.field("clip", &Kinds::clip);
    d.field("numbers", &Kinds::numbers);
    d.field("points", &Kinds::points);
    d.field("keys", &Kinds::keys);
    d.field("objects", &Kinds::objects);
    d.field("texts", &Kinds::texts);
  }
  void awake() override { ++awakes; }
  // The starting values differ from what kGoodScene gives, so a field that the loader skipped
  // would fail its check.
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 size2{0, 0};
  Vec3 offset{0, 0, 0};
  KeyCode key = KeyCode::None;
  // References are written as strings with two meanings. For a GameObject the string is an object
  // path; for a RigidBody, Receiver or Text it is also an object path, and the object found must
  // have that component. For a Material or AudioClip it is the name of an asset.
  Ref<GameObject> target;
  Ref<RigidBody> body;
  Ref<Receiver> other;
  Ref<Material> mat;
  Ref<AudioClip> clip;
  List<int> numbers;
  List<Vec3> points;
  List<KeyCode> keys;
  List<Ref<GameObject>> objects;
  List<Ref<Text>> texts;
  // The count covers all instances in all engines of the process, so a test sets it to zero before
  // it relies on it.
  static int awakes;
};
int Kinds::awakes = 0;

// A behaviour has to be added here before a file can name it as a component type. Echo appears in
// no good scene, but the cases on ambiguous handlers and missing components need it.
BehaviourRegistry testRegistry() {
  BehaviourRegistry r;
  r.add<Receiver>();
  r.add<Echo>();
  r.add<Kinds>();
  return r;
}

// Other texts depend on these names: kGoodScene uses Red, Blue, Horn, Icon and BoomUp, and the bad
// cases use Horn and Red as assets of the wrong class. Colours appear in three forms: "#rrggbb",
// three numbers, and four numbers with alpha last. List components run from 0 to 1, so [255, 0, 0]
// is refused in a bad case.
const char* kAssets = R"({
  "textures": {"Bricks": {"pattern": "bricks", "colorA": "#aa5533", "colorB": [1, 1, 1], "scale": 2}},
  "sprites": {"Icon": {"color": "#ffffff", "icon": "pause"}},
  "materials": {"Red": {"color": "#ff0000", "mainTexture": "Bricks"}, "Blue": {"color": [0, 0, 1, 0.5]}},
  "audio": {"Horn": {"length": 1.5}, "Theme": {"length": 60, "music": true}},
  "animations": {"BoomUp": {"loop": true, "tracks": [
    {"path": "Boom", "property": "euler", "keys": [[0, [0, 0, 0]], [2, [0, 0, 40]]]}]}}
})";

// An engine with the test behaviours, the assets above and scene files given as text.
struct Files {
  // The order of these members matters. SceneFiles is built from the engine and the registry, so
  // both must be declared before it; they are then also destroyed after it.
  test::Harness h;
  BehaviourRegistry reg = testRegistry();
  // The root is put in front of the relative paths in reports, which is why the bad cases expect
  // names such as /mem/assets/prefabs/P.json.
  SceneFiles files{h.engine, reg, "/mem/assets"};
  // The list grows over successive calls. A test that goes on after an expected failure clears it
  // first, so that dump() shows only what is new.
  std::vector<FileProblem> problems;

  // The assets come first because compiling a scene looks up names such as "Red". The check is an
  // EXPECT because the fatal ASSERT macros return from the function, which a constructor does not
  // allow.
  Files() {
    files.addSource("assets.json", kAssets);
    EXPECT_TRUE(files.loadAssets("assets.json", problems)) << dump();
  }
  // Adding a path a second time replaces its text, and the recompile test depends on that.
  void add(const std::string& rel, const std::string& text) { files.addSource(rel, text); }
  // Registers and loads "scenes/<name>.json".
  Scene* load(const std::string& name, const std::string& text) {
    // A scene that does not compile gives nullptr before the engine is asked to load anything, and
    // the reasons are then in dump(). On success the pointer is to the engine's current scene,
    // which a later load replaces.
    add("scenes/" + name + ".json", text);
    if (!files.registerScene(name, "scenes/" + name + ".json", problems)) return nullptr;
    h.engine.loadSceneNow(name);
    return &h.engine.scene();
  }
  // The path starts at the scene root, as in "World/Horn". The method returns a reference and so
  // cannot signal a missing object with null; it throws, which ends the test with the path in the
  // message.
  GameObject& obj(const std::string& path) {
    auto r = h.engine.scene().find(path);
    if (!r) throw std::runtime_error("no object " + path);
    return *r;
  }
  std::string dump() const {
    std::string s;
    for (auto& p : problems) s += p.text() + "\n";
    return s;
  }
};

// A path without dots starts at the scene root, "." is the object that holds the component and
// ".." is its parent. From UI/Music, "../../Probe/Recv" climbs to UI, then to the root, and goes
// down to Probe/Recv. From Probe, "../World/Hidden" needs only one step up. Probe also names
// UI/Label, which comes later in the text, so references can be resolved only once the whole file
// has been read.
const char* kGoodScene = R"({
  // Comments are allowed in scene files.
  "objects": [
    {"name": "World", "tag": "Ground", "layer": 10, "position": [1, 2, 3], "euler": [0, 90, 0], "scale": 2,
     "components": [
       {"type": "MeshRenderer", "shape": "cylinder", "materials": ["Red", "Blue"], "castShadows": false},
       {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2, 3, 4]},
       {"type": "RigidBody", "mass": 5, "isKinematic": true, "useGravity": false}
     ],
     "children": [
       {"name": "Hidden", "active": false},
       {"name": "Horn", "components": [
         {"type": "AudioSource", "clip": "Horn", "volume": 0.5, "loop": true},
         {"type": "Animator", "states": {"Up": "BoomUp"}, "defaultState": "Up"},
         {"type": "CapsuleCollider", "radius": 1, "height": 3, "direction": "z", "enabled": false}
       ]}
     ]},
    {"name": "Probe",
     "components": [
       {"type": "Kinds", "flag": true, "count": 7, "speed": 2.5, "label": "hi", "size2": [1, 2],
        "offset": [1, 2, 3], "key": "UpArrow", "target": "World/Horn", "body": "World", "other": "./Recv",
        "mat": "Red", "clip": "Horn", "numbers": [1, 2, 3], "points": [[0, 0, 0], [1, 1, 1]],
        "keys": ["A", "Space"], "objects": ["World", "../World/Hidden", "."], "texts": ["UI/Label"]}
     ],
     "children": [{"name": "Recv", "components": [{"type": "Receiver"}]}]},
    {"name": "UI", "components": [{"type": "Canvas", "referenceSize": [1920, 1080]}],
     "children": [
       {"name": "Label", "components": [{"type": "Text", "text": "Hello", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                         "color": "#ff000080", "align": "left", "fontSize": 40}]},
       {"name": "Go", "components": [{"type": "Button", "onClick": [
         {"target": "Probe/Recv", "handler": "Ping"},
         {"target": "Probe/Recv", "component": "Receiver", "handler": "Level", "arg": 4}]}]},
       {"name": "Music", "components": [{"type": "Toggle", "isOn": false, "onValueChanged": [
         {"target": "../../Probe/Recv", "handler": "SetOn", "dynamic": true}]}]},
       {"name": "Volume", "components": [{"type": "Slider", "minValue": 0, "maxValue": 10, "value": 3,
         "onValueChanged": [{"target": "Probe/Recv", "handler": "Level", "dynamic": true}]}]},
       {"name": "Jack", "components": [{"type": "PadButton", "key": "J", "anchor": [1, 0], "size": [80, 80]},
                                       {"type": "Image", "sprite": "Icon", "fill": "radial", "fillAmount": 0.25}]}
     ]}
  ]
})";

TEST(SceneFile, GoodSceneBuildsObjectsComponentsAndFields) {
  Files f;
  // Other tests load scenes with a Kinds too, so the count has to start again here for the later
  // check on exactly one awake.
  Kinds::awakes = 0;
  // The rest of the test reads the loaded scene, so a failed load stops it here and prints the
  // problems.
  ASSERT_NE(f.load("Good", kGoodScene), nullptr) << f.dump();
  Scene& s = f.h.engine.scene();

  // Scene order is file order, depth first.
  std::vector<std::string> order;
  // World/Hidden is in the expected list although it is inactive: the scene's list holds objects
  // whatever their active state.
  for (auto& o : s.objects()) order.push_back(o->path());
  EXPECT_EQ(order, (std::vector<std::string>{"World", "World/Hidden", "World/Horn", "Probe", "Probe/Recv", "UI",
                                             "UI/Label", "UI/Go", "UI/Music", "UI/Volume", "UI/Jack"}));

  GameObject& world = f.obj("World");
  EXPECT_EQ(world.tag(), "Ground");
  EXPECT_EQ(world.layer(), 10);
  EXPECT_EQ(world.transform().localPosition(), Vec3(1, 2, 3));
  // A single number for "scale" applies to all three axes, so 2 becomes (2, 2, 2).
  EXPECT_EQ(world.transform().localScale(), Vec3(2));
  EXPECT_NEAR(world.transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_FALSE(f.obj("World/Hidden").activeSelf());
  EXPECT_TRUE(f.obj("World/Horn").activeInHierarchy());

  auto mesh = world.getComponent<MeshRenderer>();
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->shape, MeshShape::Cylinder);
  EXPECT_FALSE(mesh->castShadows);
  ASSERT_EQ(mesh->sharedMaterials().size(), 2u);
  EXPECT_EQ(mesh->sharedMaterials()[0]->name(), "Red");
  // This follows two links by name: the scene names the material Red, and the asset file gives Red
  // the texture Bricks.
  EXPECT_EQ(mesh->sharedMaterials()[0]->mainTexture->name(), "Bricks");
  auto box = world.getComponent<BoxCollider>();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(box->center, Vec3(0, 1, 0));
  EXPECT_EQ(box->size, Vec3(2, 3, 4));
  auto body = world.getComponent<RigidBody>();
  EXPECT_EQ(body->mass, 5);
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FALSE(body->useGravity);

  GameObject& horn = f.obj("World/Horn");
  EXPECT_EQ(horn.getComponent<AudioSource>()->clip->name(), "Horn");
  // The fractions compared exactly in this test, such as 0.5, 2.5 and 0.25, have an exact binary
  // form, so no tolerance is needed.
  EXPECT_EQ(horn.getComponent<AudioSource>()->volume, 0.5f);
  EXPECT_TRUE(horn.getComponent<AudioSource>()->loop);
  EXPECT_EQ(horn.getComponent<Animator>()->states.at("Up")->name(), "BoomUp");
  EXPECT_EQ(horn.getComponent<Animator>()->defaultState, "Up");
  auto capsule = horn.getComponent<CapsuleCollider>();
  // The file gives the axis as a letter, and "z" is stored as the number 2.
  EXPECT_EQ(capsule->direction, 2);
  // "enabled": false switches the component off but does not leave it out: getComponent still
  // finds it.
  EXPECT_FALSE(capsule->enabled());

  auto k = f.obj("Probe").getComponent<Kinds>();
  ASSERT_TRUE(k);
  EXPECT_EQ(Kinds::awakes, 1);
  EXPECT_TRUE(k->flag);
  EXPECT_EQ(k->count, 7);
  EXPECT_EQ(k->speed, 2.5f);
  EXPECT_EQ(k->label, "hi");
  EXPECT_EQ(k->size2, Vec2(1, 2));
  EXPECT_EQ(k->offset, Vec3(1, 2, 3));
  EXPECT_EQ(k->key, KeyCode::UpArrow);
  // References are compared by address. An object that merely had the same name or the same values
  // would not pass.
  EXPECT_EQ(k->target.tryGet(), &horn);
  EXPECT_EQ(k->body.tryGet(), body.tryGet());
  EXPECT_EQ(k->other.tryGet(), f.obj("Probe/Recv").getComponent<Receiver>().tryGet());
  EXPECT_EQ(k->mat->name(), "Red");
  EXPECT_EQ(k->clip->name(), "Horn");
  EXPECT_EQ(k->numbers.items(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(k->points.size(), 2u);
  EXPECT_EQ(k->points[1], Vec3(1));
  EXPECT_EQ(k->keys.items(), (std::vector<KeyCode>{KeyCode::A, KeyCode::Space}));
  ASSERT_EQ(k->objects.size(), 3u);
  EXPECT_EQ(k->objects[0].tryGet(), &world);
  // The path was "../World/Hidden": one step up from Probe is the scene root, and the rest goes
  // down from there.
  EXPECT_EQ(k->objects[1].tryGet(), &f.obj("World/Hidden"));
  EXPECT_EQ(k->objects[2].tryGet(), &f.obj("Probe"));
  EXPECT_EQ(k->texts[0]->text, "Hello");
  // Field names are stamped, so a missing reference names its field.
  EXPECT_STREQ(k->target.name(), "target");

  auto label = f.obj("UI/Label").getComponent<Text>();
  EXPECT_EQ(label->rect.anchorMax, Vec2(1, 1));
  EXPECT_EQ(label->align, Text::Align::Left);
  // The colour was "#ff000080". Its last two digits are the alpha, and hexadecimal 80 is 128, so
  // the value is 128 / 255, about 0.502.
  EXPECT_NEAR(label->color.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(f.obj("UI").getComponent<Canvas>()->referenceSize, Vec2(1920, 1080));
  auto pad = f.obj("UI/Jack").getComponent<PadButton>();
  EXPECT_EQ(pad->key, KeyCode::J);
  // The single key "anchor" sets both corners to the same point, while Label above gives anchorMin
  // and anchorMax separately.
  EXPECT_EQ(pad->rect.anchorMin, Vec2(1, 0));
  EXPECT_EQ(pad->rect.anchorMax, Vec2(1, 0));
  auto img = f.obj("UI/Jack").getComponent<Image>();
  EXPECT_EQ(img->sprite->icon, "pause");
  EXPECT_EQ(img->fill, Image::Fill::Radial);
  EXPECT_EQ(img->fillAmount(), 0.25f);
  auto slider = f.obj("UI/Volume").getComponent<Slider>();
  EXPECT_EQ(slider->maxValue(), 10);
  EXPECT_EQ(slider->value(), 3);

  // Bindings fire with their fixed argument or the widget's own value.
  gCalls.clear();
  f.obj("UI/Go").getComponent<Button>()->click();
  // The toggle was loaded with isOn false, so one tap turns it on and the handler receives true.
  f.obj("UI/Music").getComponent<Toggle>()->tap();
  // The binding is dynamic, so Level receives the slider's own value, 7, where the button's second
  // binding passes the 4 written in the file.
  slider->setValue(7, true);
  // The single click on Go accounts for the first two entries: its bindings run in the order of
  // the file, Ping first and then Level with 4.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"Ping", "Level 4", "SetOn true", "Level 7"}));
  EXPECT_EQ(f.h.errors(), 0);
}

TEST(SceneFile, PrefabsWithOverridesNestingAndIndependentCopies) {
  Files f;
  // The wheel has two SphereColliders, so an override has to say which one it means. Its Kinds
  // points to its own child Hub, which shows whether each copy is linked within itself.
  f.add("prefabs/Wheel.json", R"({"name": "Wheel",
    "components": [{"type": "MeshRenderer", "shape": "wheel"}, {"type": "Kinds", "target": "Hub"},
                   {"type": "SphereCollider"}, {"type": "SphereCollider"}],
    "children": [{"name": "Hub"}]})");
  // Inside a prefab, a plain path starts at the prefab's root object, so "Body/Seat" is found
  // under whatever name the car gets. The override key "" is the root of the instance, here
  // WheelR, and "SphereCollider[1]" is the second collider, as the index counts from 0.
  f.add("prefabs/Car.json", R"({"name": "Car", "tag": "Truck",
    "components": [{"type": "Kinds", "target": "Body/Seat", "objects": [".", "Body"], "count": 1}],
    "children": [
      {"name": "Body", "children": [{"name": "Seat"}]},
      {"prefab": "prefabs/Wheel.json", "name": "WheelL", "position": [-1, 0, 0]},
      {"prefab": "prefabs/Wheel.json", "name": "WheelR", "position": [1, 0, 0],
       "overrides": {"": {"MeshRenderer": {"shape": "cylinder"}, "SphereCollider[1]": {"radius": 2}}}}
    ]})");
  // The keys of "overrides" are object paths inside the instance, and "WheelR/Hub" reaches through
  // the car into the nested wheel. Below a path, keys such as tag, active and position set the
  // object itself, while a component type such as Kinds opens the fields of that component. The
  // "components" and "children" of Car2 are added to what the prefab brings.
  ASSERT_NE(f.load("Town", R"({"objects": [
    {"name": "Road"},
    {"prefab": "prefabs/Car.json", "name": "Car1", "position": [0, 0, 5]},
    {"prefab": "prefabs/Car.json", "name": "Car2",
     "overrides": {
       "": {"tag": "Player", "Kinds": {"count": 9}},
       "WheelL": {"active": false, "Kinds": {"target": "Road"}},
       "WheelR/Hub": {"position": [0, 2, 0]}
     },
     "components": [{"type": "Receiver"}],
     "children": [{"name": "Driver"}]}
  ]})"),
            nullptr)
      << f.dump();

  std::vector<std::string> order;
  for (auto& o : f.h.engine.scene().objects()) order.push_back(o->path());
  // An instance is expanded in the place where it is written, with its nested prefabs in their
  // places too. Driver, the child added by the scene, follows the children that come from the
  // prefab.
  EXPECT_EQ(order, (std::vector<std::string>{"Road", "Car1", "Car1/Body", "Car1/Body/Seat", "Car1/WheelL",
                                             "Car1/WheelL/Hub", "Car1/WheelR", "Car1/WheelR/Hub", "Car2", "Car2/Body",
                                             "Car2/Body/Seat", "Car2/WheelL", "Car2/WheelL/Hub", "Car2/WheelR",
                                             "Car2/WheelR/Hub", "Car2/Driver"}));

  auto k1 = f.obj("Car1").getComponent<Kinds>();
  auto k2 = f.obj("Car2").getComponent<Kinds>();
  // Each copy points into itself.
  EXPECT_EQ(k1->target.tryGet(), &f.obj("Car1/Body/Seat"));
  // Car2 overrides count on this same component but not target, so the reference from the prefab
  // still has to lead to its own Seat.
  EXPECT_EQ(k2->target.tryGet(), &f.obj("Car2/Body/Seat"));
  EXPECT_EQ(k1->objects[0].tryGet(), &f.obj("Car1"));
  EXPECT_EQ(k2->objects[1].tryGet(), &f.obj("Car2/Body"));
  // Here the reference comes from Wheel.json, two files below the scene, and still stays within
  // its own wheel.
  EXPECT_EQ(f.obj("Car1/WheelR").getComponent<Kinds>()->target.tryGet(), &f.obj("Car1/WheelR/Hub"));
  // Overrides change only their copy; their paths are the scene's.
  EXPECT_EQ(k1->count, 1);
  EXPECT_EQ(k2->count, 9);
  EXPECT_EQ(f.obj("Car1").tag(), "Truck");
  EXPECT_EQ(f.obj("Car2").tag(), "Player");
  EXPECT_TRUE(f.obj("Car1/WheelL").activeSelf());
  EXPECT_FALSE(f.obj("Car2/WheelL").activeSelf());
  // The override is written in the scene, so "Road" is looked up from the scene root. A path
  // written in the prefab itself may not leave it, as a bad case shows.
  EXPECT_EQ(f.obj("Car2/WheelL").getComponent<Kinds>()->target.tryGet(), &f.obj("Road"));
  EXPECT_EQ(f.obj("Car1/WheelL").getComponent<Kinds>()->target.tryGet(), &f.obj("Car1/WheelL/Hub"));
  EXPECT_EQ(f.obj("Car2/WheelR/Hub").transform().localPosition(), Vec3(0, 2, 0));
  EXPECT_EQ(f.obj("Car1/WheelR/Hub").transform().localPosition(), Vec3(0));
  // Nested overrides and the instance's own pose.
  EXPECT_EQ(f.obj("Car1/WheelL").getComponent<MeshRenderer>()->shape, MeshShape::Wheel);
  // This shape comes from the override in Car.json and not from the scene. WheelL uses the same
  // Wheel.json and keeps its own shape.
  EXPECT_EQ(f.obj("Car1/WheelR").getComponent<MeshRenderer>()->shape, MeshShape::Cylinder);
  EXPECT_EQ(f.obj("Car1/WheelR").transform().localPosition(), Vec3(1, 0, 0));
  auto spheres = f.obj("Car2/WheelR").getComponents<SphereCollider>();
  ASSERT_EQ(spheres.size(), 2u);
  // The first collider is not overridden and keeps the default radius 0.5; only index 1 takes the
  // 2 from Car.json.
  EXPECT_EQ(spheres[0]->radius, 0.5f);
  EXPECT_EQ(spheres[1]->radius, 2);
  EXPECT_EQ(f.obj("Car1").transform().localPosition(), Vec3(0, 0, 5));
  // Car2 gained a Receiver from its "components" list. The next check makes sure that the addition
  // did not reach the prefab shared with Car1.
  EXPECT_TRUE(f.obj("Car2").getComponent<Receiver>());
  EXPECT_FALSE(f.obj("Car1").getComponent<Receiver>());
}

// Compiled prefabs are kept between compiles; a file given a new text is read again, with every
// prefab that includes it, however deep, and so is one that was missing when it was looked for.
TEST(SceneFile, APrefabGivenANewTextIsCompiledAgainWithThoseThatIncludeIt) {
  Files f;
  f.add("prefabs/Wheel.json", R"({"name": "Wheel", "components": [{"type": "MeshRenderer", "shape": "wheel"}]})");
  f.add("prefabs/Axle.json", R"({"name": "Axle", "children": [{"prefab": "prefabs/Wheel.json"}]})");
  f.add("prefabs/Car.json",
        R"({"name": "Car", "children": [{"prefab": "prefabs/Axle.json"}, {"prefab": "prefabs/Seat.json"}]})");
  // The town reaches Wheel.json by two routes, through Car and Axle and through Axle alone, so a
  // new wheel has to show up in both places.
  const std::string town = R"({"objects": [{"prefab": "prefabs/Car.json"}, {"prefab": "prefabs/Axle.json"}]})";
  // The first load has to fail, because Car.json names a Seat.json that has not been added yet.
  EXPECT_EQ(f.load("Town", town), nullptr);
  EXPECT_NE(f.dump().find("missing prefab file 'prefabs/Seat.json'"), std::string::npos) << f.dump();
  f.problems.clear();
  // Only the missing file is added. Car.json is not given again, so the next load passes only if
  // the failed lookup of the seat was not kept as the final answer.
  f.add("prefabs/Seat.json", R"({"name": "Seat"})");
  ASSERT_NE(f.load("Town", town), nullptr) << f.dump();
  EXPECT_EQ(f.obj("Car/Axle/Wheel").getComponent<MeshRenderer>()->shape, MeshShape::Wheel);
  // Car.json and Axle.json keep their texts. The cylinder can appear in the car only if a change
  // two levels down makes both of them compile again.
  f.add("prefabs/Wheel.json", R"({"name": "Wheel", "components": [{"type": "MeshRenderer", "shape": "cylinder"}]})");
  ASSERT_NE(f.load("Town", town), nullptr) << f.dump();
  EXPECT_EQ(f.obj("Car/Axle/Wheel").getComponent<MeshRenderer>()->shape, MeshShape::Cylinder);
  EXPECT_EQ(f.obj("Axle/Wheel").getComponent<MeshRenderer>()->shape, MeshShape::Cylinder);
  EXPECT_TRUE(f.obj("Car/Seat").activeSelf());
}

TEST(SceneFile, ReloadBuildsAFreshSceneEveryTime) {
  Files f;
  ASSERT_NE(f.load("Good", kGoodScene), nullptr) << f.dump();
  // The reset comes after the first load, so only the three reloads are counted and the check
  // below expects 3.
  Kinds::awakes = 0;
  auto first = f.obj("Probe").getComponent<Kinds>();
  // This changes only the live object. The reload must bring back the 7 from the file, which shows
  // that the compiled scene was not touched by it.
  first->count = 100;
  for (int i = 0; i < 3; ++i) {
    // loadScene only asks for the change and the following frame carries it out, unlike
    // loadSceneNow, which the fixture uses.
    f.h.engine.loadScene("Good");
    f.h.frames(1);
  }
  EXPECT_FALSE(first);  // the old scene is gone
  auto k = f.obj("Probe").getComponent<Kinds>();
  EXPECT_EQ(k->count, 7);
  EXPECT_EQ(k->target.tryGet(), &f.obj("World/Horn"));
  EXPECT_EQ(Kinds::awakes, 3);
  // The good scene has 11 objects, so the number shows that reloads replace the old ones and do
  // not pile up.
  EXPECT_EQ(f.h.engine.scene().objects().size(), 11u);
}

// ---- bad files ----

struct BadCase {
  const char* name;
  std::string scene;                         // scenes/Bad.json
  std::map<std::string, std::string> extra;  // further files by relative path
  std::string file;                          // file of the expected problem ("" is the scene)
  // The path of the value inside its own file, with list positions counted from 0. An empty string
  // means the whole document, as for text that is not valid JSON.
  std::string pointer;
  std::string message;  // a fragment of the message
};

// Wraps the components in a scene with one object A, so the first one is at
// /objects/0/components/0. The text in `more` lands inside the objects list right after A and
// therefore has to begin with a comma; an object given there becomes /objects/1.
std::string one(const std::string& components, const std::string& more = "") {
  return R"({"objects": [{"name": "A", "components": [)" + components + "]}" + more + "]}";
}

// Gives an empty string when n is 0 or less.
std::string repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

// The Kinds beside the Receiver registers no handlers. Looking up a handler by name therefore has
// to go through all behaviours of R, and still finds just one with Ping.
const std::string kRecv = R"(, {"name": "R", "components": [{"type": "Receiver"}, {"type": "Kinds"}]})";

// Each row plants one mistake. The file column tells where the blame goes: a mistake inside a
// prefab is reported against the prefab, with a pointer from that file's root, while a bad
// override is reported against the scene that wrote it. An override key of "" leaves an empty step
// in the pointer, as in /objects/0/overrides//Kinds/target.
std::vector<BadCase> badCases() {
  // Two rows depend on counting. In the bad JSON the second comma is the 27th character. In the
  // nesting row the outer object is level 1 and /objects is level 2, so 254 further steps of /0
  // reach level 256; the list inside that one is too deep, and the pointer names the last level
  // allowed.
  return {
      {"bad JSON", R"({"objects": [{"name": "A",, }]})", {}, "", "", "bad JSON: parse error at line 1, column 27"},
      {"not a scene", "[1, 2]", {}, "", "", "expected a scene"},
      {"absurd nesting",
       R"({"objects": )" + std::string(300, '[') + std::string(300, ']') + "}",
       {},
       "",
       "/objects" + repeat("/0", 254),
       "nested deeper than 256"},
      {"duplicate JSON key",
       R"({"objects": [{"name": "A", "layer": 1, "layer": 2}]})",
       {},
       "",
       "/objects/0/layer",
       "key 'layer' is given twice"},
      {"unknown component type",
       one(R"({"type": "BoxColider"})"),
       {},
       "",
       "/objects/0/components/0/type",
       "unknown component type 'BoxColider' (did you mean 'BoxCollider'?)"},
      {"unknown object key",
       R"({"objects": [{"name": "A", "rotation": [0, 0, 0]}]})",
       {},
       "",
       "/objects/0/rotation",
       "unknown key 'rotation'"},
      {"object without a name", R"({"objects": [{"tag": "X"}]})", {}, "", "/objects/0", "needs a \"name\""},
      {"name with a slash", R"({"objects": [{"name": "A/B"}]})", {}, "", "/objects/0/name", "must not contain '/'"},
      {"layer out of range", R"({"objects": [{"name": "A", "layer": 32}]})", {}, "", "/objects/0/layer", "0 to 31"},
      {"unknown behaviour field",
       one(R"({"type": "Kinds", "cuont": 3})"),
       {},
       "",
       "/objects/0/components/0/cuont",
       "unknown field 'cuont' of Kinds (did you mean 'count'?)"},
      {"unknown built-in property",
       one(R"({"type": "BoxCollider", "sizes": [1, 1, 1]})"),
       {},
       "",
       "/objects/0/components/0/sizes",
       "unknown property 'sizes' of BoxCollider (did you mean 'size'?)"},
      {"string for an int",
       one(R"({"type": "Kinds", "count": "7"})"),
       {},
       "",
       "/objects/0/components/0/count",
       "expected a whole number, got a string"},
      {"fraction for an int",
       one(R"({"type": "Kinds", "count": 1.5})"),
       {},
       "",
       "/objects/0/components/0/count",
       "expected a whole number, got 1.5"},
      {"short vector",
       one(R"({"type": "Kinds", "offset": [1, 2]})"),
       {},
       "",
       "/objects/0/components/0/offset",
       "expected [x, y, z], got a list of 2"},
      {"bad list entry",
       one(R"({"type": "Kinds", "numbers": [1, "x"]})"),
       {},
       "",
       "/objects/0/components/0/numbers/1",
       "expected a whole number"},
      {"bad built-in value",
       one(R"({"type": "BoxCollider", "size": "big"})"),
       {},
       "",
       "/objects/0/components/0/size",
       "expected [x, y, z]"},
      {"negative size",
       one(R"({"type": "BoxCollider", "size": [1, -1, 1]})"),
       {},
       "",
       "/objects/0/components/0/size",
       "must not be negative"},
      {"colour in 0-255",
       one(R"({"type": "Text", "color": [255, 0, 0]})"),
       {},
       "",
       "/objects/0/components/0/color",
       "write \"#rrggbb\""},
      {"unknown mesh shape",
       one(R"({"type": "MeshRenderer", "shape": "cube"})"),
       {},
       "",
       "/objects/0/components/0/shape",
       "unknown name 'cube'"},
      {"dangling reference",
       one(R"({"type": "Kinds", "target": "A/Nope"})"),
       {},
       "",
       "/objects/0/components/0/target",
       "dangling reference 'A/Nope': no object 'Nope' under 'A'"},
      {"reference above the root",
       one(R"({"type": "Kinds", "target": "../.."})"),
       {},
       "",
       "/objects/0/components/0/target",
       "goes above the scene root"},
      {"object lacks the component",
       one(R"({"type": "Kinds", "body": "A"})"),
       {},
       "",
       "/objects/0/components/0/body",
       "object 'A' has no RigidBody"},
      {"list entry lacks the component",
       one(R"({"type": "Kinds", "texts": ["A", "A"]})"),
       {},
       "",
       "/objects/0/components/0/texts/0",
       "object 'A' has no Text"},
      {"unknown asset",
       one(R"({"type": "Kinds", "mat": "Gold"})"),
       {},
       "",
       "/objects/0/components/0/mat",
       "unknown asset 'Gold'"},
      {"asset of the wrong class",
       one(R"({"type": "Kinds", "mat": "Horn"})"),
       {},
       "",
       "/objects/0/components/0/mat",
       "asset 'Horn' is not a Material"},
      {"built-in asset of the wrong class",
       one(R"({"type": "AudioSource", "clip": "Red"})"),
       {},
       "",
       "/objects/0/components/0/clip",
       "asset 'Red' is not an AudioClip"},
      {"unknown key name",
       one(R"({"type": "Kinds", "key": "Up"})"),
       {},
       "",
       "/objects/0/components/0/key",
       "unknown key name 'Up'"},
      {"unknown key name in a list",
       one(R"({"type": "Kinds", "keys": ["A", "Spcae"]})"),
       {},
       "",
       "/objects/0/components/0/keys/1",
       "unknown key name 'Spcae' (did you mean 'Space'?)"},
      {"duplicate path",
       R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "C"}, {"name": "C"}]}]})",
       {},
       "",
       "/objects/1/children/1",
       "duplicate path 'B/C'"},
      {"unknown handler",
       one(R"({"type": "Button", "onClick": [{"target": "R", "handler": "Pong"}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onClick/0/handler",
       "no behaviour on 'R' has a handler 'Pong' (did you mean 'Ping'?)"},
      {"unknown handler of a named component",
       one(R"({"type": "Button", "onClick": [{"target": "R", "component": "Receiver", "handler": "Pong"}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onClick/0/handler",
       "Receiver has no handler 'Pong'"},
      {"binding to a missing component",
       one(R"({"type": "Button", "onClick": [{"target": "R", "component": "Echo", "handler": "Ping"}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onClick/0/component",
       "object 'R' has no Echo"},
      {"missing handler argument",
       one(R"({"type": "Button", "onClick": [{"target": "R", "handler": "Level"}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onClick/0",
       "handler 'Level' takes a whole number"},
      {"wrong handler argument kind",
       one(R"({"type": "Button", "onClick": [{"target": "R", "handler": "Level", "arg": true}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onClick/0",
       "handler 'Level' takes a whole number"},
      {"argument to a handler that takes none",
       one(R"({"type": "Button", "onClick": [{"target": "R", "handler": "Ping", "arg": 1}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onClick/0",
       "handler 'Ping' takes no argument"},
      {"toggle value to an int handler",
       one(R"({"type": "Toggle", "onValueChanged": [{"target": "R", "handler": "Level", "dynamic": true}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onValueChanged/0",
       "a Toggle passes true or false"},
      {"dynamic on a button",
       one(R"({"type": "Button", "onClick": [{"target": "R", "handler": "Ping", "dynamic": true}]})", kRecv),
       {},
       "",
       "/objects/0/components/0/onClick/0/dynamic",
       "a Button passes no value"},
      {"ambiguous handler",
       one(R"({"type": "Button", "onClick": [{"target": "E", "handler": "Ping"}]})",
           R"(, {"name": "E", "components": [{"type": "Receiver"}, {"type": "Echo"}]})"),
       {},
       "",
       "/objects/0/components/0/onClick/0",
       "say which with \"component\""},
      {"animator default state",
       one(R"({"type": "Animator", "states": {"Up": "BoomUp"}, "defaultState": "Down"})"),
       {},
       "",
       "/objects/0/components/0/defaultState",
       "'Down' is not one of the states"},
      {"mesh collider index past the vertices",
       one(R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "indices": [0, 1, 3]})"),
       {},
       "",
       "/objects/0/components/0/indices",
       "index 3 is past the 3 vertices"},
      {"missing prefab file",
       R"({"objects": [{"prefab": "prefabs/Nope.json"}]})",
       {},
       "",
       "/objects/0/prefab",
       "missing prefab file 'prefabs/Nope.json'"},
      {"prefab path leaving the assets",
       R"({"objects": [{"prefab": "../secret.json"}]})",
       {},
       "",
       "/objects/0/prefab",
       "must be relative to the assets folder and stay inside it"},
      {"prefab cycle",
       R"({"objects": [{"prefab": "prefabs/P.json"}]})",
       {{"prefabs/P.json", R"({"name": "P", "children": [{"prefab": "prefabs/Q.json"}]})"},
        {"prefabs/Q.json", R"({"name": "Q", "children": [{"prefab": "prefabs/P.json"}]})"}},
       "prefabs/Q.json",
       "/children/0/prefab",
       "prefab cycle: /mem/assets/prefabs/P.json -> /mem/assets/prefabs/Q.json -> /mem/assets/prefabs/P.json"},
      {"problem inside a prefab",
       R"({"objects": [{"prefab": "prefabs/P.json"}]})",
       {{"prefabs/P.json", R"({"name": "P", "components": [{"type": "Kinds", "count": false}]})"}},
       "prefabs/P.json",
       "/components/0/count",
       "expected a whole number, got a bool"},
      {"prefab path leaving the prefab",
       R"({"objects": [{"name": "A"}, {"prefab": "prefabs/P.json"}]})",
       {{"prefabs/P.json", R"({"name": "P", "components": [{"type": "Kinds", "target": "../A"}]})"}},
       "prefabs/P.json",
       "/components/0/target",
       "it leaves the prefab"},
      {"override of a missing child",
       R"({"objects": [{"prefab": "prefabs/P.json", "overrides": {"Nope": {"active": false}}}]})",
       {{"prefabs/P.json", R"({"name": "P", "children": [{"name": "Door"}]})"}},
       "",
       "/objects/0/overrides/Nope",
       "no object 'Nope' inside the prefab"},
      {"override of a missing component",
       R"({"objects": [{"prefab": "prefabs/P.json", "overrides": {"Door": {"BoxCollider": {"isTrigger": true}}}}]})",
       {{"prefabs/P.json", R"({"name": "P", "children": [{"name": "Door"}]})"}},
       "",
       "/objects/0/overrides/Door/BoxCollider",
       "'Door' has no BoxCollider"},
      {"override with a bad value",
       R"({"objects": [{"prefab": "prefabs/P.json", "overrides": {"": {"Kinds": {"target": "Nowhere"}}}}]})",
       {{"prefabs/P.json", R"({"name": "P", "components": [{"type": "Kinds"}]})"}},
       "",
       "/objects/0/overrides//Kinds/target",
       "dangling reference 'Nowhere'"},
      {"duplicate path from a prefab instance",
       R"({"objects": [{"name": "P"}, {"prefab": "prefabs/P.json"}]})",
       {{"prefabs/P.json", R"({"name": "P"})"}},
       "",
       "/objects/1",
       "duplicate path 'P'"},
  };
}

TEST(SceneFile, BadFilesAreRejectedWithPointerAndMessage) {
  for (const BadCase& c : badCases()) {
    SCOPED_TRACE(c.name);
    // Each row gets its own fixture, so prefabs with the same name, such as the many P.json, do
    // not meet and no earlier problem can satisfy a later row.
    Files f;
    // The prefabs have to be known before the compile, since that is when the scene's "prefab"
    // entries are followed.
    for (auto& [rel, text] : c.extra) f.add(rel, text);
    f.add("scenes/Bad.json", c.scene);
    // Compiling is called directly, without registering or loading: null is the whole sign of
    // failure, and the details are in the problems.
    EXPECT_EQ(f.files.compileScene("scenes/Bad.json", f.problems), nullptr);
    std::string file = "/mem/assets/" + (c.file.empty() ? std::string("scenes/Bad.json") : c.file);
    const std::string& ptr = c.pointer;
    bool found = false;
    for (auto& p : f.problems)
      found = found || (p.file == file && p.pointer == ptr && p.message.find(c.message) != std::string::npos);
    // The check is not fatal, so one failing row does not hide the others, and the message lists
    // what was reported instead.
    EXPECT_TRUE(found) << "expected " << file << ":" << ptr << ": ..." << c.message << "\ngot:\n" << f.dump();
  }
}

// Keys given twice are each reported where they are given again, in file order, also in an
// object the parse never closes.
TEST(SceneFile, DuplicateKeysAreReportedInFileOrder) {
  struct Case {
    std::string text;
    std::vector<std::string> problems;
  };
  // In the first text the repeat inside b is reported before the one of a, although a was opened
  // first: what counts is where the second use stands. A key given three times yields two reports,
  // one for each repeat. The third text breaks off inside x, and the repeat of y must be reported
  // all the same.
  const std::vector<Case> cases = {
      {R"({"a": 1, "b": {"c": 1, "c": 2}, "a": 3})",
       {"F:/b/c: key 'c' is given twice in this object", "F:/a: key 'a' is given twice in this object"}},
      {R"({"k": 1, "k": 2, "k": 3, "l": [{"m": 0, "m": 1}]})",
       {"F:/k: key 'k' is given twice in this object", "F:/k: key 'k' is given twice in this object",
        "F:/l/0/m: key 'm' is given twice in this object"}},
      {R"({"x": {"y": 1, "y": 2, )", {"F:/x/y: key 'y' is given twice in this object"}},
      {R"({"a": 1, "b": 2})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<FileProblem> found;
    // The Diag adds its problems to `found` and puts "F" in front as the file name, which gives
    // lines such as "F:/a: ...".
    json::Diag d("F", found);
    auto v = json::parse(c.text, d);
    std::vector<std::string> texts;
    for (auto& p : found)
      if (p.message.rfind("bad JSON", 0) != 0) texts.push_back(p.text());
    EXPECT_EQ(texts, c.problems);
    // Repeated keys alone do not stop the parse: a value still comes back. Only the text that
    // breaks off gives none, and it is the only one that does not end in a closing brace.
    EXPECT_EQ(v.has_value(), c.text.back() == '}');
  }
}

TEST(SceneFile, EveryProblemOfAFileIsReportedAndNothingIsRegistered) {
  Files f;
  EXPECT_EQ(f.load("Bad", R"({"objects": [
      {"name": "A", "components": [{"type": "Nope"}, {"type": "Kinds", "count": "x", "target": "Missing"}]},
      {"name": "A", "layer": -1}
    ]})"),
            nullptr);
  std::vector<std::string> pointers;
  for (auto& p : f.problems) pointers.push_back(p.pointer);
  // The order shows the passes. Keys are checked object by object, and the second A is reported as
  // a duplicate path only after its own layer. The unresolved target comes last, although it
  // stands in the first object, because references wait until all objects are known.
  EXPECT_EQ(pointers, (std::vector<std::string>{"/objects/0/components/0/type", "/objects/0/components/1/count",
                                                "/objects/1/layer", "/objects/1", "/objects/0/components/1/target"}))
      << f.dump();
  // One problem is enough to keep the scene out of the engine, even though other parts of the file
  // could be read.
  EXPECT_FALSE(f.h.engine.hasScene("Bad"));
}

// ---- the asset file ----

TEST(AssetFile, GoodEntriesBecomeAssets) {
  Files f;  // loads kAssets
  AssetStore& a = f.h.engine.assets();
  auto bricks = a.get<Texture>("Bricks");
  ASSERT_TRUE(bricks);
  EXPECT_EQ(bricks->pattern, Texture::Pattern::Bricks);
  // The red part of "#aa5533" is hexadecimal aa, which is 170, so the value is 170 / 255, about
  // 0.667. A tolerance allows for rounding.
  EXPECT_NEAR(bricks->colorA.r, 0xaa / 255.0f, 1e-6);
  // The file gives only three numbers here, so alpha becomes 1. Blue below has a fourth number and
  // keeps its 0.5.
  EXPECT_EQ(bricks->colorB, (Color{1, 1, 1, 1}));
  EXPECT_EQ(bricks->scale, 2);
  // The addresses match, so the material refers to the stored texture itself and not to a copy of
  // it.
  EXPECT_EQ(a.get<Material>("Red")->mainTexture.tryGet(), bricks.tryGet());
  EXPECT_EQ(a.get<Material>("Blue")->color, (Color{0, 0, 1, 0.5f}));
  EXPECT_EQ(a.get<Sprite>("Icon")->icon, "pause");
  EXPECT_TRUE(a.get<AudioClip>("Theme")->music);
  EXPECT_EQ(a.get<AudioClip>("Horn")->length, 1.5f);
  auto clip = a.get<AnimationClip>("BoomUp");
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->loop);
  ASSERT_EQ(clip->tracks.size(), 1u);
  EXPECT_EQ(clip->tracks[0].path, "Boom");
  EXPECT_EQ(clip->tracks[0].property, Track::Property::Euler);
  // The length follows from the keys: the last one is at time 2.
  EXPECT_EQ(clip->length(), 2);
  // A key is written as a time followed by a value, so this is the second part of [2, [0, 0, 40]].
  EXPECT_EQ(clip->tracks[0].keys[1].value, Vec3(0, 0, 40));
}

TEST(AssetFile, BadEntriesAreReportedAndTheGoodOnesKept) {
  AssetStore store;
  std::vector<FileProblem> problems;
  // The result is false as soon as there is any problem, yet reading goes on and good entries are
  // still stored. The name T is used twice on purpose: the texture T is itself refused for its
  // pattern, but it still holds the name, so the material T is reported as a repeat.
  EXPECT_FALSE(loadAssetText(R"({
    "textures": {"T": {"pattern": "brick"}, "Ok": {"pattern": "grass"}},
    "materials": {"M": {"mainTexture": "Nope"}, "T": {}, "N": {"color": [2, 0, 0]}},
    "audio": {"S": {"length": 0}},
    "animations": {"A": {"tracks": [{"path": "x", "property": "euler", "keys": [[1, [0, 0, 0]], [0.5, [1, 1, 1]]]}]}},
    "sounds": {}
  })",
                             "assets.json", store, problems));
  // Looks for a problem with exactly this pointer whose message contains the fragment, so the
  // order of the reports does not matter here.
  auto has = [&](const std::string& ptr, const std::string& frag) {
    for (auto& p : problems)
      if (p.pointer == ptr && p.message.find(frag) != std::string::npos) return true;
    return false;
  };
  std::string all;
  for (auto& p : problems) all += p.pointer + ": " + p.message + "\n";
  EXPECT_TRUE(has("/sounds", "unknown section 'sounds'")) << all;
  EXPECT_TRUE(has("/textures/T/pattern", "unknown name 'brick' (did you mean 'bricks'?)")) << all;
  EXPECT_TRUE(has("/materials/M/mainTexture", "unknown asset 'Nope'")) << all;
  EXPECT_TRUE(has("/materials/T", "asset name 'T' is already used at /textures/T")) << all;
  // The list [2, 0, 0] has a part above 1, and the message answers with the hexadecimal form to
  // use.
  EXPECT_TRUE(has("/materials/N/color", "write \"#rrggbb\"")) << all;
  EXPECT_TRUE(has("/audio/S/length", "above 0")) << all;
  // The keys are at times 1 and 0.5. The second one is named, since it is the one that goes back.
  EXPECT_TRUE(has("/animations/A/tracks/0/keys/1", "key times must not go down")) << all;
  // The seven checks above account for all the reports. The exact number shows that one mistake
  // does not cause further ones, for example at a material whose texture was refused.
  EXPECT_EQ(problems.size(), 7u) << all;
  EXPECT_TRUE(store.get<Texture>("Ok"));
  // An entry with a problem is left out completely, so M is not stored as a material without its
  // texture.
  EXPECT_FALSE(store.find("M"));
  EXPECT_FALSE(store.find("S"));
}

TEST(AssetFile, APictureSpriteKeepsItsShapesInOrderAndABadShapeIsNamed) {
  AssetStore store;
  std::vector<FileProblem> problems;
  EXPECT_TRUE(loadAssetText(R"({"sprites": {
    "Star": {"color": "#ffcc00", "icon": "star", "glyph": true},
    "Scene": {"color": "#ffffff", "shapes": [
      {"rect": [0, 0, 1, 0.5], "color": "#88aadd", "radius": 0.1},
      {"circle": [0.5, 0.7, 0.2], "color": "#333333"},
      {"poly": [0, 1, 0.5, 0.6, 1, 1], "color": "#00ff00"},
      {"line": [0, 0, 1, 1], "width": 0.05}]}}})",
                            "assets.json", store, problems));
  EXPECT_TRUE(store.get<Sprite>("Star")->glyph);
  auto pic = store.get<Sprite>("Scene");
  ASSERT_TRUE(pic);
  ASSERT_EQ(pic->shapes.size(), 4u);
  EXPECT_EQ(pic->shapes[0].kind, SpriteShape::Kind::Rect);
  // The four numbers of a rect are stored as two points, here (0, 0) and (1, 0.5).
  EXPECT_EQ(pic->shapes[0].points[1], (Vec2{1, 0.5f}));
  EXPECT_FLOAT_EQ(pic->shapes[0].size, 0.1f);
  EXPECT_EQ(pic->shapes[1].kind, SpriteShape::Kind::Circle);
  // The meaning of size depends on the kind: for this circle it is the third number of its list,
  // for the rect above it is the value of "radius".
  EXPECT_FLOAT_EQ(pic->shapes[1].size, 0.2f);
  // The numbers of a poly are taken in pairs, so six of them make three points.
  EXPECT_EQ(pic->shapes[2].points.size(), 3u);
  EXPECT_EQ(pic->shapes[3].kind, SpriteShape::Kind::Line);
  EXPECT_EQ(pic->shapes[3].color, (Color{1, 1, 1, 1}));  // white unless it says

  problems.clear();
  // A new store and a cleared problem list keep the good sprites above out of the checks that
  // follow.
  AssetStore bad;
  EXPECT_FALSE(loadAssetText(R"({"sprites": {"P": {"shapes": [
    {"poly": [0, 0, 1, 1]}, {"rect": [0, 0, 1, 1], "circle": [0, 0, 1]}, {"color": "#ffffff"}, {"rect": [0, "a", 1, 1]}]}}})",
                             "assets.json", bad, problems));
  std::vector<std::string> pointers;
  for (auto& p : problems) pointers.push_back(p.pointer);
  // The pointer goes as deep as the mistake allows. Four numbers make only two points, too few for
  // a poly, so the key "poly" is named, as is the "rect" with a string in it. A shape with two
  // kinds, or with none, has no single key to blame, so the shape itself is named.
  EXPECT_EQ(pointers, (std::vector<std::string>{"/sprites/P/shapes/0/poly", "/sprites/P/shapes/1",
                                                "/sprites/P/shapes/2", "/sprites/P/shapes/3/rect"}));
  // One bad shape is enough to drop the whole sprite; it is not stored with the shapes that
  // remain.
  EXPECT_FALSE(bad.find("P"));
}

// ---- a folder of scene files ----

TEST(SceneFile, RegisterSceneFilesTakesEveryGoodSceneOfTheFolder) {
  namespace fs = std::filesystem;
  test::TempDir tmp;  // its own folder: another build's copy of this test may run at the same time
  fs::path dir = tmp.path;
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "prefabs");
  // An ofstream does not create folders, so scenes and prefabs have to exist before the first
  // write into them.
  auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; };
  write("assets.json", kAssets);
  write("prefabs/Lamp.json", R"({"name": "Lamp", "components": [{"type": "Light", "intensity": 2}]})");
  write("scenes/MainMenu.json", R"({"objects": [{"prefab": "prefabs/Lamp.json"}]})");
  write("scenes/City_Scene.json", kGoodScene);
  write("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "Kinds", "mat": "Gold"}]}]})");
  // This file is in the scenes folder but has no .json ending. It must be passed over, and the
  // check for exactly one problem below would catch an attempt to read it.
  write("scenes/notes.txt", "not a scene");

  test::Harness h;
  BehaviourRegistry reg = testRegistry();
  std::vector<std::string> problems;
  // The call returns false because of Broken.json, but the good scenes beside it are registered
  // all the same, as the checks below show.
  EXPECT_FALSE(registerSceneFiles(h.engine, reg, dir, &problems));
  ASSERT_EQ(problems.size(), 1u);
  // Problems arrive here as finished lines, with file, pointer and message already joined, and not
  // as FileProblem values.
  EXPECT_EQ(problems[0], (dir / "scenes/Broken.json").string() + ":/objects/0/components/0/mat: unknown asset 'Gold'");
  EXPECT_TRUE(h.engine.hasScene("MainMenu"));
  EXPECT_TRUE(h.engine.hasScene("City_Scene"));
  EXPECT_FALSE(h.engine.hasScene("Broken"));
  h.engine.loadSceneNow("MainMenu");
  EXPECT_EQ(h.engine.scene().find("Lamp")->getComponent<Light>()->intensity, 2);
  h.engine.loadSceneNow("City_Scene");
  EXPECT_TRUE(h.engine.scene().find("UI/Go"));

  std::vector<std::string> none;
  test::Harness h2;
  // The folder does not exist, so the asset file is the first thing that cannot be read. A second
  // engine keeps the scenes registered above out of this call.
  EXPECT_FALSE(registerSceneFiles(h2.engine, reg, dir / "nowhere", &none));
  ASSERT_FALSE(none.empty());
  // The two colons in a row are right: the pointer between them is empty, because the problem
  // concerns the whole file.
  EXPECT_NE(none[0].find("assets.json:: cannot read the file"), std::string::npos) << none[0];
}

// Where start-up cannot compile on a worker, only the asset file is read up front: each scene is
// compiled at its first load, once, and a scene with problems reports them then and is built empty.
TEST(SceneFile, ScenesLeftForTheirFirstLoadCompileThenAndReportTheirProblems) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(testing::TempDir()) / "scenefile_later";
  // The folder has a fixed name, so whatever an earlier run left behind is removed before the
  // files are written.
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "prefabs");
  auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; };
  write("assets.json", kAssets);
  write("prefabs/Lamp.json", R"({"name": "Lamp", "components": [{"type": "Light", "intensity": 2}]})");
  write("scenes/MainMenu.json", R"({"objects": [{"prefab": "prefabs/Lamp.json"}]})");
  write("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "Kinds", "mat": "Gold"}]}]})");

  BehaviourRegistry reg = testRegistry();
  // With true as the last argument the scenes are only listed in `later`. Broken.json already has
  // its mistake, and the empty problem list shows that it has not been compiled.
  auto files = compileSceneFiles(reg, dir, true);
  EXPECT_TRUE(files->problems.empty());  // the scenes are not looked at yet
  EXPECT_TRUE(files->scenes.empty());
  ASSERT_EQ(files->later.size(), 2u);

  test::Harness h;
  std::vector<std::string> reported;
  // The callback stores the scene's name and then its lines, so one report with one problem makes
  // two entries.
  registerCompiledScenes(h.engine, *files, reg, [&](const std::string& scene, const std::vector<std::string>& lines) {
    reported.push_back(scene);
    reported.insert(reported.end(), lines.begin(), lines.end());
  });
  EXPECT_TRUE(h.engine.hasScene("MainMenu"));
  // Broken counts as registered here, unlike in the folder test above: its problem cannot be known
  // before its first load.
  EXPECT_TRUE(h.engine.hasScene("Broken"));
  EXPECT_TRUE(h.engine.assets().get<Texture>("Bricks"));  // the check's assets, in this engine now
  h.engine.loadSceneNow("MainMenu");
  EXPECT_EQ(h.engine.scene().find("Lamp")->getComponent<Light>()->intensity, 2);
  // The new text has no objects, so the Lamp found after the second load can only come from the
  // scene compiled the first time.
  write("scenes/MainMenu.json", R"({"objects": []})");  // compiled once: a reload builds the same
  h.engine.loadSceneNow("MainMenu");
  EXPECT_TRUE(h.engine.scene().find("Lamp"));
  // The callback has not been called so far: loading MainMenu twice gave no problems, and Broken
  // was not loaded.
  EXPECT_TRUE(reported.empty());

  h.engine.loadSceneNow("Broken");
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], "Broken");
  EXPECT_EQ(reported[1], (dir / "scenes/Broken.json").string() + ":/objects/0/components/0/mat: unknown asset 'Gold'");
  // The engine has moved to a scene without objects. It neither stays in MainMenu nor shows the
  // parts of Broken that could be read.
  EXPECT_TRUE(h.engine.scene().objects().empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sc
