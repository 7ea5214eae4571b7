// The initial profile and a whole run, in this process, against a platform
// sine that is one ulp off at two grid points (fakes/sin_one_ulp_off.cpp):
// the program computes its own sines, so neither may change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "output/profile_file.hpp"
#include "simulation/initial_profile.hpp"
#include "simulation/profile.hpp"
#include "simulation/time_stepping.hpp"
#include "support.hpp"

namespace {

// sin(i * 0.01) correctly rounded, from 400-bit arithmetic (data/generate.py).
constexpr double kCorrectlyRoundedSines[] = {
#include "data/sine_table.inc"
};

constexpr double kDx = 0.01;

// The premise of the tests below: the sin this executable calls is wrong
// where it was made to be, and right at the other grid points.
TEST(PlatformSine, IsOffByOneUlpAtTwoGridPoints) {
  for (std::size_t i = 0; i < std::size(kCorrectlyRoundedSines); ++i) {
    const double x = static_cast<double>(i) * kDx;
    const double correct = kCorrectlyRoundedSines[i];
    EXPECT_EQ(std::sin(x),
              i == 48 || i == 51 ? std::nextafter(correct, INFINITY) : correct)
        << "i = " << i;
  }
}

TEST(PlatformSine, LeavesTheInitialProfileCorrectlyRounded) {
  vemo::Profile u(std::size(kCorrectlyRoundedSines), 0.0);
  vemo::set_initial_profile(u, kDx);
  for (std::size_t i = 0; i < u.size(); ++i) {
    EXPECT_EQ(u[i], kCorrectlyRoundedSines[i]) << "i = " << i;
  }
}

using PlatformSineRun = test_support::ScratchDirTest;

// Off by one ulp at u[48] and u[51], the run would write 33 lines otherwise.
TEST_F(PlatformSineRun, LeavesTheWrittenFileAsExpected) {
  vemo::Profile u(102, 0.0);
  vemo::set_initial_profile(u, kDx);
  vemo::advance(u, 1.0, kDx, 0.01, 100);
  const std::string path = (work / "vemo.dat").string();
  ASSERT_FALSE(vemo::write_profile_file(path.c_str(), u, kDx));
  EXPECT_EQ(test_support::read_file(path),
            test_support::read_file(VEMO_EXPECTED_PROFILE));
}

}  // namespace
