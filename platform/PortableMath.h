#pragma once
// The math functions of the simulation, the same bits on every platform. The C library's sin,
// atan2 or pow give results that differ in the last bit from one library to the next (glibc on
// the desktop, musl in the browser), and a bit is enough for a bot to end a frame later. These
// use only IEEE-754 operations that every target rounds alike (+ - * /, sqrt, conversions), so
// the desktop builds and the browser build play a recording to the same frame.
//
// Each works in double and rounds once to float: the results are within one unit in the last
// place of the exact value (almost always the nearest float). sin, cos and tan reduce their
// argument exactly for |x| < 8.4e8; beyond that (where one float step is over 64 radians) the
// result is still the same everywhere, but no longer close to the true one.
//
// Physics (Bullet's btSin, btAtan2 ... through its scalar header) and every layer of a headless
// run call these, not <cmath>'s nor glm's (tools/portable-math/check.py finds any such call).
// sqrt, fmod, floor and the like are exact in every library and stay <cmath>'s.

namespace sc::pmath {

float sin(float x);
float cos(float x);
float tan(float x);
float asin(float x);  // NaN outside -1..1
float acos(float x);  // NaN outside -1..1
float atan(float x);
float atan2(float y, float x);
float exp(float x);
float log(float x);
float pow(float x, float y);  // the C library's special cases (pow(x, 0) = 1, pow(-8, 1/3.f) = NaN...)
float hypot(float x, float y);

}  // namespace sc::pmath

// The same functions under the names Bullet's patched scalar header calls
// (scripts/patches/bullet-portable-math.patch).
extern "C" {
float sc_pmath_sinf(float x);
float sc_pmath_cosf(float x);
float sc_pmath_tanf(float x);
float sc_pmath_asinf(float x);
float sc_pmath_acosf(float x);
float sc_pmath_atanf(float x);
float sc_pmath_atan2f(float y, float x);
float sc_pmath_expf(float x);
float sc_pmath_logf(float x);
float sc_pmath_powf(float x, float y);
}
