#pragma once

// Helpers every test program may use, on every platform: scratch
// directories and whole-file reads.  The build defines
// VEMO_EXPECTED_PROFILE, the path of the expected vemo.dat, for every test
// program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// The whole file, read in binary so that line ends show as they are; empty
// when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// `text`, written with '\n' line ends, as a text-mode stream stores it on
// this platform: unchanged, or with CR LF line ends on Windows.
std::string as_stored(const std::string& text);

// `text` as a test name: each run of characters other than letters and
// digits becomes one underscore, so "a middle line: I/O error" reads
// "a_middle_line_I_O_error".  Parameterised cases are named so, and CTest
// lists them under those names (NO_PRETTY_VALUES), so that a CTest name
// is also a --gtest_filter pattern that selects that test.
std::string identifier(std::string_view text);

// Names a parameterised case after its one-line reason, `why`.
struct NameFromWhy {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return identifier(info.param.why);
  }
};

// A fixture for tests that write files or run programs: each test gets a
// fresh working directory `work` inside a scratch directory `root`, which
// also holds the output of programs it runs; both are removed afterwards.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root;
  std::filesystem::path work;
};

}  // namespace test_support

// Skips the calling test, saying why, on a system without /dev/full, the
// device that is always full.  One statement, so that it sits safely
// before an else.
#define SKIP_WITHOUT_DEV_FULL()                                   \
  do {                                                            \
    if (!std::filesystem::exists("/dev/full")) {                  \
      GTEST_SKIP() << "this system has no /dev/full, the device " \
                      "that is always full";                      \
    }                                                             \
  } while (false)
