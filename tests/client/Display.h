#pragma once
// A display for the window tests: the one the run has ($DISPLAY), or a private Xvfb started on a
// free display number for this test process and stopped at its end. Tests that need a window
// skip themselves when neither is possible.
#include <gtest/gtest.h>

#include <string>

namespace sc::test {

// True when SDL can be given a display. Also points SDL's audio at its silent driver.
bool ensureDisplay();

#define SC_REQUIRE_DISPLAY()                                                              \
  do {                                                                                    \
    if (!::sc::test::ensureDisplay()) GTEST_SKIP() << "no display and no Xvfb to start"; \
  } while (0)

// A fresh folder under the system's temporary folder.
std::string tempDir(const std::string& tag);

}  // namespace sc::test
