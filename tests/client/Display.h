#pragma once
// A display for the window tests: the one the run has ($DISPLAY), or a private Xvfb started on a
// free display number for this test process and stopped at its end. Tests that need a window
// skip themselves when neither is possible.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace sc::test {

// True when SDL can be given a display. Also points SDL's audio at its silent driver.
bool ensureDisplay();

#define SC_REQUIRE_DISPLAY()                                                             \
  do {                                                                                   \
    if (!::sc::test::ensureDisplay()) GTEST_SKIP() << "no display and no Xvfb to start"; \
  } while (0)

// The window system's own focus and pointer-crossing events come whenever it likes (late, on a
// busy machine), and a late focus loss pauses the game and lets go of every key in the middle of
// a test. Once this is called only the ones a test pushes with `markPushed` get through.
void keepWindowSystemFocusOut();
// Marks a window event as the test's own, for `keepWindowSystemFocusOut`.
void markPushed(SDL_Event& e);

// A fresh folder under the system's temporary folder.
std::string tempDir(const std::string& tag);

}  // namespace sc::test
