#pragma once

// The stages of correctly_rounded_sin (math/sine.hpp) and their constants,
// for the tests and for the program that prints them for the proof.

#include "math/natural.hpp"
#include "math/sine.hpp"

namespace vemo {

// A number carried as the unevaluated sum hi + lo, |lo| <= ulp(hi) / 2:
// about 106 significant bits in two doubles.
struct DoubleDouble {
  double hi;
  double lo;
};

// Below this, sin x = x (1 - d) with 0 < d < x^2 / 6 < 2^-54.5, and
// |x| d is less than half the spacing of the doubles just below |x|,
// which is at least 2^-54 |x|: sin x rounds to x.  The other stages take
// arguments in [kTiny, kSinDomain].
constexpr double kTiny = 0x1p-26;

// fast_sin's coefficients, a_k = (-1)^k / (2k+1)! of
//   sin x = x S(z),  S(z) = 1 + a_1 z + a_2 z^2 + ...,  z = x^2,
// the series cut after a_11.  a_1 .. a_3 as double-doubles, hi the
// coefficient rounded to nearest and lo the rest rounded to nearest.
constexpr DoubleDouble kA1{-0x1.5555555555555p-3, -0x1.5555555555555p-57};
constexpr DoubleDouble kA2{0x1.1111111111111p-7, 0x1.1111111111111p-63};
constexpr DoubleDouble kA3{-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73};
// Q(z) = a_4 + a_5 z + ... + a_11 z^7, in double: each rounded to nearest.
constexpr double kQ[] = {
    0x1.71de3a556c734p-19,   // a_4  =  1/9!
    -0x1.ae64567f544e4p-26,  // a_5  = -1/11!
    0x1.6124613a86d09p-33,   // a_6  =  1/13!
    -0x1.ae7f3e733b81fp-41,  // a_7  = -1/15!
    0x1.952c77030ad4ap-49,   // a_8  =  1/17!
    -0x1.2f49b46814157p-57,  // a_9  = -1/19!
    0x1.71b8ef6dcf572p-66,   // a_10 =  1/21!
    -0x1.761b41316381ap-75,  // a_11 = -1/23!
};

// For kTiny <= |x| <= kSinDomain, fast_sin(x) is within
// kFastSinError * |hi| of sin(x): proven (math/proof), this constant the
// goal.
constexpr double kFastSinError = 0x1p-68;

// fast_sin_decides tests the ends of the error widened to this many
// times kFastSinError |hi|: wide enough that the rounding of lo -/+ that
// width cannot bring a tested end back inside the error.
constexpr double kDecisionMargin = 2.0;

// x S(z) for kTiny <= |x| <= kSinDomain, about 170 double operations.
DoubleDouble fast_sin(double x);

// True only when every real number within kFastSinError * |hi| of hi + lo
// rounds to hi, so that hi is sin(x) correctly rounded.  False when sin(x)
// may lie too close to a midpoint between two doubles to tell (and, rarely,
// for an estimate that could have been decided).
bool fast_sin_decides(DoubleDouble estimate);

// sin |x| lies strictly between low * 2^scale and high * 2^scale; the
// series was summed to its term in z^terms.
struct SineInterval {
  nat::Natural low;
  nat::Natural high;
  int scale;
  int terms;
};

// The exact stage's interval at `bits` bits of fixed point, for
// kTiny <= |x| <= kSinDomain and bits >= kExactSinMinBits.  Its width is
// at most 3 |x| 2^-bits, so that from bits to 2 bits it shrinks by
// 2^bits; the terms left out of the series sum to less than half a unit,
// 2^-(bits+1).
SineInterval sine_interval(double x, int bits);

// The exact stage's precisions, in bits.  The least is what sine_interval
// takes (its argument needs h_0 > 2, true from 2 bits on; no interval
// below about 56 bits decides anything).  The first decides every sine
// farther than 2^-73 ulp from a midpoint, where the fast path hands over
// those nearer than 2^-15 to 2^-14 ulp.  The most decides every sine
// farther than about 2^-4041 ulp from one, far beyond any need known: the
// nearest tabulated sine, 2^-57.5 ulp from a midpoint, is decided at the
// first.
constexpr int kExactSinMinBits = 8;
constexpr int kExactSinFirstBits = 128;
constexpr int kExactSinMaxBits = 4096;

// sin(x) correctly rounded, and the precision whose interval decided it.
struct ExactSine {
  double value;
  int bits;
};

// The exact stage, for kTiny <= |x| <= kSinDomain: sine_interval at
// first_bits, 2 first_bits, 4 first_bits, ... until one decides;
// first_bits is taken up to kExactSinMinBits where it is below, and down
// to max_bits where it is above.  Past max_bits (at most kExactSinMaxBits)
// it does not loop on: it prints one line on standard error, naming x, and
// aborts the program.
ExactSine exact_sin(double x, int first_bits = kExactSinFirstBits,
                    int max_bits = kExactSinMaxBits);

}  // namespace vemo
