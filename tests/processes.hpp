#pragma once

// Running a program with its output captured, for the tests that start
// programs: POSIX only (posix_spawn), and built only where it exists.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support.hpp"

namespace test_support {

struct Outcome {
  int exit_status;  // -1 when the process did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
  int signal = 0;   // the signal that ended it, or 0
};

// What `run` may change about the process it starts.
struct RunOptions {
  // "NAME=value" entries for the child's environment, which is the test's
  // own otherwise; each replaces any inherited entry of the same name.
  std::vector<std::string> environment;
  // Where standard error goes instead of the capture file (say /dev/full),
  // or empty; `Outcome::err` is then empty.
  std::filesystem::path stderr_path;
  // Signals the child starts with at their default action, whatever the
  // test process was given (an ignored SIGXFSZ, say).
  std::vector<int> default_signals;
};

// Runs argv[0] with arguments argv[1..] in `working_dir` and waits for it.
// Its standard output and error are kept in files in `capture_dir`.
Outcome run(const std::vector<std::string>& argv,
            const std::filesystem::path& working_dir,
            const std::filesystem::path& capture_dir,
            const RunOptions& options = {});

// A fixture for tests that run `program` in `work`, through the emulator
// in a cross build.
class ProgramTest : public ScratchDirTest {
 protected:
  explicit ProgramTest(std::string program) : program_(std::move(program)) {}
  void SetUp() override;

  // Runs the program with `args`, through the launcher where there is one.
  Outcome run_program(const std::vector<std::string>& args = {},
                      const RunOptions& options = {}) const;

  std::string expected_profile;  // the whole expected vemo.dat

 private:
  std::string program_;
};

}  // namespace test_support
