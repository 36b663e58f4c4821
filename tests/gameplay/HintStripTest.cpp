// The hint strip: open at first, folded into its chip after a few seconds of play (not of pause),
// opened again by the chip.
#include <gtest/gtest.h>

#include "gameplay/HintStrip.h"
#include "tests/support/Harness.h"

namespace sc {
namespace {

TEST(HintStrip, FoldsIntoItsChipAfterSecondsOfPlayAndTheChipOpensItAgain) {
  test::Harness h;
  HintStrip* hint = nullptr;
  h.load("S", [&](Scene& s) {
    GameObject& root = s.createObject("Hint");
    hint = &root.addComponent<HintStrip>();
    hint->full = Ref<GameObject>(&s.createObject("Text", &root.transform()));
    GameObject& chip = s.createObject("Chip", &root.transform());
    chip.setActive(false);
    hint->chip = Ref<GameObject>(&chip);
    hint->fullSeconds = 2;
  });
  h.frames(1);
  EXPECT_TRUE(hint->full->activeSelf());
  EXPECT_FALSE(hint->chip->activeSelf());
  h.engine.time().setTimeScale(0);  // paused: the hint stays open
  h.seconds(5);
  EXPECT_TRUE(hint->full->activeSelf());
  h.engine.time().setTimeScale(1);
  h.seconds(2.1f);
  EXPECT_FALSE(hint->full->activeSelf());
  EXPECT_TRUE(hint->chip->activeSelf());
  hint->Show();
  EXPECT_TRUE(hint->full->activeSelf());
  EXPECT_FALSE(hint->chip->activeSelf());
  h.seconds(1);
  EXPECT_TRUE(hint->full->activeSelf());  // a whole new spell
  EXPECT_EQ(h.errors(), 0);
}

}  // namespace
}  // namespace sc
