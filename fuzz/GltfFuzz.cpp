// Fuzzes the glTF model reader: each input is a .gltf file, its buffers embedded or in .bin files
// beside it (the reader hands such a file the input's bytes). Any problem must come back as a
// reason, never as a crash, an exception or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ModelFile.h"
#include "platform/Assets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const sc::ModelFileReader beside = [&text](const std::string&, std::string& out) {
    out = text;
    return true;
  };
  sc::Model model("Fuzz");
  std::string error;
  if (!sc::readModel(text, beside, model, error) && error.empty()) __builtin_trap();  // refused without a reason
  return 0;
}
