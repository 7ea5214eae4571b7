#pragma once

// Helpers every test program may use, on every platform: scratch
// directories and whole-file reads.  The build defines
// VEMO_EXPECTED_PROFILE, the path of the expected vemo.dat, for every test
// program.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// The file system, as the tests use it, in test_support::fs: the C++
// library's std::filesystem where it has one (configuring compiles a use
// of it and defines VEMO_TEST_STD_FILESYSTEM to 1 or 0), else the few
// names the tests use, over POSIX calls.  (WASI's libc++ is built without
// it, although its <version> defines __cpp_lib_filesystem.)  Where
// std::filesystem throws, the POSIX names fail the calling test instead,
// saying why, and return as the standard's non-throwing forms would.
#if VEMO_TEST_STD_FILESYSTEM
#include <filesystem>
namespace test_support {
namespace fs = std::filesystem;
}  // namespace test_support
#else
#include <system_error>
#include <utility>
namespace test_support::fs {

// A path as text, joined with '/'.
class path {
 public:
  // Implicit, as std::filesystem::path's are.
  path() = default;
  path(std::string text) : text_(std::move(text)) {}
  path(const char* text) : text_(text) {}
  const std::string& string() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  bool empty() const { return text_.empty(); }
  friend path operator/(const path& dir, const path& name) {
    return dir.text_ + '/' + name.text_;
  }

 private:
  std::string text_;
};

// Whether `p` names anything (a broken symbolic link counts as nothing).
bool exists(const path& p);
// Makes the directory `p`: true if made, false if something of that name
// was there already.
bool create_directory(const path& p);
// The same, returning false for any failure.
bool create_directory(const path& p, std::error_code& error);
void create_symlink(const path& target, const path& link);
// Removes `p` and, if it is a directory, everything in it.
void remove_all(const path& p);
// Where scratch directories go: $TMPDIR, else /tmp; under WASI, where a
// program sees only the directories its runtime opened for it (the
// working directory, with cross/wasi-run.mjs), the working directory.
path temp_directory_path();

}  // namespace test_support::fs
#endif

namespace test_support {

// The whole file, read in binary so that line ends show as they are; empty
// when it cannot be read.
std::string read_file(const fs::path& path);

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
// A test whose directories cannot be made fails there, before its body.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  fs::path root;
  fs::path work;
};

}  // namespace test_support

// Skips the calling test, saying why, on a system without /dev/full, the
// device that is always full.  One statement, so that it sits safely
// before an else.
#define SKIP_WITHOUT_DEV_FULL()                                   \
  do {                                                            \
    if (!test_support::fs::exists("/dev/full")) {                 \
      GTEST_SKIP() << "this system has no /dev/full, the device " \
                      "that is always full";                      \
    }                                                             \
  } while (false)
