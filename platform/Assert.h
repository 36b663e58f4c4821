#pragma once
// Internal invariants: a broken one is a bug in the code that called, not bad data. SC_ASSERT
// states the invariant and a sentence that says what to do instead; it stops the program with
// both, in debug and sanitizer builds. Release builds leave it out (NDEBUG), so the checks cost
// a shipped game nothing; what must hold there is handled and logged, never asserted.
#include <cstdio>
#include <cstdlib>

#ifdef NDEBUG
#define SC_ASSERT(cond, message) ((void)0)
#else
#define SC_ASSERT(cond, message)                                                                              \
  ((cond) ? (void)0                                                                                           \
          : (std::fprintf(stderr, "%s:%d: assertion failed: %s\n  %s\n", __FILE__, __LINE__, #cond, message), \
             std::abort()))
#endif
