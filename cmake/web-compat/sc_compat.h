#pragma once
// What the browser toolchain's C++ library (libc++ 13) lacks of what the game uses.
#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

// Floating-point to_chars / from_chars, which libc++ 13 has not got. to_chars writes the fewest
// significant digits that read back as the same value (in printf's %g layout); from_chars takes
// the general format only, as the standard one does (no leading '+', space or hex).
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace sc_compat {
// A float is read straight to float: through double it would be rounded twice, and now and then
// land a unit away from what the desktop's library reads (a recording would then replay on
// another frame).
template <class F>
F parse(const char* text, char** end) {
  if constexpr (std::is_same_v<F, float>) return std::strtof(text, end);
  else return std::strtod(text, end);
}
template <class F>
std::to_chars_result toChars(char* first, char* last, F value) {
  char buf[48];
  int n = 0;
  for (int precision = 1; precision <= 17; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    if (!std::isfinite(value) || parse<F>(buf, nullptr) == value) break;
  }
  if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buf, static_cast<std::size_t>(n));
  return {first + n, std::errc()};
}
template <class F>
std::from_chars_result fromChars(const char* first, const char* last, F& value) {
  if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n')
    return {first, std::errc::invalid_argument};
  const char* digits = *first == '-' ? first + 1 : first;
  std::string text(first, last);
  // Hex is not the general format: stop after its leading zero.
  if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    text.resize(static_cast<std::size_t>(digits - first) + 1);
  char* end = nullptr;
  errno = 0;
  const F v = parse<F>(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE) return {ptr, std::errc::result_out_of_range};
  value = v;
  return {ptr, std::errc()};
}
}  // namespace sc_compat
namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) { return sc_compat::toChars(first, last, value); }
inline to_chars_result to_chars(char* first, char* last, double value) {
  return sc_compat::toChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return sc_compat::fromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return sc_compat::fromChars(first, last, value);
}
}  // namespace std
#endif
#endif
