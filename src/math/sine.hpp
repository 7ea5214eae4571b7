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
//    decides all but about 0.8 in 10,000 arguments (1.0 near |x| = 1.1),
//    and every grid point of the run.
// 3. exact_sin: the series in exact integer arithmetic, every truncation
//    counted, giving an interval certain to hold sin x; its result only
//    when the whole interval rounds to one double, else the same again at
//    twice the precision.
//
// What the result rests on.  Machine-checked (src/math/proof, run by the
// test vemo_sine_proof; vemo_sine_model checks that the proof's model of
// fast_sin computes the compiled fast_sin's hi and lo bit for bit at every
// tabulated argument):
// - the fast path's bound: Sollya bounds the truncated series against
//   sin x, Gappa every rounding of fast_sin as the code does it, against
//   kFastSinError itself;
// - the preconditions of fast_sin's error-free steps (each quick_two_sum's
//   operands apart, no partial product of two_prod underflowing), per
//   binade of [kTiny, kSinDomain];
// - fast_sin_decides' soundness, checked exactly rather than proven in
//   general: where hi + (lo - e2) and hi + (lo + e2) both round to hi,
//   every real within kFastSinError |hi| of hi + lo rounds to hi.
//   vemo_sine_model checks it with rational arithmetic, the margin read
//   from sine.cpp, at fast_sin's estimate for every tabulated argument
//   and, for each of their his, at the 10 estimates whose lo lies within
//   two doubles of where lo + e2 or lo - e2 reaches the midpoint beside
//   hi, where the verdict turns; and it compares the compiled decision's
//   verdicts with its own.  (With the margin at 1.0 instead of 2.0 it
//   fails: the check is that tight.)
// On paper, in sine.cpp, each with the tests that would catch it broken:
// - stage 1's argument (CorrectlyRoundedSin.IsExactWhereTheSineIsTiny, and
//   the tables' arguments either side of kTiny in SineTable);
// - fast_sin_decides' argument for every other estimate, his not in the
//   tables and los away from the edges: that rounding lo -/+ 2e stays
//   beyond the error's ends
//   (SinePaths.DecisionHandsOverEveryMidpointWithinTheError at constructed
//   estimates whose midpoint lies just inside the error, which must be
//   handed over, or beyond twice it, which must be decided, at seven
//   binades; SineTable.EveryStageRoundsCorrectly compares each decided hi
//   with the reference; SinePaths.NearMidpointArgumentsTakeTheExactStage
//   that the nearest cases are handed over);
// - the exact stage's truncation invariant and tail bound (sin |x| lies
//   strictly inside the interval: SineTable.ExactStageIntervalHoldsTheSine
//   at precisions from 16 to 256 bits against references of 320 bits);
// - odd symmetry for x < 0 (every table and the grid at both signs);
// - the error-free transformations' theorems, two_sum, quick_two_sum,
//   split and two_prod exact under those preconditions, which the proof
//   assumes (vemo_sine_model: its exact steps must give doubles, and hi
//   and lo match, at every tabulated argument);
// - round_to_double rounding to nearest (the natural arithmetic's tests,
//   and the exact stage's results in SineTable);
// - termination: sin x is irrational for every nonzero double x, so it
//   never lies on a midpoint between two doubles, and the interval, whose
//   width at least halves with each doubling of the precision (from bits
//   to 2 bits it shrinks by 2^bits), in time holds none
//   (SineTable.ExactStageIntervalHoldsTheSine checks the widths).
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
// of sin(x): proven (src/math/proof/rounding_error.g) with this constant
// as the goal; the proof reaches 2.23e-21, 2^-68.60.
constexpr double kFastSinError = 0x1p-68;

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
// path hands over those nearer than 2^-15 to 2^-14 ulp.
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
