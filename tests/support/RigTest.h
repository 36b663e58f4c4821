#pragma once
// A gtest fixture that is the game rig (tests/support/GameRig.h) with its default options: the
// small gameplay scene made in code, on recording services. `h` names the rig as well.
#include <gtest/gtest.h>

#include "tests/support/GameRig.h"

namespace sc::test {

class RigTest : public ::testing::Test, public GameRig {
 protected:
  GameRig& h{*this};
};

}  // namespace sc::test
