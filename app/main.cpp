/*
 * Passes the command line, minus the program name, to runMain, with the window runner only when
 * SC_HAVE_CLIENT is defined.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/Main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#ifdef SC_HAVE_CLIENT
  return sc::runMain(args, &sc::client::runWindow, std::cout, std::cerr);
#else
  return sc::runMain(args, nullptr, std::cout, std::cerr);
#endif
}
