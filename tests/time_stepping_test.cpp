#include "simulation/time_stepping.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>

#include "grid_sines.hpp"
#include "simulation/initial_profile.hpp"
#include "simulation/profile.hpp"

namespace {

using test_support::kGridSines;

constexpr double kC = 1.0;
constexpr double kDx = 0.01;
constexpr double kDt = 0.01;
constexpr std::size_t kN = 102;

// The run's grid right after initialisation.
class TimeStepping : public ::testing::Test {
 protected:
  void SetUp() override { vemo::set_initial_profile(u, kDx); }

  vemo::Profile u = vemo::Profile(kN, 0.0);
};

// Six significant digits, as the profile file shows them.
void expect_six_digits(double actual, double expected) {
  EXPECT_NEAR(actual, expected, 5e-6 * std::fabs(expected));
}

// Against the grid's reference sines from 400-bit arithmetic
// (data/generate.py), not the program's own sine.
TEST_F(TimeStepping, InitialProfileIsTheSineOnTheGrid) {
  ASSERT_EQ(std::size(kGridSines), kN);
  EXPECT_EQ(u[0], 0.0);
  EXPECT_EQ(u[kN - 1], kGridSines[kN - 1]);
  expect_six_digits(u[kN - 1], 0.846832);
  for (std::size_t i = 0; i < kN; ++i) {
    EXPECT_EQ(u[i], kGridSines[i]) << "i = " << i;
  }
}

TEST_F(TimeStepping, OneStepUsesTheForwardDifferenceOfThePreviousLevel) {
  const double held = u[kN - 1];
  vemo::advance(u, kC, kDx, kDt, 1);

  // From u[0] = 0 and u[1] = sin(0.01) the update gives -sin(0.01) exactly.
  EXPECT_EQ(u[0], -kGridSines[1]);
  // 2 sin(0.01) - sin(0.02): a backward difference would give 0 here, and a
  // sweep that reads already-updated neighbours about 0.01.
  expect_six_digits(u[1], 9.99975e-07);
  // 2 sin(1.00) - sin(1.01), next to the held point.
  expect_six_digits(u[kN - 2], 0.83611);
  EXPECT_EQ(u[kN - 1], held);
  EXPECT_EQ(u.size(), kN);
}

TEST_F(TimeStepping, RightmostPointIsHeldThroughTheWholeRun) {
  const double held = u[kN - 1];
  const double initial_gap = u[kN - 2] - held;
  for (int step = 0; step < 100; ++step) {
    vemo::advance(u, kC, kDx, kDt, 1);
    ASSERT_EQ(u[kN - 1], held) << "after step " << step + 1;
  }
  // Next to the held point the distance from it doubles every step.
  expect_six_digits((u[kN - 2] - held) / initial_gap, std::ldexp(1.0, 100));
}

// The edges of the profile's size: no point at all, and one point alone,
// which, having no right neighbour, is held.
TEST(TimeSteppingContract, KeepsAnEmptyProfileAndHoldsALonePoint) {
  vemo::Profile empty;
  vemo::advance(empty, kC, kDx, kDt, 3);
  EXPECT_TRUE(empty.empty());
  vemo::Profile alone{0.5};
  vemo::advance(alone, kC, kDx, kDt, 3);
  EXPECT_EQ(alone, vemo::Profile{0.5});
}

namespace generated {
#include "data/advance_case.inc"
}  // namespace generated

// The run's constants hide mistakes: with c = 1 and dx = dt, swapping dx
// and dt or dividing by c instead of multiplying changes nothing.  This
// case, evaluated independently by data/generate.py, has c = 0.75,
// dx = 0.04 and dt = 0.03, and must match bit for bit after six steps.
TEST(TimeSteppingContract, HoldsForOtherSpeedsSpacingsAndSteps) {
  using namespace generated;
  vemo::Profile u(std::begin(kCaseInitial), std::end(kCaseInitial));
  vemo::advance(u, kCaseC, kCaseDx, kCaseDt, kCaseSteps);
  ASSERT_EQ(u.size(), std::size(kCaseFinal));
  for (std::size_t i = 0; i < u.size(); ++i) {
    EXPECT_EQ(u[i], kCaseFinal[i]) << "i = " << i;
  }
}

TEST_F(TimeStepping, StepsComposeAndZeroStepsChangeNothing) {
  vemo::Profile once_each = u;
  vemo::advance(u, kC, kDx, kDt, 0);
  EXPECT_EQ(u, once_each);

  vemo::advance(u, kC, kDx, kDt, 3);
  for (int step = 0; step < 3; ++step) {
    vemo::advance(once_each, kC, kDx, kDt, 1);
  }
  EXPECT_EQ(u, once_each);
}

}  // namespace
