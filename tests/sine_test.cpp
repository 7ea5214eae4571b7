#include "math/sine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>

#include "grid_sines.hpp"
#include "math/natural.hpp"
#include "math/sine_stages.hpp"
#include "natural_hex.hpp"

namespace {

namespace nat = vemo::nat;

using test_support::kGridSines;

// An argument with its sine from 400-bit arithmetic (data/generate.py): hi
// rounded to nearest, lo the rest, how far the sine lies from the nearest
// midpoint between two doubles in ulps, and the hexadecimal digits of
// floor(|sin x| 2^(320 - E)), where 2^(E-1) <= |x| < 2^E.
struct SineCase {
  double x;
  double hi;
  double lo;
  double distance;
  const char* reference_hex;
};

constexpr int kReferenceBits = 320;

constexpr SineCase kGridCases[] = {
#include "data/sine_grid.inc"
};

constexpr SineCase kDomainCases[] = {
#include "data/sine_domain.inc"
};

constexpr SineCase kNearMidpointCases[] = {
#include "data/sine_hard.inc"
};

using vemo::kTiny;  // below it the sine is x itself, no stage runs

TEST(CorrectlyRoundedSin, MatchesTheReferenceAtEveryGridPoint) {
  ASSERT_EQ(std::size(kGridSines), 102U);
  for (std::size_t i = 0; i < std::size(kGridSines); ++i) {
    const double x = static_cast<double>(i) * 0.01;
    // Exact equality: one ulp off anywhere changes the written file.
    EXPECT_EQ(vemo::correctly_rounded_sin(x), kGridSines[i])
        << "i = " << i << ", x = " << x;
    EXPECT_EQ(vemo::correctly_rounded_sin(-x), -kGridSines[i])
        << "sine is odd, i = " << i;
    // The same points in the table that every stage is checked on.
    ASSERT_LT(i, std::size(kGridCases));
    EXPECT_EQ(kGridCases[i].x, x) << "i = " << i;
    EXPECT_EQ(kGridCases[i].hi, kGridSines[i]) << "i = " << i;
  }
  EXPECT_EQ(std::size(kGridCases), std::size(kGridSines));
}

// |v| as a whole number of units 2^scale, for a v whose last bit is no
// finer than that.
nat::Natural in_units(double v, int scale) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(v), &exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return nat::multiply(nat::natural(significand),
                       nat::power_of_two(exponent - 53 - scale));
}

nat::Natural distance(const nat::Natural& a, const nat::Natural& b) {
  return nat::compare(a, b) >= 0 ? nat::subtract(a, b) : nat::subtract(b, a);
}

// A table of cases and why it is there.
struct CaseTable {
  const char* name;
  const SineCase* begin;
  const SineCase* end;
};

void PrintTo(const CaseTable& table, std::ostream* os) { *os << table.name; }

class SineTable : public ::testing::TestWithParam<CaseTable> {};

// Every argument and its negation, through the function and through each
// stage on its own: exact equality, and the fast path within its bound.
TEST_P(SineTable, EveryStageRoundsCorrectly) {
  for (const SineCase* c = GetParam().begin; c != GetParam().end; ++c) {
    for (const double sign : {1.0, -1.0}) {
      const double x = sign * c->x;
      const double expected = sign * c->hi;
      ASSERT_EQ(vemo::correctly_rounded_sin(x), expected) << std::hexfloat << x;
      if (std::fabs(x) < kTiny) {
        continue;
      }
      ASSERT_EQ(vemo::exact_sin(x).value, expected) << std::hexfloat << x;
      const vemo::DoubleDouble estimate = vemo::fast_sin(x);
      // hi + lo - sin x, where sin x = sign (c.hi + c.lo) to 2^-106: the
      // difference of the his is exact, that of the los off by 2^-105 hi.
      const double error =
          (estimate.hi - expected) + (estimate.lo - sign * c->lo);
      ASSERT_LE(std::fabs(error), vemo::kFastSinError * std::fabs(estimate.hi))
          << std::hexfloat << x;
      if (vemo::fast_sin_decides(estimate)) {
        ASSERT_EQ(estimate.hi, expected) << std::hexfloat << x;
      }
    }
  }
}

// The exact stage's bound: at every argument, at its first precision, the
// next, and lower ones, where the truncations weigh most against the
// interval, sin |x| lies strictly inside the interval.  The reference r
// is sin |x| 2^(320 - E) rounded down, so sin |x| lies in [r, r + 1) of
// its units; in the interval's units (a power of two larger) that is
// within [t, t + 1) for t = floor(r / 2^shift), and low <= t < high
// places it inside.  And the interval narrows as termination needs: its
// width is at most 3 |x| 2^-bits, and from one precision to the next
// (bits to 2 bits) it shrinks by at least 2^bits.
TEST_P(SineTable, ExactStageIntervalHoldsTheSine) {
  for (const SineCase* c = GetParam().begin; c != GetParam().end; ++c) {
    if (std::fabs(c->x) < kTiny) {
      continue;
    }
    const nat::Natural reference =
        test_support::natural_from_hex(c->reference_hex);
    int exponent = 0;
    (void)std::frexp(c->x, &exponent);
    nat::Natural wider;  // the width at the precision before, and its scale
    int wider_scale = 0;
    int wider_bits = 0;
    for (const int bits : {16, 32, 64, 128, 256, 24, 48}) {
      const vemo::SineInterval interval = vemo::sine_interval(c->x, bits);
      const int shift = interval.scale - (exponent - kReferenceBits);
      ASSERT_GE(shift, 0) << "the reference has too few bits";
      const nat::Natural t = nat::shift_right(reference, shift);
      ASSERT_LE(nat::compare(interval.low, t), 0)
          << std::hexfloat << c->x << " at " << bits << " bits";
      ASSERT_LT(nat::compare(t, interval.high), 0)
          << std::hexfloat << c->x << " at " << bits << " bits";
      const nat::Natural width = nat::subtract(interval.high, interval.low);
      ASSERT_LE(nat::compare(width, nat::multiply(
                                        nat::natural(3),
                                        in_units(c->x, interval.scale + bits))),
                0)
          << std::hexfloat << c->x << " at " << bits << " bits";
      if (bits == 2 * wider_bits) {
        // width 2^scale 2^wider_bits <= wider 2^wider_scale
        const int up = interval.scale + wider_bits - wider_scale;
        ASSERT_GE(up, 0);
        ASSERT_LE(
            nat::compare(nat::multiply(width, nat::power_of_two(up)), wider), 0)
            << std::hexfloat << c->x << " from " << wider_bits << " to " << bits
            << " bits";
      }
      wider = width;
      wider_scale = interval.scale;
      wider_bits = bits;
    }
  }
}

// The exact stage's tail where it is claimed: at each precision, the
// first term the series leaves out, z^(K+1) / (2K+3)! for a sum to the
// term in z^K, is below half a unit, 2^-(bits+1), as the alternating,
// decreasing tail needs.  Computed here exactly, from |x| = m 2^e:
// n^(K+1) 2^(bits+1) < (2K+3)! 2^(s(K+1)) with n = m^2, s = -2e.
TEST_P(SineTable, ExactStageLeavesOutLessThanHalfAUnit) {
  for (const SineCase* c = GetParam().begin; c != GetParam().end; ++c) {
    if (std::fabs(c->x) < kTiny) {
      continue;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(c->x), &exponent);
    const nat::Natural m =
        nat::natural(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
    const nat::Natural n = nat::multiply(m, m);
    const int s = -2 * (exponent - 53);
    for (const int bits : {16, 24, 32, 48, 64, 128, 256}) {
      const int terms = vemo::sine_interval(c->x, bits).terms;
      nat::Natural left_out = nat::power_of_two(bits + 1);  // its numerator
      nat::Natural factorial = nat::natural(1);
      for (int k = 0; k <= terms; ++k) {
        left_out = nat::multiply(left_out, n);
      }
      for (int j = 2; j <= 2 * terms + 3; ++j) {
        factorial =
            nat::multiply(factorial, nat::natural(static_cast<unsigned>(j)));
      }
      const nat::Natural denominator =
          nat::multiply(factorial, nat::power_of_two(s * (terms + 1)));
      ASSERT_LT(nat::compare(left_out, denominator), 0)
          << std::hexfloat << c->x << " at " << bits << " bits: the first "
          << "term left out, after " << terms << ", is not below half a unit";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SineTable,
    ::testing::Values(
        // The run's grid, i * 0.01 for i = 0 .. 101.
        CaseTable{"grid", std::begin(kGridCases), std::end(kGridCases)},
        // Uniform and log-uniform over the domain, subnormals and the ends.
        CaseTable{"domain", std::begin(kDomainCases), std::end(kDomainCases)},
        // Sines near a midpoint: within 2^-16 ulp (the nearest among
        // millions of random arguments), and within 2^-50 ulp (constructed,
        // and from published lists).
        CaseTable{"near_midpoint", std::begin(kNearMidpointCases),
                  std::end(kNearMidpointCases)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The fast path's bound where its error is largest: near |x| = 1.1, where
// z and the terms of the series are largest, its errors come within a
// factor of two of the proven bound (2^-68.7 against 2^-68.60), and a
// bound claimed below them shows.  The reference is the exact stage's
// interval at 128 bits, itself checked against the tables above: hi + lo
// is farther from sin x than from neither end.
TEST(FastSin, StaysWithinItsBoundWhereItErrsMost) {
  constexpr int kSamples = 20000;
  double worst = 0.0;
  for (int i = 0; i < kSamples; ++i) {
    const double x = 1.1 - 0.1 * static_cast<double>(i) / kSamples;
    const vemo::DoubleDouble estimate = vemo::fast_sin(x);
    const vemo::SineInterval exact = vemo::sine_interval(x, 128);
    const nat::Natural hi = in_units(estimate.hi, exact.scale);
    const nat::Natural lo = in_units(estimate.lo, exact.scale);
    const nat::Natural sum =
        estimate.lo >= 0 ? nat::add(hi, lo) : nat::subtract(hi, lo);
    const nat::Natural& farther_end =
        nat::compare(distance(sum, exact.low), distance(sum, exact.high)) >= 0
            ? exact.low
            : exact.high;
    const double error =
        nat::round_to_double(distance(sum, farther_end), exact.scale) /
        estimate.hi;
    ASSERT_LE(error, vemo::kFastSinError) << std::hexfloat << x;
    worst = std::max(worst, error);
  }
  // The sweep does reach errors near the largest: a bound claimed at 2^-69
  // would fail above.
  EXPECT_GT(worst, 0x1p-69);
}

// Where the sine lies within the fast path's error of a midpoint, the fast
// path cannot tell which way it rounds and must hand over; the exact stage
// decides at its first precision.  Started at 16 bits instead, its
// intervals are too wide at 16, 32 and 64 bits (2^-9.1 ulp at 64, where
// these sines lie within 2^-16 ulp of a midpoint), so it must double its
// precision three times.
TEST(SinePaths, NearMidpointArgumentsTakeTheExactStage) {
  int nearest = 0;
  for (const SineCase& c : kNearMidpointCases) {
    ASSERT_LT(c.distance, 1e-5) << "not a near-midpoint case";
    if (c.distance < 0x1p-50) {
      ++nearest;
    }
    for (const double x : {c.x, -c.x}) {
      EXPECT_FALSE(vemo::fast_sin_decides(vemo::fast_sin(x)))
          << std::hexfloat << x;
      const double expected = std::copysign(c.hi, x);
      const vemo::ExactSine first = vemo::exact_sin(x);
      EXPECT_EQ(first.value, expected) << std::hexfloat << x;
      EXPECT_EQ(first.bits, vemo::kExactSinFirstBits) << std::hexfloat << x;
      const vemo::ExactSine low_start = vemo::exact_sin(x, 16);
      EXPECT_EQ(low_start.value, expected) << std::hexfloat << x;
      EXPECT_EQ(low_start.bits, 128) << std::hexfloat << x;
    }
  }
  EXPECT_GE(nearest, 16) << "the table lost its nearest cases";
}

// The exact stage's precision stays within its bounds, whatever is asked:
// below the least it starts at the least, above the most at the most, and
// it decides at the most it is given.  (Past it, it stops the program:
// tests/exact_sin_bound_test.cpp.)
TEST(ExactSin, TakesItsPrecisionWithinItsBounds) {
  const SineCase& nearest = *std::min_element(
      std::begin(kNearMidpointCases), std::end(kNearMidpointCases),
      [](const SineCase& a, const SineCase& b) {
        return a.distance < b.distance;
      });
  ASSERT_LT(nearest.distance, 0x1p-57) << "the table lost its nearest case";
  const struct {
    int first_bits;
    int max_bits;
    int decided_at;
    const char* why;
  } cases[] = {
      {0, vemo::kExactSinMaxBits, 128, "none: from the least, doubled"},
      {-4, vemo::kExactSinMaxBits, 128, "fewer than none: the same"},
      {16, 128, 128, "the most given, and no more, is tried"},
      {1 << 20, vemo::kExactSinMaxBits, vemo::kExactSinMaxBits,
       "above the most: the most"},
      {1 << 20, 1 << 21, vemo::kExactSinMaxBits,
       "both above the most: the most"},
  };
  for (const auto& c : cases) {
    for (const double x : {nearest.x, -nearest.x}) {
      const vemo::ExactSine sine = vemo::exact_sin(x, c.first_bits, c.max_bits);
      EXPECT_EQ(sine.value, std::copysign(nearest.hi, x)) << c.why;
      EXPECT_EQ(sine.bits, c.decided_at) << c.why;
    }
  }
}

// The decision at its margin, on constructed estimates rather than real
// arguments (fast_sin's errors lie so far inside its bound that no
// argument brings a midpoint near the margin's edge).  With e =
// kFastSinError |hi|, sin x may lie anywhere within e of hi + lo: an
// estimate whose nearest midpoint between doubles lies within e of hi + lo
// must be handed over, however near the edge, and one whose midpoint lies
// beyond 2e, the margin the decision takes, must be decided.  The midpoint
// on either side of hi, at half the spacing there (a quarter of hi's ulp
// below a power of two), at several binades of the sines fast_sin returns,
// both signs.
TEST(SinePaths, DecisionHandsOverEveryMidpointWithinTheError) {
  const double magnitudes[] = {
      0x1.0000000000001p-26,  // just above sin(kTiny)
      0x1.5555555555555p-20,  //
      0x1.921fb54442d18p-14,  //
      0x1.6a09e667f3bcdp-7,   //
      0x1.0p-1,               // a power of two: narrower spacing below
      0x1.6a09e667f3bcdp-1,   //
      0x1.c8b3bcd1e5e17p-1,   // near sin(1.1), the largest
  };
  struct Distance {
    double in_e;  // the midpoint's distance from hi + lo, in units of e
    bool decided;
  };
  const Distance distances[] = {
      {1.0 - 0x1p-12, false},  // just inside the error
      {0.5, false},            //
      {0.0, false},            // hi + lo on the midpoint itself
      {2.0 + 0x1p-12, true},   // just beyond the margin
      {3.0, true},             //
      {64.0, true},            //
  };
  for (const double magnitude : magnitudes) {
    const double e = vemo::kFastSinError * magnitude;  // exact: a power of two
    const double ulp = std::nextafter(magnitude, INFINITY) - magnitude;
    for (const double side : {1.0, -1.0}) {  // the midpoint above, below
      const double half_spacing =
          side < 0 && magnitude == std::exp2(std::ilogb(magnitude)) ? ulp / 4
                                                                    : ulp / 2;
      for (const Distance& d : distances) {
        const double lo = side * (half_spacing - d.in_e * e);
        // The distance as built, exactly (Sterbenz: half_spacing and |lo|
        // lie within a factor of two), on its side of e and of 2e.
        const double built = half_spacing - side * lo;
        ASSERT_TRUE(d.decided ? built > 2.0 * e : built < e)
            << std::hexfloat << magnitude << " " << lo;
        for (const double sign : {1.0, -1.0}) {
          const vemo::DoubleDouble estimate{sign * magnitude, sign * lo};
          EXPECT_EQ(vemo::fast_sin_decides(estimate), d.decided)
              << "{" << std::hexfloat << estimate.hi << ", " << estimate.lo
              << "}: its nearest midpoint lies " << std::defaultfloat
              << built / e << " e from hi + lo, so the estimate must be "
              << (d.decided ? "decided" : "handed over");
        }
      }
    }
  }
  // Estimates whose midpoint lies within e by less than half an ulp of lo:
  // lo + e, rounded, is the midpoint itself, and hi plus the midpoint ties
  // to hi, whose significand is even.  A margin of 1 takes them.
  const vemo::DoubleDouble ties[] = {
      {-0x1.c84c54c2d6338p-1, 0x1.fff8deceacf4bp-55},  // the midpoint below
  };
  for (const vemo::DoubleDouble& tie : ties) {
    const double magnitude = std::fabs(tie.hi);
    const double e = vemo::kFastSinError * magnitude;
    const bool below = std::signbit(tie.hi) != std::signbit(tie.lo);
    const double half_spacing =
        (below ? magnitude - std::nextafter(magnitude, 0.0)
               : std::nextafter(magnitude, INFINITY) - magnitude) /
        2;
    const double built = half_spacing - std::fabs(tie.lo);  // exact
    ASSERT_LT(built, e) << std::hexfloat << tie.hi << " " << tie.lo;
    for (const double sign : {1.0, -1.0}) {
      EXPECT_FALSE(vemo::fast_sin_decides({sign * tie.hi, sign * tie.lo}))
          << "{" << std::hexfloat << sign * tie.hi << ", " << sign * tie.lo
          << "}: its nearest midpoint lies " << std::defaultfloat << built / e
          << " e from hi + lo, so the estimate must be handed over";
    }
  }
}

// Everywhere else the fast path decides: at every grid point the run uses,
// and at every tabulated argument farther than 2^-10 ulp from a midpoint,
// a distance its bound (2^-68 relative, at most 2^-15 ulp) never reaches.
TEST(SinePaths, OrdinaryArgumentsTakeTheFastPath) {
  for (std::size_t i = 1; i < std::size(kGridSines); ++i) {
    const double x = static_cast<double>(i) * 0.01;
    EXPECT_TRUE(vemo::fast_sin_decides(vemo::fast_sin(x))) << "i = " << i;
  }
  int ordinary = 0;
  for (const SineCase& c : kDomainCases) {
    if (std::fabs(c.x) >= kTiny && c.distance > 0x1p-10) {
      ++ordinary;
      EXPECT_TRUE(vemo::fast_sin_decides(vemo::fast_sin(c.x)))
          << std::hexfloat << c.x;
    }
  }
  EXPECT_GT(ordinary, 1000) << "the domain table lost its ordinary cases";
}

// A dense sweep between the tabulated arguments: the platform's sine is
// good to about one ulp, and a wrong term or sign anywhere in either path
// would show far beyond that somewhere in the domain.
TEST(CorrectlyRoundedSin, AgreesWithTheLibrarySineToOneUlpOverItsDomain) {
  constexpr int kSamples = 200001;
  for (int s = 0; s < kSamples; ++s) {
    const double x = -1.1 + 2.2 * static_cast<double>(s) / (kSamples - 1);
    const double expected = std::sin(x);
    const double ulp =
        std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
    ASSERT_NEAR(vemo::correctly_rounded_sin(x), expected, ulp) << "x = " << x;
  }
}

// Outside the domain there is no correctly rounded value to promise: NaN,
// whatever the argument, and never a number a stage made up from an
// argument it was not built for.
TEST(CorrectlyRoundedSin, IsNaNOutsideItsDomain) {
  const double above = std::nextafter(vemo::kSinDomain, INFINITY);
  const double outside[] = {
      std::numeric_limits<double>::quiet_NaN(),  // not a number
      INFINITY,                                  // no limit to round
      above,    // the first double past the domain
      3.0,      // where the fast path's series is far off
      10.0,     // past pi: the series would still converge
      1e10,     // where the stages' arithmetic overflows
      DBL_MAX,  // the largest finite double
  };
  for (const double x : outside) {
    EXPECT_TRUE(std::isnan(vemo::correctly_rounded_sin(x))) << x;
    EXPECT_TRUE(std::isnan(vemo::correctly_rounded_sin(-x))) << -x;
  }
  // The domain's ends are inside it, and rounded as the table has them.
  const auto end =
      std::find_if(std::begin(kDomainCases), std::end(kDomainCases),
                   [](const SineCase& c) { return c.x == vemo::kSinDomain; });
  ASSERT_NE(end, std::end(kDomainCases)) << "the table lost the domain's end";
  EXPECT_EQ(vemo::correctly_rounded_sin(vemo::kSinDomain), end->hi);
  EXPECT_EQ(vemo::correctly_rounded_sin(-vemo::kSinDomain), -end->hi);
}

TEST(CorrectlyRoundedSin, IsExactWhereTheSineIsTiny) {
  // Below 2^-26, sin x rounds to x itself; zero keeps its sign.
  for (const double x : {0x1p-30, 0x1p-60, 0x1p-1000, 0x1p-1070}) {
    EXPECT_EQ(vemo::correctly_rounded_sin(x), x);
  }
  EXPECT_FALSE(std::signbit(vemo::correctly_rounded_sin(0.0)));
  EXPECT_TRUE(std::signbit(vemo::correctly_rounded_sin(-0.0)));
}

}  // namespace
