#pragma once

#include "simulation/natural.hpp"

namespace vemo {

// Returns sin(x) rounded to the nearest double, for every |x| <= 1.1,
// whatever the platform's math library.
//
// Three stages, each used only where the one before cannot decide (Ziv's
// strategy):
// 1. |x| < 2^-26: sin x rounds to x itself.
// 2. fast_sin, about 150 double operations with a relative error below
//    kFastSinError, and fast_sin_decides, which accepts its result only
//    where every number within that error rounds to the same double.  It
//    decides all but about 3 in 10,000 arguments, and every grid point of
//    the run.
// 3. exact_sin: the series in exact integer arithmetic, every truncation
//    counted, giving an interval certain to hold sin x; its result only
//    when the whole interval rounds to one double, else the same again at
//    twice the precision.
//
// What the result rests on, each derived in sine.cpp:
// - stage 1's argument;
// - the fast path's error bound, checked by the tests at every tabulated
//   argument against references of 320 bits;
// - the exact stage's bound (sin |x| lies strictly inside the interval),
//   checked at every tabulated argument at precisions from 16 to 256 bits;
// - termination: sin x is irrational for every nonzero double x, so it
//   never lies on a midpoint between two doubles, and the interval, whose
//   width halves with each doubling of the precision, in time holds none.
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

// For 2^-26 <= |x| <= 1.1, fast_sin(x) is within kFastSinError * |hi| of
// sin(x).
constexpr double kFastSinError = 0x1p-66;

DoubleDouble fast_sin(double x);

// True when every real number within kFastSinError * |hi| of hi + lo
// rounds to hi, so that hi is sin(x) correctly rounded; false when sin(x)
// may lie too close to a midpoint between two doubles to tell.
bool fast_sin_decides(DoubleDouble estimate);

// sin |x| lies strictly between low * 2^scale and high * 2^scale.
struct SineInterval {
  Natural low;
  Natural high;
  int scale;
};

// The exact stage's interval at `bits` bits of fixed point, for
// 2^-26 <= |x| <= 1.1 and bits >= 8.  Its width is 3 |x| 2^-bits.
SineInterval sine_interval(double x, int bits);

// The exact stage's first precision.  Its interval decides every argument
// whose sine lies farther than 2^-73 ulp from a midpoint, where the fast
// path hands over those nearer than about 2^-13 ulp.
constexpr int kExactSinFirstBits = 128;

// sin(x) correctly rounded, and the precision whose interval decided it.
struct ExactSine {
  double value;
  int bits;
};

// The exact stage, for 2^-26 <= |x| <= 1.1: sine_interval at first_bits,
// 2 first_bits, 4 first_bits, ... until one decides.
ExactSine exact_sin(double x, int first_bits = kExactSinFirstBits);

}  // namespace vemo
