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

// Runs argv[0] with arguments argv[1..] in `working_dir` and waits for it.
// Its standard output and error are kept in files in `capture_dir`.
Outcome run(const std::vector<std::string>& argv,
            const std::filesystem::path& working_dir,
            const std::filesystem::path& capture_dir);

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

// The main function of a test program that takes the paths it tests from
// its command line, after the GoogleTest flags: stores them in `paths`, in
// order, and runs every test.  Test discovery (--gtest_list_tests) needs no
// paths; without all of them it prints `usage` and returns 2.
int run_tests(int argc, char** argv, const std::vector<std::string*>& paths,
              const char* usage);

}  // namespace test_support
