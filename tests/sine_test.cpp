#include "simulation/sine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

// sin(i * 0.01) correctly rounded, from 256-bit arithmetic (data/generate.py).
constexpr double kCorrectlyRoundedSines[] = {
#include "data/sine_table.inc"
};

TEST(CorrectlyRoundedSin, MatchesTheReferenceAtEveryGridPoint) {
  ASSERT_EQ(std::size(kCorrectlyRoundedSines), 102U);
  for (std::size_t i = 0; i < std::size(kCorrectlyRoundedSines); ++i) {
    const double x = static_cast<double>(i) * 0.01;
    // Exact equality: one ulp off anywhere changes the written file.
    EXPECT_EQ(vemo::correctly_rounded_sin(x), kCorrectlyRoundedSines[i])
        << "i = " << i << ", x = " << x;
    EXPECT_EQ(vemo::correctly_rounded_sin(-x), -kCorrectlyRoundedSines[i])
        << "sine is odd, i = " << i;
  }
}

// The platform's sine is good to about one ulp everywhere; a wrong term or
// sign in the series would show up far beyond that somewhere in the domain.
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

TEST(CorrectlyRoundedSin, IsExactWhereTheSineIsTiny) {
  // Below 2^-26, sin x rounds to x itself; 0 gives +0.
  for (const double x : {0x1p-30, 0x1p-60, 0x1p-1000, 0x1p-1070}) {
    EXPECT_EQ(vemo::correctly_rounded_sin(x), x);
  }
  EXPECT_FALSE(std::signbit(vemo::correctly_rounded_sin(0.0)));
}

}  // namespace
