#pragma once
// A quick 64-bit mix for telling whether what is drawn changed (not for anything stored).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sc::client {

inline std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}

// Mixes in a value's bytes, eight at a time.
template <class T>
std::uint64_t mixBytes(std::uint64_t h, const T& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  for (std::size_t i = 0; i < sizeof(T); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, std::min<std::size_t>(8, sizeof(T) - i));
    h = mix(h, w);
  }
  return h;
}

}  // namespace sc::client
