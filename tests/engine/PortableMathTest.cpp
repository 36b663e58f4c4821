// The portable math against the host's double-precision functions (rounded to float, the value
// the portable one should give within a unit in the last place), and the C library's answers at
// the special values. That they give the same bits on every platform is tests/cross-build.py's
// to check: here, that they are right.
#include "platform/PortableMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sc {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Steps between two floats on the number line (0 and -0 are one apart, which is fine here).
std::int64_t ulps(float a, float b) {
  // Read as integers, the bits of positive floats rise in order with their values, but those of
  // negative floats run backwards, so the key takes the magnitude bits and negates them.
  // Neighbouring floats then have neighbouring keys, on both sides of zero.
  auto key = [](float f) {
    auto i = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(f));
    // The smallest negative subnormal, bits 0x80000001, gets key -1 and its positive twin gets 1,
    // so they are 2 apart. Both zeros get key 0, so a wrong sign on a zero result does not show
    // here; SpecialValues looks at signs itself.
    return i < 0 ? -(i & 0x7fffffff) : i;
  };
  // Keys reach 0x7fffffff either way, so a difference can need 33 bits; that is why they are
  // 64-bit.
  return std::llabs(key(a) - key(b));
}

// Floats spread over [lo, hi]: evenly, and bunched near both ends and 0.
std::vector<float> spread(float lo, float hi, int n) {
  std::vector<float> v;
  for (int i = 0; i <= n; ++i) v.push_back(lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(n));
  // Growing by a factor of 3.7 gives 53 values of e, from 1e-30 to about 0.35, so every order of
  // magnitude between is touched, which even steps would miss.
  for (float e = 1e-30f; e < 1; e *= 3.7f) {
    // The range check matters for e and -e, which ignore lo and hi: for 1e5 to 8e8 both are
    // dropped. The smallest e vanish when added to a large lo or hi, so the result holds
    // duplicates, and it is not sorted.
    for (float x : {lo + (hi - lo) * e, hi - (hi - lo) * e, e, -e})
      if (x >= lo && x <= hi) v.push_back(x);
  }
  return v;
}

struct Unary {
  const char* name;
  // A plain function pointer, which the table's lambdas also convert to because they capture
  // nothing. Their double parameter picks the double overload of the std function.
  float (*ours)(float);
  double (*exact)(double);
  float lo, hi;
};

TEST(PortableMath, WithinOneUlpOfTheTrueValue) {
  // Some functions appear twice because one range would be too coarse: atan over -1e6 to 1e6 steps
  // by 10, while -4 to 4 steps by 0.00004. The exp range stops at 88 because e^89 is past the
  // largest float.
  const Unary cases[] = {
      {"sin", pmath::sin, [](double x) { return std::sin(x); }, -100, 100},
      {"cos", pmath::cos, [](double x) { return std::cos(x); }, -100, 100},
      {"tan", pmath::tan, [](double x) { return std::tan(x); }, -20, 20},
      {"sin, far out", pmath::sin, [](double x) { return std::sin(x); }, 1e5f, 8e8f},
      {"cos, far out", pmath::cos, [](double x) { return std::cos(x); }, -8e8f, -1e5f},
      {"asin", pmath::asin, [](double x) { return std::asin(x); }, -1, 1},
      {"acos", pmath::acos, [](double x) { return std::acos(x); }, -1, 1},
      {"atan", pmath::atan, [](double x) { return std::atan(x); }, -1e6f, 1e6f},
      {"atan, near 0", pmath::atan, [](double x) { return std::atan(x); }, -4, 4},
      {"exp", pmath::exp, [](double x) { return std::exp(x); }, -103, 88},
      {"log", pmath::log, [](double x) { return std::log(x); }, 1e-38f, 3e38f},
      {"log, near 1", pmath::log, [](double x) { return std::log(x); }, 0.5f, 2},
  };
  for (const Unary& c : cases) {
    std::int64_t worst = 0;
    float at = 0;
    for (float x : spread(c.lo, c.hi, 200000)) {
      const auto u = ulps(c.ours(x), static_cast<float>(c.exact(x)));
      // The strict comparison keeps the first input that reached the worst error, for the message
      // below.
      if (u > worst) worst = u, at = x;
    }
    // One check per function rather than per input, and EXPECT rather than ASSERT, so a failing
    // function does not hide the ones after it.
    EXPECT_LE(worst, 1) << c.name << " is " << worst << " ulps off at " << at;
  }
}

TEST(PortableMath, TwoArgumentsWithinOneUlp) {
  std::int64_t worstAtan2 = 0, worstPow = 0, worstHypot = 0;
  // This gives 813 values, used for both arguments, so about 660,000 pairs are tried.
  const std::vector<float> v = spread(-50, 50, 600);
  for (float y : v)
    for (float x : v) {
      worstAtan2 = std::max(worstAtan2, ulps(pmath::atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))));
      // Tiny pairs count here: the square of 1e-30 is 1e-60, which underflows to 0 in float,
      // though the true hypotenuse is an ordinary float.
      worstHypot = std::max(worstHypot, ulps(pmath::hypot(y, x), static_cast<float>(std::hypot(double(y), double(x)))));
      // Both are rounded to float before use, so the double function below gets exactly the
      // arguments the portable one gets.
      const float base = std::fabs(x) * 0.2f, power = y * 0.1f;  // 0..10, to powers -5..5
      const double p = std::pow(double(base), double(power));
      // Keeps only results that are normal, finite floats. A base of 2e-31 to the power -5 is
      // about 3e153 and is skipped, as is 0 to a positive power.
      if (p < 3e38 && p > 1e-37) worstPow = std::max(worstPow, ulps(pmath::pow(base, power), static_cast<float>(p)));
    }
  EXPECT_LE(worstAtan2, 1);
  EXPECT_LE(worstHypot, 1);
  EXPECT_LE(worstPow, 1);
}

// The C library's answers where the value is a limit or undefined.
TEST(PortableMath, SpecialValues) {
  struct Case {
    std::string what;
    // A NaN in want means that any NaN will do; any other value must match exactly, sign included.
    float got, want;
  };
  const float nz = -0.0f;
  // The multiples of pi come from atan(1), which is pi/4, in double and then rounded to float. In
  // the pow rows a negative base needs a whole exponent, or the answer is NaN, and an odd one
  // keeps the sign: -0 to the -1 is -inf, but to the -2 is inf.
  const Case cases[] = {
      {"sin(-0)", pmath::sin(nz), nz},
      {"sin(inf)", pmath::sin(kInf), kNaN},
      {"cos(NaN)", pmath::cos(kNaN), kNaN},
      {"cos(0)", pmath::cos(0), 1},
      {"tan(-0)", pmath::tan(nz), nz},
      {"asin(1)", pmath::asin(1), static_cast<float>(std::asin(1.0))},
      {"asin(-0)", pmath::asin(nz), nz},
      {"asin(1.5)", pmath::asin(1.5f), kNaN},
      {"acos(-1)", pmath::acos(-1), static_cast<float>(std::acos(-1.0))},
      {"acos(1)", pmath::acos(1), 0},
      {"acos(-2)", pmath::acos(-2), kNaN},
      {"atan(-inf)", pmath::atan(-kInf), static_cast<float>(-std::atan(1.0) * 2)},
      {"atan2(0, -0)", pmath::atan2(0, nz), static_cast<float>(std::atan(1.0) * 4)},
      {"atan2(-0, 0)", pmath::atan2(nz, 0), nz},
      {"atan2(-1, 0)", pmath::atan2(-1, 0), static_cast<float>(-std::atan(1.0) * 2)},
      {"atan2(inf, -inf)", pmath::atan2(kInf, -kInf), static_cast<float>(std::atan(1.0) * 3)},
      {"atan2(1, -inf)", pmath::atan2(1, -kInf), static_cast<float>(std::atan(1.0) * 4)},
      {"atan2(NaN, 1)", pmath::atan2(kNaN, 1), kNaN},
      {"exp(-inf)", pmath::exp(-kInf), 0},
      {"exp(89)", pmath::exp(89), kInf},
      {"exp(-104)", pmath::exp(-104), static_cast<float>(std::exp(-104.0))},  // a subnormal
      {"log(0)", pmath::log(0), -kInf},
      {"log(-1)", pmath::log(-1), kNaN},
      {"log(inf)", pmath::log(kInf), kInf},
      {"log(1)", pmath::log(1), 0},
      {"log(smallest subnormal)", pmath::log(std::numeric_limits<float>::denorm_min()),
       static_cast<float>(std::log(double(std::numeric_limits<float>::denorm_min())))},
      {"pow(NaN, 0)", pmath::pow(kNaN, 0), 1},
      {"pow(1, NaN)", pmath::pow(1, kNaN), 1},
      {"pow(2, NaN)", pmath::pow(2, kNaN), kNaN},
      {"pow(-8, 1/3)", pmath::pow(-8, 1.0f / 3), kNaN},
      {"pow(-2, 3)", pmath::pow(-2, 3), -8},
      {"pow(-2, 2)", pmath::pow(-2, 2), 4},
      {"pow(-0, -1)", pmath::pow(nz, -1), -kInf},
      {"pow(-0, -2)", pmath::pow(nz, -2), kInf},
      {"pow(-0, 3)", pmath::pow(nz, 3), nz},
      {"pow(-0, 0.5)", pmath::pow(nz, 0.5f), 0},
      {"pow(-1, inf)", pmath::pow(-1, kInf), 1},
      {"pow(0.5, -inf)", pmath::pow(0.5f, -kInf), kInf},
      {"pow(2, -inf)", pmath::pow(2, -kInf), 0},
      {"pow(-inf, -3)", pmath::pow(-kInf, -3), nz},
      {"pow(-inf, 3)", pmath::pow(-kInf, 3), -kInf},
      {"pow(-inf, 2)", pmath::pow(-kInf, 2), kInf},
      {"pow(inf, -0.5)", pmath::pow(kInf, -0.5f), 0},
      {"pow(10, 39)", pmath::pow(10, 39), kInf},
      {"pow(2, 10)", pmath::pow(2, 10), 1024},
      {"pow(-3, 2^25)", pmath::pow(-3, 0x1p25f), kInf},  // every float that large is even
      {"hypot(inf, NaN)", pmath::hypot(kInf, kNaN), kInf},
      {"hypot(NaN, 1)", pmath::hypot(kNaN, 1), kNaN},
      {"hypot(3e38, 3e38)", pmath::hypot(3e38f, 3e38f), kInf},
      {"hypot(3, 4)", pmath::hypot(3, 4), 5},
  };
  for (const Case& c : cases) {
    // NaN compares unequal even to itself, so EXPECT_EQ could not pass for these rows.
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(c.got)) << c.what << " = " << c.got;
    } else {
      EXPECT_EQ(c.got, c.want) << c.what;
      // 0 and -0 compare equal above, so only this tells them apart, as in the sin(-0) row.
      EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what << ": the sign";
    }
  }
}

}  // namespace
}  // namespace sc
