#pragma once

// Helpers the file and process tests share: scratch directories, whole-file
// reads and running a program with its output captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// The whole file, read in binary so that line ends show as they are; empty
// when it cannot be read.
std::string read_file(const std::filesystem::path& path);

struct Outcome {
  int exit_status;  // -1 when the process did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// What `run` may change about the process it starts.
struct RunOptions {
  // "NAME=value" entries added to the environment the test runs in.
  std::vector<std::string> environment;
  // Where standard error goes instead of the capture file (say /dev/full),
  // or empty; `Outcome::err` is then empty.
  std::filesystem::path stderr_path;
};

// Runs argv[0] with arguments argv[1..] in `working_dir` and waits for it.
// Its standard output and error are kept in files in `capture_dir`.
Outcome run(const std::vector<std::string>& argv,
            const std::filesystem::path& working_dir,
            const std::filesystem::path& capture_dir,
            const RunOptions& options = {});

// A fixture for tests that write files or run programs: each test gets a
// fresh working directory `work` inside a scratch directory `root`, which
// also holds the output `run` captures; both are removed afterwards.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root;
  std::filesystem::path work;
};

// A fixture for tests that run the program under test, which the test
// program's command line names (see run_program_tests), in `work`.
class ProgramTest : public ScratchDirTest {
 protected:
  void SetUp() override;

  // Runs the program with `args`, through the launcher where there is one.
  Outcome run_program(const std::vector<std::string>& args = {},
                      const RunOptions& options = {}) const;

  std::string expected_profile;  // the whole expected vemo.dat
};

// The main function of a test program built on ProgramTest.  Its command
// line, after the GoogleTest flags, is
//   [launcher...] <program> <expected vemo.dat>
// where the launcher is the emulator, with its options, that starts a
// cross-built program.
int run_program_tests(int argc, char** argv);

// The main function of a test program that takes what it tests from its
// command line, after the GoogleTest flags: [launcher...] path...  The last
// paths.size() arguments are stored in `paths`, in order; any before them
// form the launcher (the emulator and its options that start a cross-built
// program), stored in `launcher` where it is given and refused where not.
// Then runs every test.  Test discovery (--gtest_list_tests) needs no
// arguments; with too few it prints `usage` and returns 2.
int run_tests(int argc, char** argv, const std::vector<std::string*>& paths,
              const char* usage, std::vector<std::string>* launcher = nullptr);

}  // namespace test_support
