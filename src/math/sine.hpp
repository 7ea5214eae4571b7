#pragma once

#include "math/natural.hpp"

namespace vemo {

// Returns sin(x) rounded to the nearest double for every |x| <= 1.1
// (kSinDomain), whatever the platform's math library; NaN for every other
// argument: a NaN, an infinity or a finite |x| > 1.1.  Defined for every
// double.
//
// Three stages, each used only where the one before cannot decide (Ziv's
// strategy):
// 1. |x| < 2^-26 (kTiny): sin x rounds to x itself.
// 2. fast_sin, about 170 double operations with a relative error below
//    kFastSinError, and fast_sin_decides, which accepts its result only
//    where every number within that error rounds to the same double.  It
//    decides all but about 3.5 in 10,000 arguments (4.3 near |x| = 1.1),
//    and every grid point of the run.
// 3. exact_sin: the series in exact integer arithmetic, every truncation
//    counted, giving an interval certain to hold sin x; its result only
//    when the whole interval rounds to one double, else the same again at
//    twice the precision.
//
// What the result rests on, each derived in sine.cpp:
// - stage 1's argument;
// - the fast path's error bound, checked by the tests at every tabulated
//   argument against the reference's hi + lo (about 106 bits), and where
//   it errs most against the exact stage's 128-bit interval;
// - the exact stage's bound (sin |x| lies strictly inside the interval),
//   checked at every tabulated argument at precisions from 16 to 256 bits
//   against references of 320 bits;
// - termination: sin x is irrational for every nonzero double x, so it
//   never lies on a midpoint between two doubles, and the interval, whose
//   width at least halves with each doubling of the precision (from bits
//   to 2 bits it shrinks by 2^bits), in time holds none.
// No list of hard arguments is needed for the result to be right.  The
// tests' lists (the grid, 3000 arguments across the domain, and sines
// within 2^-16 to 2^-57 ulp of a midpoint) check the stages and show which
// one decides.
double correctly_rounded_sin(double x);

// The stages, declared for the tests.

// A number carried as the unevaluated sum hi + lo, |lo| <= ulp(hi) / 2:
// about 106 significant bits in two doubles.
struct DoubleDouble {
  double hi;
  double lo;
};

// The domain: correctly_rounded_sin rounds the sine of every |x| up to
// this, and the stages below take arguments in [kTiny, kSinDomain].
constexpr double kSinDomain = 1.1;

// Below this, sin x = x (1 - d) with 0 < d < x^2 / 6 < 2^-54.5, and
// |x| d is less than half the spacing of the doubles just below |x|,
// which is at least 2^-54 |x|: sin x rounds to x.
constexpr double kTiny = 0x1p-26;

// For kTiny <= |x| <= kSinDomain, fast_sin(x) is within kFastSinError * |hi|
// of sin(x).
constexpr double kFastSinError = 0x1p-66;

DoubleDouble fast_sin(double x);

// True only when every real number within kFastSinError * |hi| of hi + lo
// rounds to hi, so that hi is sin(x) correctly rounded.  False when sin(x)
// may lie too close to a midpoint between two doubles to tell (and, rarely,
// for an estimate that could have been decided).
bool fast_sin_decides(DoubleDouble estimate);

// sin |x| lies strictly between low * 2^scale and high * 2^scale.
struct SineInterval {
  nat::Natural low;
  nat::Natural high;
  int scale;
};

// The exact stage's interval at `bits` bits of fixed point, for
// kTiny <= |x| <= kSinDomain and bits >= 8.  Its width is at most
// 3 |x| 2^-bits, so that from bits to 2 bits it shrinks by 2^bits.
SineInterval sine_interval(double x, int bits);

// The exact stage's first precision.  Its interval decides every argument
// whose sine lies farther than 2^-73 ulp from a midpoint, where the fast
// path hands over those nearer than 2^-13 to 2^-12 ulp.
constexpr int kExactSinFirstBits = 128;

// sin(x) correctly rounded, and the precision whose interval decided it.
struct ExactSine {
  double value;
  int bits;
};

// The exact stage, for kTiny <= |x| <= kSinDomain: sine_interval at first_bits,
// 2 first_bits, 4 first_bits, ... until one decides.
ExactSine exact_sin(double x, int first_bits = kExactSinFirstBits);

}  // namespace vemo
