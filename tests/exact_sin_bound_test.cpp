// The exact stage past the most precision it is given: the program stops,
// saying so on one line, rather than looping on.  The build names the
// program that calls it so (exact_sin_past_its_bound.cpp) in
// VEMO_EXACT_SIN_PAST_ITS_BOUND.

#include <gtest/gtest.h>

#include <string>

#include "processes.hpp"

namespace {

class ExactSinPastItsBound : public test_support::ProgramTest {
 protected:
  ExactSinPastItsBound() : ProgramTest(VEMO_EXACT_SIN_PAST_ITS_BOUND) {}
};

TEST_F(ExactSinPastItsBound, StopsTheProgramWithOneLine) {
  const test_support::Outcome outcome = run_program();
  EXPECT_EQ(outcome.exit_status, -1) << "it did not end abnormally";
  EXPECT_EQ(outcome.out, "");
  const std::string said =
      "vemo: the sine of 0.27772473379937157 is not decided at 64 bits, the "
      "exact stage's most\n";
  EXPECT_EQ(outcome.err.substr(0, said.size()), said);
  // After it, nothing of the program's: only what an emulator may say of
  // the signal (qemu-user: "qemu: uncaught target signal 6 (Aborted)").
  EXPECT_EQ(outcome.err.find("vemo:", said.size()), std::string::npos)
      << outcome.err;
}

}  // namespace
