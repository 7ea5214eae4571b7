// Runs the built program as a user would: in a fresh working directory,
// with its standard output and error captured, and checks its exit status,
// its silence and the file it leaves behind.  The build names the program
// in VEMO_PROGRAM.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "processes.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::read_file;

// Each test runs vemo in a working directory of its own.
class Run : public test_support::ProgramTest {
 protected:
  Run() : ProgramTest(VEMO_PROGRAM) {}

  // The names left in the working directory.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(Run, WritesTheExpectedFileSilentlyAndSucceeds) {
  const Outcome outcome = run_program();
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(entries(), std::vector<std::string>{"vemo.dat"});
  EXPECT_EQ(read_file(work / "vemo.dat"), expected_profile);
}

TEST_F(Run, IgnoresItsArguments) {
  const Outcome outcome = run_program({"--help", "-o", "other.dat", "100"});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(entries(), std::vector<std::string>{"vemo.dat"});
  EXPECT_EQ(read_file(work / "vemo.dat"), expected_profile);
}

TEST_F(Run, ReplacesAnEarlierLongerFileWhole) {
  {
    std::ofstream old(work / "vemo.dat");
    for (int line = 0; line < 1000; ++line) {
      old << "0.5 " << line << "\n";
    }
  }
  ASSERT_EQ(run_program().exit_status, 0);
  EXPECT_EQ(read_file(work / "vemo.dat"), expected_profile);
  ASSERT_EQ(run_program().exit_status, 0);
  EXPECT_EQ(read_file(work / "vemo.dat"), expected_profile) << "a rerun";
}

// A file that cannot be opened for writing, forced through what
// "vemo.dat" names, so that it holds for any user, root included.  (The
// writer's reasons for other failures are tested in-process, and the
// program's answer to each fault on the write path by injecting it.)
TEST_F(Run, SaysWhyOnOneLineAndFailsWhereTheFileCannotBeWritten) {
  fs::create_directory(work / "vemo.dat");
  const Outcome outcome = run_program();
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "vemo: vemo.dat: Is a directory\n");
}

}  // namespace
