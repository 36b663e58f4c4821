// Copies made by Scene::instantiate come from the same description as scene-file reading: every
// object of the shipped scenes is copied, and every built-in component of the copy gives back
// every described property as the original does (behaviours copy through their describe).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/Options.h"
#include "app/Runtime.h"
#include "engine/SceneFileInternal.h"
#include "gameplay/GameRegistry.h"
#include "platform/Ui.h"
#include "tests/engine/TempDir.h"

namespace sc {
namespace {

TEST(Clone, EveryComponentOfTheShippedScenesCopiesEveryDescribedProperty) {
  test::TempDir dir;
  std::set<std::string> typesSeen;
  for (const char* sceneName : {"MainMenu", "City_Scene"}) {
    resetGameStatics();
    Runtime rt(Options{}, dir.path, SystemApp::logOnly);
    Engine& engine = rt.engine();
    engine.log().setEcho(false, false);
    ASSERT_GT(rt.registerScenes(), 0);
    engine.loadSceneNow(sceneName);
    Scene& scene = engine.scene();
    std::vector<GameObject*> roots = scene.roots();
    engine.log().clear();
    int compared = 0;
    for (GameObject* root : roots) {
      GameObject& copy = scene.instantiate(*root);
      std::function<void(const GameObject&, const GameObject&)> walk = [&](const GameObject& a, const GameObject& b) {
        ASSERT_EQ(a.components().size(), b.components().size()) << a.path();
        for (std::size_t i = 0; i < a.components().size(); ++i) {
          const Component& ca = *a.components()[i];
          const Component& cb = *b.components()[i];
          ASSERT_EQ(ca.typeName(), cb.typeName()) << a.path();
          EXPECT_EQ(ca.enabled(), cb.enabled()) << a.path() << " " << ca.typeName();
          const scenefile::BuiltinType* t = scenefile::findBuiltin(ca.typeName());
          if (!t) continue;  // Transform, and behaviours
          typesSeen.insert(ca.typeName());
          for (auto& p : t->props) {
            EXPECT_EQ(p.get(ca).dump(), p.get(cb).dump()) << a.path() << " " << ca.typeName() << "." << p.name;
            ++compared;
          }
        }
        auto& ka = a.transform().children();
        auto& kb = b.transform().children();
        ASSERT_EQ(ka.size(), kb.size()) << a.path();
        for (std::size_t i = 0; i < ka.size(); ++i) walk(ka[i]->gameObject(), kb[i]->gameObject());
      };
      walk(*root, copy);
    }
    EXPECT_FALSE(engine.log().contains("instantiate:")) << "a component was not copied whole";
    EXPECT_GT(compared, 100) << sceneName;
  }
  // The types a copy used to lose or get wrong are among those checked.
  for (const char* type : {"Text", "Button", "Image", "BoxCollider", "RigidBody", "DriveButton"})
    EXPECT_TRUE(typesSeen.count(type)) << type << " is in neither scene";
  resetGameStatics();
}

// The copy of a Text that does not take taps does not take them either.
TEST(Clone, ATextKeepsItsRaycastTargetAndAButtonItsBindings) {
  Engine engine;
  engine.log().setEcho(false, false);
  engine.registerScene("S", [](Scene& s) {
    auto& o = s.createObject("Label");
    auto& t = o.addComponent<Text>();
    t.raycastTarget = false;
    t.text = "hi";
    auto& b = s.createObject("Go").addComponent<Button>();
    b.interactable = false;
    b.onClick.push_back(Binding{});
  });
  engine.loadSceneNow("S");
  auto& label = engine.scene().instantiate(*engine.scene().find("Label"));
  EXPECT_FALSE(label.getComponent<Text>()->raycastTarget);
  EXPECT_EQ(label.getComponent<Text>()->text, "hi");
  auto& go = engine.scene().instantiate(*engine.scene().find("Go"));
  ASSERT_TRUE(go.getComponent<Button>());
  EXPECT_FALSE(go.getComponent<Button>()->interactable);
  EXPECT_EQ(go.getComponent<Button>()->onClick.size(), 1u);
}

}  // namespace
}  // namespace sc
