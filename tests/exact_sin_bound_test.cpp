// The exact stage's bounds, in a program of their own, since each ends it:
// past the most precision it is given, exact_sin stops the program, saying
// so on one line, rather than looping on; and sine_interval, asked for a
// precision or given an argument outside its preconditions, stops it at
// once, naming which, in every build.  The build names the programs that
// call them so (exact_sin_past_its_bound.cpp, sine_interval_at.cpp) in
// VEMO_EXACT_SIN_PAST_ITS_BOUND and VEMO_SINE_INTERVAL_AT.

#include <gtest/gtest.h>

#include <string>

#include "processes.hpp"

namespace {

// What a program that ends by the exact stage's stop shows: an abnormal
// end, nothing on standard output, and the line `said` first on standard
// error, then nothing of the program's: only what an emulator may say of
// the signal (qemu-user: "qemu: uncaught target signal 6 (Aborted)").
void ExpectStopped(const test_support::Outcome& outcome,
                   const std::string& said) {
  EXPECT_EQ(outcome.exit_status, -1) << "it did not end abnormally";
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.substr(0, said.size()), said);
  EXPECT_EQ(outcome.err.find("vemo:", said.size()), std::string::npos)
      << outcome.err;
}

class ExactSinPastItsBound : public test_support::ProgramTest {
 protected:
  ExactSinPastItsBound() : ProgramTest(VEMO_EXACT_SIN_PAST_ITS_BOUND) {}
};

TEST_F(ExactSinPastItsBound, StopsTheProgramWithOneLine) {
  ExpectStopped(run_program(),
                "vemo: the sine of 0.27772473379937157 is not decided at 64 "
                "bits, the exact stage's most\n");
}

class SineIntervalPreconditions : public test_support::ProgramTest {
 protected:
  SineIntervalPreconditions() : ProgramTest(VEMO_SINE_INTERVAL_AT) {}
};

// Each precondition's edges, just inside (the interval is made, and the
// program returns) and just outside (the one line naming it).
TEST_F(SineIntervalPreconditions, StopTheProgramOutsideThemNamingWhich) {
  const struct {
    const char* x;
    const char* bits;
    const char* err;  // the line it stops with, or "" where it returns
  } cases[] = {
      {"0x1.1c63df63d59dp-2", "8", ""},     // the least precision
      {"0x1.1c63df63d59dp-2", "4096", ""},  // the most
      {"0x1p-26", "128", ""},               // the domain's ends, both signs
      {"-0x1.199999999999ap+0", "128", ""},
      {"0x1.1c63df63d59dp-2", "7",
       "vemo: the exact stage was asked for 7 bits, below its least, 8\n"},
      {"0x1.1c63df63d59dp-2", "0",
       "vemo: the exact stage was asked for 0 bits, below its least, 8\n"},
      {"0x1.1c63df63d59dp-2", "-128",
       "vemo: the exact stage was asked for -128 bits, below its least, 8\n"},
      {"0x1.1c63df63d59dp-2", "4097",
       "vemo: the exact stage was asked for 4097 bits, above its most, "
       "4096\n"},
      {"0x1.1c63df63d59dp-2", "8192",
       "vemo: the exact stage was asked for 8192 bits, above its most, "
       "4096\n"},
      {"0x1.fffffffffffffp-27", "128",
       "vemo: the exact stage was given x = 1.4901161193847655e-08, outside "
       "its domain, 1.4901161193847656e-08 <= |x| <= 1.1000000000000001\n"},
      {"-0x1.199999999999bp+0", "128",
       "vemo: the exact stage was given x = -1.1000000000000003, outside its "
       "domain, 1.4901161193847656e-08 <= |x| <= 1.1000000000000001\n"},
      {"nan", "128",
       "vemo: the exact stage was given x = nan, outside its domain, "
       "1.4901161193847656e-08 <= |x| <= 1.1000000000000001\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " at " + c.bits + " bits");
    const test_support::Outcome outcome = run_program({c.x, c.bits});
    if (*c.err == '\0') {
      EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, "");
    } else {
      ExpectStopped(outcome, c.err);
    }
  }
}

}  // namespace
