/*
 * Drives buttons, toggles, sliders and images directly and checks which handlers they call, in
 * what order and with what arguments. Bindings made by bind() lead from a widget to the target
 * Probe, whose handlers write to the shared record that the tests compare and clear. Widget state
 * is read back as well, since many setters must change it without calling a handler.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Ui.h"
#include "tests/engine/Probe.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

using test::Probe;
using test::record;
using Strings = std::vector<std::string>;

class Widgets : public ::testing::Test {
 protected:
  test::Harness h;
  Scene* s = nullptr;
  Probe* target = nullptr;
  void SetUp() override {
    record().clear();
    s = &h.load("S", [](Scene& sc) { sc.createObject("target").addComponent<Probe>(); });
    target = h.engine.scene().find("target")->getComponent<Probe>().tryGet();
    // Drops whatever was recorded while the scene loaded, so that a test sees only its own calls.
    record().clear();
  }
  // With dynamic set, the handler receives the widget's new value; otherwise it gets the fixed
  // argument, if there is one.
  Binding bind(const std::string& handler, HandlerArg fixed = std::monostate{}, bool dynamic = false) {
    return Binding{Ref<Behaviour>(target), handler, fixed, dynamic};
  }
  template <class W>
  W& widget(const std::string& name, Transform* parent = nullptr) {
    return s->createObject(name, parent).addComponent<W>();
  }
};

TEST_F(Widgets, ButtonRunsItsBindingsOnlyWhenInteractableAndActive) {
  Button& b = widget<Button>("b");
  b.onClick = {bind("Hit"), bind("Number", 3), bind("Flag", true)};
  b.click();
  EXPECT_EQ(record(), (Strings{"target.Hit", "target.Number:3", "target.Flag:on"}));
  record().clear();
  // Each obstacle is lifted before the next is set, so every silent click has a single cause: not
  // interactable, then disabled, then inactive.
  b.interactable = false;
  b.click();
  b.interactable = true;
  b.setEnabled(false);
  b.click();
  b.setEnabled(true);
  b.gameObject().setActive(false);
  b.click();
  EXPECT_TRUE(record().empty());
  b.gameObject().setActive(true);
  b.click();
  EXPECT_EQ(record().size(), 3u);
}

TEST_F(Widgets, BindingsWithABadTargetOrHandlerAreLoggedAndTheRestStillRun) {
  Button& b = widget<Button>("b");
  Probe& broken = h.engine.scene().createObject("broken").addComponent<Probe>();
  // In order: no target, an unknown handler, a target about to be destroyed, and a good binding.
  // The first three each log one error, and the fourth must still run.
  b.onClick = {Binding{Ref<Behaviour>(), "Hit", {}, false}, bind("NoSuch"),
               Binding{Ref<Behaviour>(&broken), "Hit", {}, false}, bind("Hit")};
  broken.gameObject().destroy();
  h.frames(1);  // broken is gone now
  record().clear();
  b.click();
  EXPECT_EQ(record(), (Strings{"target.Hit"}));
  EXPECT_EQ(h.errors(), 3);
  EXPECT_TRUE(h.engine.log().contains("Probe has no handler 'NoSuch'"));
  // A handler that meets a missing reference is logged with its class and name; the next runs.
  record().clear();
  b.onClick = {bind("Broken"), bind("Hit")};
  b.click();
  EXPECT_EQ(record(), (Strings{"target.Hit"}));
  EXPECT_TRUE(h.engine.log().contains("MissingReference in Probe.Broken on 'target': unassigned GameObject 'other'"));
}

TEST_F(Widgets, HandlerMayChangeTheBindingsOfTheWidgetItRunsFrom) {
  Button& b = widget<Button>("b");
  b.onClick = {bind("Hit"), bind("Number", 2)};
  // The first handler empties the list being run and destroys the button. Number must run all the
  // same, so the click cannot depend on the live list, and the button is only gone after the next
  // frame.
  target->onHit = [&b](Probe&) {
    b.onClick.clear();
    b.gameObject().destroy();
  };
  b.click();  // runs what was bound when the tap came
  EXPECT_EQ(record(), (Strings{"target.Hit", "target.Number:2"}));
  h.frames(1);
  EXPECT_FALSE(h.engine.scene().find("b"));
}

TEST_F(Widgets, ToggleGroupsAreExclusiveAmongSiblings) {
  Transform& panel = s->createObject("panel").transform();
  Transform& other = s->createObject("other").transform();
  Toggle& a = widget<Toggle>("a", &panel);
  Toggle& b = widget<Toggle>("b", &panel);
  Toggle& c = widget<Toggle>("c", &panel);
  Toggle& elsewhere = widget<Toggle>("elsewhere", &other);
  for (Toggle* t : {&a, &b, &c, &elsewhere}) {
    t->group = "quality";
    // The first binding passes the toggle's new state and the second always passes 7, so each
    // change leaves two records.
    t->onValueChanged = {bind("Flag", std::monostate{}, true), bind("Number", 7)};
  }
  elsewhere.setIsOn(true);
  // Setting the state from code calls no handler, while a tap does.
  a.setIsOn(true);  // silent
  EXPECT_TRUE(record().empty());
  b.tap();
  EXPECT_FALSE(a.isOn());
  EXPECT_TRUE(b.isOn());
  EXPECT_TRUE(elsewhere.isOn());  // another parent: another group
  // The toggle turned off hears it first, then the one turned on; fixed arguments stay fixed.
  EXPECT_EQ(record(), (Strings{"target.Flag:off", "target.Number:7", "target.Flag:on", "target.Number:7"}));
  record().clear();
  // If a second tap turned it off, the group would be left with nothing selected.
  b.tap();  // an "on" toggle of a group stays on
  EXPECT_TRUE(b.isOn());
  EXPECT_TRUE(record().empty());
  c.interactable = false;
  c.tap();
  EXPECT_FALSE(c.isOn());
  // Without a group a tap flips the toggle.
  Toggle& solo = widget<Toggle>("solo");
  solo.onValueChanged = {bind("Flag", std::monostate{}, true)};
  solo.tap();
  solo.tap();
  EXPECT_EQ(record(), (Strings{"target.Flag:on", "target.Flag:off"}));
}

TEST_F(Widgets, SliderClampsItsValueAndNotifiesOnlyOnChange) {
  Slider& sl = widget<Slider>("slider");
  sl.onValueChanged = {bind("Number", std::monostate{}, true)};
  sl.setMaxValue(10);
  struct Case {
    float set, want;
  };
  // The range is 0 to 10 here. NaN compares false with both bounds, so an ordinary clamp may let
  // it through; it must become the minimum.
  for (Case c : {Case{7.6f, 7.6f}, Case{12, 10}, Case{-3, 0}, Case{NAN, 0}, Case{INFINITY, 10}, Case{5, 5}}) {
    sl.setValue(c.set);
    EXPECT_FLOAT_EQ(sl.value(), c.want) << c.set;
  }
  EXPECT_TRUE(record().empty());  // silent unless asked
  // The handler takes a whole number, and 8.9 arrives as 8: cut off, not rounded.
  sl.setValue(8.9f, true);
  sl.setValue(8.9f, true);  // no change, no call
  EXPECT_EQ(record(), (Strings{"target.Number:8"}));
  // The range is now 9.5 to 10, so the current 8.9 is raised to 9.5.
  sl.setMinValue(9.5f);  // the value follows the range
  EXPECT_FLOAT_EQ(sl.value(), 9.5f);
  // The minimum drops from 9.5 to 2 and the range shrinks to one point, which forces the value to
  // 2 as well.
  sl.setMaxValue(2);  // a max below the min pulls the min down
  EXPECT_FLOAT_EQ(sl.minValue(), 2);
  EXPECT_FLOAT_EQ(sl.value(), 2);
}

TEST_F(Widgets, ImageFillIsClampedIntoZeroToOne) {
  Image& img = widget<Image>("img");
  EXPECT_FLOAT_EQ(img.fillAmount(), 1);
  // Infinities go to the nearer end and NaN goes to 0, so a failed division cannot leave an
  // invalid fill.
  for (auto [set, want] : std::vector<std::pair<float, float>>{
           {0.25f, 0.25f}, {1.5f, 1}, {-0.2f, 0}, {NAN, 0}, {INFINITY, 1}, {-INFINITY, 0}, {1, 1}, {0, 0}}) {
    img.setFillAmount(set);
    EXPECT_FLOAT_EQ(img.fillAmount(), want) << set;
  }
}

}  // namespace
}  // namespace sc
