// The backend's index of a scene follows structural changes and nothing else.
#include <gtest/gtest.h>

#include "client/SceneIndex.h"
#include "tests/support/Harness.h"

namespace sc::client {
namespace {

TEST(SceneIndex, RebuildsOnlyWhenTheSceneChangesShape) {
  test::Harness h;
  Scene& s = h.load("S", [](Scene& sc) {
    GameObject& a = sc.createObject("A");
    a.addComponent<MeshRenderer>();
    GameObject& b = sc.createObject("B", &a.transform());
    b.addComponent<Camera>();
    b.addComponent<MeshRenderer>();
    sc.createObject("C").addComponent<MeshRenderer>();
    // Nothing drawn here or below: left out.
    sc.createObject("E", &sc.createObject("D").transform()).addComponent<Light>();
  });
  SceneIndex idx;
  idx.refresh(s);
  ASSERT_EQ(idx.rebuilds(), 1);
  ASSERT_EQ(idx.nodes().size(), 3u);
  EXPECT_EQ(idx.nodes()[1].parent, 0);  // B under A, parents first
  EXPECT_EQ(idx.nodes()[0].meshes.size(), 1u);
  EXPECT_EQ(idx.cameras().size(), 1u);
  EXPECT_EQ(idx.lights().size(), 1u);  // still found, though not a node
  for (auto& n : idx.nodes()) EXPECT_NE(n.transform->gameObject().name(), "D");

  // Moving, turning, hiding and switching off are not changes of shape.
  GameObject& c = *s.find("C");
  c.transform().setPosition({1, 2, 3});
  c.setActive(false);
  s.find("A")->getComponent<MeshRenderer>()->setEnabled(false);
  idx.refresh(s);
  EXPECT_EQ(idx.rebuilds(), 1);

  c.addComponent<Light>();  // a new component
  idx.refresh(s);
  EXPECT_EQ(idx.rebuilds(), 2);
  EXPECT_EQ(idx.lights().size(), 2u);

  c.transform().setParent(&s.find("A")->transform());  // a new parent
  idx.refresh(s);
  EXPECT_EQ(idx.rebuilds(), 3);
  EXPECT_EQ(idx.nodes()[2].parent, 0);

  s.createObject("F");  // a new object
  idx.refresh(s);
  EXPECT_EQ(idx.rebuilds(), 4);

  c.destroy();  // gone at the end of the frame; the index never follows it after that
  h.frames(1);
  idx.refresh(s);
  EXPECT_EQ(idx.rebuilds(), 5);
  EXPECT_EQ(idx.lights().size(), 1u);
  for (auto& n : idx.nodes()) EXPECT_TRUE(n.transform.valid());

  // Another scene, perhaps where the old one was: nothing of the old one is kept.
  Scene& other = h.load("T", [](Scene& sc) { sc.createObject("Only").addComponent<MeshRenderer>(); });
  idx.refresh(other);
  EXPECT_EQ(idx.rebuilds(), 6);
  ASSERT_EQ(idx.nodes().size(), 1u);
  EXPECT_EQ(idx.nodes()[0].transform->gameObject().name(), "Only");
}

}  // namespace
}  // namespace sc::client
