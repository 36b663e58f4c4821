/*
 * Counts tagged colliders entering the patches in one shared counter and, at the target, schedules
 * the delayed completion that also zeroes it.
 */
#include "objectives/TextureTriggered.h"

#include <string>

#include "gameplay/GameManagerScript.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace sc {

int TextureTriggered::count = 0;

void TextureTriggered::describe(Describe<TextureTriggered>& d) { (void)d; }

void TextureTriggered::onTriggerEnter(Collider& other) {
  log().info("inside");
  if (!other.gameObject().compareTag("CarCube")) return;
  ++count;
  log().info(std::to_string(count));
  // Equality, not >=: a 61st patch counted during the 1 s wait does not schedule a second
  // completion.
  if (count == kPatchesToWin) invoke("LevelCompleteFunc", 1.0f, &TextureTriggered::LevelCompleteFunc);
  // The patch goes at once; its pending completion still runs.
  gameObject().setActive(false);
}

void TextureTriggered::LevelCompleteFunc() {
  log().info("Level complete");
  GameManagerScript::Instance->LevelCompleteFunc();
  count = 0;
}

}  // namespace sc
