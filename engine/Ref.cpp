/*
 * Turns a mangled type name into readable text without a leading "sc::", keeping the input where
 * demangling fails.
 */
#include "platform/Ref.h"

#include <cxxabi.h>

#include <cstdlib>

namespace sc {

std::string demangle(const char* mangled) {
  int status = 0;
  char* s = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = (status == 0 && s) ? s : mangled;
  std::free(s);
  if (out.rfind("sc::", 0) == 0) out = out.substr(4);
  return out;
}

}  // namespace sc
