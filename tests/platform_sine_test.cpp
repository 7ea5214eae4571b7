// The initial profile, in this process, and the whole program, run as a
// user would, against a platform sine that is one ulp off at two grid
// points (fakes/sin_one_ulp_off.cpp, linked into both): the program
// computes its own sines, so neither may change.  The build names the
// program, vemo's own main linked with that sine, in VEMO_PROGRAM.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>

#include "grid_sines.hpp"
#include "processes.hpp"
#include "simulation/initial_profile.hpp"
#include "simulation/profile.hpp"

namespace {

using test_support::kGridSines;

constexpr double kDx = 0.01;

// The premise of the tests below: the sin this executable calls is wrong
// where it was made to be, and right at the other grid points.
TEST(PlatformSine, IsOffByOneUlpAtTwoGridPoints) {
  for (std::size_t i = 0; i < std::size(kGridSines); ++i) {
    const double x = static_cast<double>(i) * kDx;
    const double correct = kGridSines[i];
    EXPECT_EQ(std::sin(x), test_support::poor_sine_is_off_at(i)
                               ? std::nextafter(correct, INFINITY)
                               : correct)
        << "i = " << i;
  }
}

TEST(PlatformSine, LeavesTheInitialProfileCorrectlyRounded) {
  vemo::Profile u(std::size(kGridSines), 0.0);
  vemo::set_initial_profile(u, kDx);
  for (std::size_t i = 0; i < u.size(); ++i) {
    EXPECT_EQ(u[i], kGridSines[i]) << "i = " << i;
  }
}

class PlatformSineRun : public test_support::ProgramTest {
 protected:
  PlatformSineRun() : ProgramTest(VEMO_PROGRAM) {}
};

TEST_F(PlatformSineRun, LeavesTheWrittenFileAsExpected) {
  const test_support::Outcome outcome = run_program();
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(test_support::read_file(work / "vemo.dat"), expected_profile);
}

}  // namespace
