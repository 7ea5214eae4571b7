/*
 * Checks the profile writer in-process by giving it a path and a profile, then comparing the bytes
 * on disk or the returned error code. The fixture puts the target path inside a scratch directory,
 * and the tests read the file back through the same path. Two parameterized fixtures extend it:
 * one runs a table of values against their expected text, the other a table of unusable paths
 * against the errno value each must produce. A returned error code that converts to false means
 * the write succeeded.
 */
#include "output/profile_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>

#include "support.hpp"

namespace {

namespace fs = test_support::fs;

// Each test writes "vemo.dat" into a fresh directory of its own.
class ProfileFile : public test_support::ScratchDirTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the path is built from `work`.
    ScratchDirTest::SetUp();
    path = (work / "vemo.dat").string();
  }

  std::string read_back() const { return test_support::read_file(path); }

  // Kept as a string because the writer is given a C string; a failure case may point it elsewhere
  // before writing.
  std::string path;
};

TEST_F(ProfileFile, WritesEveryPointButTheFirstBesideItsAbscissa) {
  // u[k] = 1000 + k marks which element lands on which line.
  vemo::Profile u(102);
  // Indices run from 0 to 101, but u[0] = 1000 must not appear in the file.
  for (std::size_t k = 0; k < u.size(); ++k) {
    u[k] = 1000.0 + static_cast<double>(k);
  }
  ASSERT_FALSE(vemo::write_profile_file(path.c_str(), u, 0.01));

  // Line k: x = (k-1) * 0.01 as printf's %g writes it, then u[k].
  std::string expected;
  // The first line is "0 1001" and the last, for k = 101, is "1 1101": 101 lines from 102
  // elements.
  for (int k = 1; k <= 101; ++k) {
    char x[32];
    (void)std::snprintf(x, sizeof x, "%g", static_cast<double>(k - 1) * 0.01);
    expected += std::string(x) + " " + std::to_string(1000 + k) + "\n";
  }
  EXPECT_EQ(read_back(), test_support::as_stored(expected));
}

struct NumberForm {
  double value;
  const char* text;
  const char* why;
};

void PrintTo(const NumberForm& form, std::ostream* os) { *os << form.why; }

class ProfileFileNumberForm : public ProfileFile,
                              public ::testing::WithParamInterface<NumberForm> {
};

TEST_P(ProfileFileNumberForm, WritesTheValueInGeneralNotation) {
  // The writer skips element 0, so -99 would show up only if that rule broke; the single line left
  // has abscissa 0.
  const vemo::Profile u{-99.0, GetParam().value};
  ASSERT_FALSE(vemo::write_profile_file(path.c_str(), u, 0.01));
  EXPECT_EQ(read_back(),
            test_support::as_stored(std::string("0 ") + GetParam().text + "\n"))
      << GetParam().why;
}

// Precision is six significant digits, and the form depends on the exponent after rounding:
// 999999.5 becomes 1.00000e+06, so it prints as "1e+06" rather than in fixed form.
const NumberForm kNumberForms[] = {
    {0.846832, "0.846832", "six significant digits"},
    {0.8468318, "0.846832", "rounded to six significant digits"},
    {2.5, "2.5", "trailing zeros removed"},
    {42.0, "42", "trailing decimal point removed"},
    {0.0, "0", "zero"},
    {-0.00999983, "-0.00999983", "minus sign, fixed form at exponent minus 3"},
    {9.99975e-07, "9.99975e-07",
     "exponent form below exponent minus 4, two exponent digits"},
    {0.0001, "0.0001", "fixed form at exponent minus 4"},
    {999999.0, "999999", "fixed form at exponent 5"},
    {999999.5, "1e+06", "rounding up reaches exponent 6"},
    {5.45569e+30, "5.45569e+30", "large positive value"},
    {-5.8487e+43, "-5.8487e+43", "large negative value, zeros removed"},
    {1.5e+300, "1.5e+300", "three exponent digits"},
};

INSTANTIATE_TEST_SUITE_P(Forms, ProfileFileNumberForm,
                         ::testing::ValuesIn(kNumberForms),
                         test_support::NameFromWhy());

TEST_F(ProfileFile, ReplacesALongerFileWhole) {
  {
    // The inner scope closes this stream, flushing the stale lines before the writer opens the
    // same path.
    std::ofstream old(path);
    for (int i = 0; i < 500; ++i) {
      old << "stale line " << i << "\n";
    }
  }
  ASSERT_FALSE(vemo::write_profile_file(path.c_str(), {0.0, 1.0, 2.0}, 0.5));
  EXPECT_EQ(read_back(), test_support::as_stored("0 1\n0.5 2\n"));
}

// What the path names, to make the writer fail.
enum class PathKind {
  kDirectory,   // a directory in the file's place
  kFullDevice,  // a symbolic link to /dev/full
  kMissing,     // a file in a directory that does not exist
};

struct PathFailure {
  PathKind kind;
  int error;
  const char* why;
};

void PrintTo(const PathFailure& failure, std::ostream* os) {
  *os << failure.why;
}

class ProfileFileFailure : public ProfileFile,
                           public ::testing::WithParamInterface<PathFailure> {};

// Failures forced through what the path names, so that they hold for any
// user, root included.
TEST_P(ProfileFileFailure, ReportsTheSystemReason) {
  const PathFailure& failure = GetParam();
  switch (failure.kind) {
    case PathKind::kDirectory:
      fs::create_directory(path);
      break;
    case PathKind::kFullDevice:
      SKIP_WITHOUT_DEV_FULL();
      // Opening through the link succeeds; the error comes only when buffered output reaches the
      // device.
      fs::create_symlink("/dev/full", path);
      break;
    case PathKind::kMissing:
      path = (work / "missing" / "vemo.dat").string();
      break;
  }
  const std::error_code error =
      vemo::write_profile_file(path.c_str(), {0.0, 1.0, 2.0}, 0.5);
  // Equality covers the category as well as the number, so the same errno value under another
  // category would fail.
  EXPECT_EQ(error, std::error_code(failure.error, std::generic_category()))
      << failure.why << ": " << error.message();
}

// Windows' C runtime reports a directory opened for writing as EACCES.
#ifdef _WIN32
constexpr int kDirectoryError = EACCES;
#else
constexpr int kDirectoryError = EISDIR;
#endif

const PathFailure kWriteFailures[] = {
    {PathKind::kDirectory, kDirectoryError, "the file cannot be opened"},
    {PathKind::kMissing, ENOENT, "the directory does not exist"},
    {PathKind::kFullDevice, ENOSPC, "the first flushed line does not fit"},
};

// GoogleTest needs the generated names to be unique within an instantiation.
INSTANTIATE_TEST_SUITE_P(Failures, ProfileFileFailure,
                         ::testing::ValuesIn(kWriteFailures),
                         test_support::NameFromWhy());

}  // namespace
