// The simulation's math functions (platform/PortableMath.h). Every value is computed in double
// from float arguments with + - * / and sqrt only, in a fixed order (the build keeps the compiler
// from fusing multiplies and adds), then rounded once to float. The series are plain Taylor
// series whose coefficients are exact fractions rounded by the compiler, summed far past float's
// precision, so nothing here depends on tuned constants.
#include "platform/PortableMath.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace sc::pmath {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in pieces of 24 bits (the last rounded): n * piece is exact for |n| < 2^29, so the
// argument loses nothing to the reduction.
constexpr double kHalfPiPieces[] = {0x1.921fb4p+0, 0x1.4442d0p-24, 0x1.846988p-48, 0x1.8cc516p-72,
                                    0x1.01b839a25204ap-96};
constexpr double kReduceLimit = 8.0e8;  // |x| whose quadrant count stays under 2^29
// ln 2 as a 42-bit head (n * head exact for |n| < 2^11) and a tail.
constexpr double kLn2Hi = 0x1.62e42fefa38p-1;
constexpr double kLn2Lo = 0x1.ef35793c7673p-45;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;

// Rounds to float; a value beyond the largest float is infinity (a C++ conversion would be
// undefined there), as IEEE rounding would make it.
float toFloat(double d) {
  constexpr double kOverflow = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
  if (d >= kOverflow) return std::numeric_limits<float>::infinity();
  if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// x mod pi/2 for a finite x: the remainder in about -pi/4..pi/4 and the quadrant (0..3).
double reduce(double x, int& quadrant) {
  quadrant = 0;
  if (std::fabs(x) <= kQuarterPi) return x;
  // Past the exact range: the remainder by the double nearest 2 pi (fmod is exact), only the same
  // everywhere.
  if (std::fabs(x) > kReduceLimit) x = std::fmod(x, 2 * kPi);
  const double n = std::nearbyint(x * kTwoOverPi);
  double r = x;
  for (double piece : kHalfPiPieces) r -= n * piece;
  quadrant = static_cast<int>(static_cast<std::int64_t>(n) & 3);
  return r;
}

// 1/k!, each one rounding of an exact factorial (every k! up to 22! is a double).
constexpr double factorial(int k) {
  double f = 1;
  for (int i = 2; i <= k; ++i) f *= i;
  return f;
}
template <int... K>
constexpr std::array<double, sizeof...(K)> inverseFactorials(std::integer_sequence<int, K...>) {
  return {(1.0 / factorial(K))...};
}
constexpr auto kInvFact = inverseFactorials(std::make_integer_sequence<int, 23>());

// sin and cos of r in -pi/4..pi/4: Taylor series to the 21st and 22nd power (the next terms are
// below 1e-22).
double sinKernel(double r) {
  const double z = r * r;
  double p = 0;
  for (int k = 21; k >= 3; k -= 2) p = (k % 4 == 1 ? kInvFact[k] : -kInvFact[k]) + z * p;
  return r + r * (z * p);
}

double cosKernel(double r) {
  const double z = r * r;
  double p = 0;
  for (int k = 22; k >= 2; k -= 2) p = (k % 4 == 0 ? kInvFact[k] : -kInvFact[k]) + z * p;
  return 1 + z * p;
}

// atan of a double, to a few units of double: two halvings of the angle
// (atan t = 2 atan(t / (1 + sqrt(1 + t^2)))) bring t under tan(pi/16), where the series to the
// 23rd power is exact to 1e-18.
double atanD(double t) {
  if (t == 0 || std::isnan(t)) return t;
  const bool negative = t < 0;
  t = std::fabs(t);
  const bool inverted = t > 1;
  if (inverted) t = 1 / t;
  t = t / (1 + std::sqrt(1 + t * t));
  t = t / (1 + std::sqrt(1 + t * t));
  const double z = t * t;
  double p = 0;
  for (int k = 11; k >= 0; --k) p = (k % 2 ? -1.0 : 1.0) / (2 * k + 1) + z * p;
  double a = 4 * (t * p);
  if (inverted) a = kHalfPi - a;
  return negative ? -a : a;
}

// atan2 on doubles made from floats (their quotient neither overflows nor underflows).
double atan2D(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const bool xNegative = std::signbit(x);
  double a;
  if (y == 0) a = xNegative ? kPi : 0;
  else if (std::isinf(x) && std::isinf(y)) a = xNegative ? 3 * kQuarterPi : kQuarterPi;
  else if (x == 0 || std::isinf(y)) a = kHalfPi;
  else if (std::isinf(x)) a = xNegative ? kPi : 0;
  else a = xNegative ? kPi - atanD(std::fabs(y / x)) : atanD(std::fabs(y / x));
  return std::signbit(y) ? -a : a;
}

// e^z: z = n ln2 + r with |r| <= ln2/2, the series of e^r to the 14th power (the next term is
// below 1e-18), scaled by 2^n (exact).
double expD(double z) {
  if (std::isnan(z)) return z;
  if (z > 709.8) return kInf;
  if (z < -745.2) return 0;
  const double n = std::nearbyint(z * kInvLn2);
  const double r = (z - n * kLn2Hi) - n * kLn2Lo;
  double p = 0;
  for (int k = 14; k >= 0; --k) p = kInvFact[k] + r * p;
  return std::ldexp(p, static_cast<int>(n));
}

// ln of a positive finite double: v = m 2^e with m in sqrt(1/2)..sqrt(2), ln m = 2 atanh(s) with
// s = (m - 1) / (m + 1), |s| < 0.172, whose series to the 25th power is exact to 1e-19.
double logD(double v) {
  int e = 0;
  double m = std::frexp(v, &e);
  if (m < kSqrtHalf) {
    m *= 2;
    --e;
  }
  const double s = (m - 1) / (m + 1);
  const double z = s * s;
  double p = 0;
  for (int k = 12; k >= 1; --k) p = 1.0 / (2 * k + 1) + z * p;
  const double lnM = 2 * s + 2 * s * (z * p);
  return e * kLn2Hi + (e * kLn2Lo + lnM);
}

bool isInteger(float y) { return std::trunc(y) == y; }
// Every float of 2^24 or more is even.
bool isOddInteger(float y) { return isInteger(y) && std::fabs(y) < 0x1p24f && std::fmod(y, 2.0f) != 0; }

}  // namespace

float sin(float x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0) return x;  // keeps the sign of 0
  int q = 0;
  const double r = reduce(x, q);
  const double v = q == 0 ? sinKernel(r) : q == 1 ? cosKernel(r) : q == 2 ? -sinKernel(r) : -cosKernel(r);
  return toFloat(v);
}

float cos(float x) {
  if (!std::isfinite(x)) return x - x;
  int q = 0;
  const double r = reduce(x, q);
  const double v = q == 0 ? cosKernel(r) : q == 1 ? -sinKernel(r) : q == 2 ? -cosKernel(r) : sinKernel(r);
  return toFloat(v);
}

float tan(float x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0) return x;
  int q = 0;
  const double r = reduce(x, q);
  // cos of the remainder never reaches 0, nor does sin away from r = 0.
  const double v = q % 2 == 0 ? sinKernel(r) / cosKernel(r) : -cosKernel(r) / sinKernel(r);
  return toFloat(v);
}

float asin(float x) {
  if (std::isnan(x) || std::fabs(x) > 1) return static_cast<float>(kNaN);
  if (x == 0) return x;
  const double d = x;
  const double c = std::sqrt((1 - d) * (1 + d));
  return toFloat(c == 0 ? (x > 0 ? kHalfPi : -kHalfPi) : atanD(d / c));
}

float acos(float x) {
  if (std::isnan(x) || std::fabs(x) > 1) return static_cast<float>(kNaN);
  const double d = x;
  const double s = std::sqrt((1 - d) * (1 + d));
  if (d == 0) return toFloat(kHalfPi);
  return toFloat(d > 0 ? atanD(s / d) : kPi - atanD(s / -d));
}

float atan(float x) { return toFloat(atanD(x)); }

float atan2(float y, float x) { return toFloat(atan2D(y, x)); }

float exp(float x) { return toFloat(expD(x)); }

float log(float x) {
  if (std::isnan(x)) return x;
  if (x < 0) return static_cast<float>(kNaN);
  if (x == 0) return -std::numeric_limits<float>::infinity();
  if (std::isinf(x)) return x;
  return toFloat(logD(x));
}

float pow(float x, float y) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  if (y == 0 || x == 1) return 1;
  if (std::isnan(x) || std::isnan(y)) return static_cast<float>(kNaN);
  const bool odd = isOddInteger(y);
  if (x == 0) {
    const float zero = odd ? x : 0.0f;  // -0 to an odd power keeps its sign
    return y < 0 ? (std::signbit(zero) ? -inf : inf) : zero;
  }
  if (std::isinf(y)) {
    const float a = std::fabs(x);
    if (a == 1) return 1;
    return (a > 1) == (y > 0) ? inf : 0.0f;
  }
  if (std::isinf(x)) {
    const float magnitude = y < 0 ? 0.0f : inf;
    return x < 0 && odd ? -magnitude : magnitude;
  }
  if (x < 0 && !isInteger(y)) return static_cast<float>(kNaN);
  const double v = expD(static_cast<double>(y) * logD(std::fabs(static_cast<double>(x))));
  return toFloat(x < 0 && odd ? -v : v);
}

float hypot(float x, float y) {
  if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
  if (std::isnan(x) || std::isnan(y)) return static_cast<float>(kNaN);
  const double a = x, b = y;
  return toFloat(std::sqrt(a * a + b * b));  // each square is exact in double
}

}  // namespace sc::pmath

// Bullet's names for them (its patched scalar header routes btSin, btAtan2 ... here).
extern "C" {
float sc_pmath_sinf(float x) { return sc::pmath::sin(x); }
float sc_pmath_cosf(float x) { return sc::pmath::cos(x); }
float sc_pmath_tanf(float x) { return sc::pmath::tan(x); }
float sc_pmath_asinf(float x) { return sc::pmath::asin(x); }
float sc_pmath_acosf(float x) { return sc::pmath::acos(x); }
float sc_pmath_atanf(float x) { return sc::pmath::atan(x); }
float sc_pmath_atan2f(float y, float x) { return sc::pmath::atan2(y, x); }
float sc_pmath_expf(float x) { return sc::pmath::exp(x); }
float sc_pmath_logf(float x) { return sc::pmath::log(x); }
float sc_pmath_powf(float x, float y) { return sc::pmath::pow(x, y); }
}
