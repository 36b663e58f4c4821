// Fuzzes the scenario parser: any text parses or is refused with a line number per bad line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sc::Script script;
  std::vector<sc::ScriptError> errors;
  const bool ok = sc::parseScript(text, script, errors);
  if (ok != errors.empty()) std::abort();
  // Lines end at LF, CR LF or a lone CR.
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i)
    lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  for (auto& e : errors)
    if (e.line < 1 || e.line > lines || e.message.empty()) std::abort();
  return 0;
}
