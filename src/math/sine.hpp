#pragma once

namespace vemo {

// The domain of correctly_rounded_sin: |x| <= 1.1.
constexpr double kSinDomain = 1.1;

// sin(x) rounded to the nearest double, for every |x| <= kSinDomain,
// whatever the platform's math library; NaN for every other argument: a
// NaN, an infinity or a finite |x| > 1.1.  Odd, and zero keeps its sign.
//
// Three stages (Ziv's strategy; math/sine_stages.hpp), each run only where
// the one before cannot decide:
// 1. For |x| < 2^-26, sin x rounds to x itself.
// 2. A fast evaluation of the series in double-double arithmetic, whose
//    relative error is proven below 2^-68, taken where every number within
//    that error of it rounds to the same double.
// 3. The series in exact integer arithmetic: an interval certain to hold
//    sin x, its precision doubled until both ends round alike, up to 4096
//    bits, past which it stops the program with one line (no sine is
//    known within 2^-4041 ulp of a midpoint, where that would happen).
// What each claim rests on, and what checks it: math/proof/README.md.
double correctly_rounded_sin(double x);

}  // namespace vemo
