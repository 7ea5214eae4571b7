// Runs a test build of vemo whose C library calls on its file fail on
// demand (fakes/io_faults.cpp), and checks for each fault what the
// run must do: its exit status, its one line on standard error and what
// reached the file.  The build names that program in VEMO_PROGRAM.

#include <gtest/gtest.h>
#include <stdlib.h>  // setenv, unsetenv: POSIX

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "processes.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::read_file;

// The one line the program writes when its file fails for `error`.
std::string message_for(int error) {
  return "vemo: vemo.dat: " +
         std::error_code(error, std::generic_category()).message() + "\n";
}

std::size_t count_lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The first `n` lines of `text`, each with its line end.
std::string first_lines(const std::string& text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t k = 0; k < n && end != std::string::npos; ++k) {
    end = text.find('\n', end);
    end = end == std::string::npos ? end : end + 1;
  }
  return text.substr(0, end);
}

// One transfer of the file's bytes to the system, as the fault library
// logs it: a write() under libstdc++, a flush of the stdio buffer under
// LLVM libc++.
struct WriteCall {
  long asked;
  long result;
};

class Fault : public test_support::ProgramTest {
 protected:
  Fault() : ProgramTest(VEMO_PROGRAM) {}

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(count_lines(expected_profile), 101U);
  }

  // Runs vemo with the fault `plan` (empty: none), logging its writes.
  Outcome run(const std::string& plan, const fs::path& stderr_path = {}) const {
    test_support::RunOptions options;
    options.environment = {"VEMO_FAULT=" + plan,
                           "VEMO_FAULT_LOG=" + log_path().string()};
    options.stderr_path = stderr_path;
    return run_program({}, options);
  }

  // The run failed for `error` and said so in one line.
  static void expect_failure(const Outcome& outcome, int error) {
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, message_for(error));
  }

  fs::path log_path() const { return root / "writes.log"; }

  // The write calls the last runs made to the file, in order.
  std::vector<WriteCall> write_calls() const {
    std::vector<WriteCall> calls;
    std::istringstream log(read_file(log_path()));
    std::string asked;
    long result = 0;
    while (log >> asked >> result) {
      // A writev call logs "writev <bytes>", which no case expects.
      calls.push_back({asked == "writev" ? -1 : std::stol(asked), result});
    }
    return calls;
  }

  std::string file() const { return read_file(work / "vemo.dat"); }
};

TEST_F(Fault, NoneWritesEachLineInAWriteCallOfItsOwn) {
  const Outcome outcome = run("");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(file(), expected_profile);

  // The flush after every line: 101 calls, call k handing over line k
  // whole, so a failure later cannot take an earlier line with it.
  const std::vector<WriteCall> calls = write_calls();
  ASSERT_EQ(calls.size(), 101U);
  std::istringstream lines(expected_profile);
  std::string line;
  for (const WriteCall& call : calls) {
    std::getline(lines, line);
    const auto length = static_cast<long>(line.size() + 1);
    EXPECT_EQ(call.asked, length) << line;
    EXPECT_EQ(call.result, length) << line;
  }
}

// A fault plan the caller left exported (as after reproducing a fault by
// hand) must not reach a test's run: the test's own plan, here none,
// replaces it.
TEST_F(Fault, PlanIsTheTestsWhateverTheCallerExported) {
  // setenv and unsetenv are not thread-safe; this test runs on one thread.
  // NOLINTBEGIN(concurrency-mt-unsafe)
  const std::string stray_log = (root / "stray.log").string();
  ASSERT_EQ(setenv("VEMO_FAULT", ("open:" + std::to_string(EACCES)).c_str(), 1),
            0);
  ASSERT_EQ(setenv("VEMO_FAULT_LOG", stray_log.c_str(), 1), 0);
  const Outcome outcome = run("");
  unsetenv("VEMO_FAULT");
  unsetenv("VEMO_FAULT_LOG");
  // NOLINTEND(concurrency-mt-unsafe)
  EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
  EXPECT_EQ(file(), expected_profile);
  EXPECT_EQ(write_calls().size(), 101U) << "the test's log was not used";
  EXPECT_FALSE(fs::exists(stray_log));
}

// A failure the system reports, and why the case is there.
struct Failure {
  int error;
  const char* why;
};

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.why; }

class FaultOnOpen : public Fault,
                    public ::testing::WithParamInterface<Failure> {};

TEST_P(FaultOnOpen, FailsWithTheReasonAndCreatesNoFile) {
  expect_failure(run("open:" + std::to_string(GetParam().error)),
                 GetParam().error);
  EXPECT_FALSE(fs::exists(work / "vemo.dat"));
  EXPECT_TRUE(write_calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FaultOnOpen,
    ::testing::Values(Failure{EACCES, "no permission on the directory"},
                      Failure{EROFS, "a read-only file system"}),
    test_support::NameFromWhy());

struct WriteFailure {
  int line;  // the line whose write fails first, 1 .. 101
  int error;
  const char* why;
};

void PrintTo(const WriteFailure& failure, std::ostream* os) {
  *os << failure.why;
}

class FaultOnWrite : public Fault,
                     public ::testing::WithParamInterface<WriteFailure> {};

// From the failing write on, the device stays full (or broken): the run
// stops there, says why, and keeps every line flushed before it.  Each
// line is its own transfer and the failing one hands over nothing, under
// libstdc++ (its write() fails whole) and under libc++ alike (the fault
// discards the stdio buffer the failing fflush() held, and every later
// fwrite() fails), so the file is exactly the k-1 lines before, with no
// part of line k.  (A real disk may take part of a line before it fills;
// the README says so.)
TEST_P(FaultOnWrite, FailsWithTheReasonAndKeepsTheLinesBefore) {
  const WriteFailure& failure = GetParam();
  expect_failure(run("write:" + std::to_string(failure.line) + ":" +
                     std::to_string(failure.error)),
                 failure.error);

  const std::string written = file();
  EXPECT_EQ(expected_profile.compare(0, written.size(), written), 0)
      << "not a prefix of the expected file:\n"
      << written;
  const auto lines_before = static_cast<std::size_t>(failure.line - 1);
  EXPECT_EQ(count_lines(written), lines_before);
  EXPECT_EQ(written, first_lines(expected_profile, lines_before));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FaultOnWrite,
    ::testing::Values(WriteFailure{1, ENOSPC, "the first line: disk full"},
                      WriteFailure{51, EIO, "a middle line: I/O error"},
                      WriteFailure{101, EDQUOT, "the last line: over quota"}),
    test_support::NameFromWhy());

class FaultOnClose : public Fault,
                     public ::testing::WithParamInterface<Failure> {};

// Every line was handed over, but the system reports at the close that
// they did not all reach the disk: that is a failure too.
TEST_P(FaultOnClose, FailsWithTheReason) {
  expect_failure(run("close:" + std::to_string(GetParam().error)),
                 GetParam().error);
  EXPECT_EQ(write_calls().size(), 101U);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FaultOnClose,
    ::testing::Values(Failure{EIO, "a write error deferred to the close"},
                      Failure{EDQUOT, "over quota, as NFS reports it"}),
    test_support::NameFromWhy());

struct HarmlessFault {
  const char* plan;
  bool one_byte_per_call;  // else every other call is interrupted
  const char* why;
};

void PrintTo(const HarmlessFault& fault, std::ostream* os) { *os << fault.why; }

class HarmlessFaultOnWrite
    : public Fault,
      public ::testing::WithParamInterface<HarmlessFault> {};

// Short and interrupted writes are the system's normal behaviour, not
// errors: the stream retries, and the whole file arrives.
TEST_P(HarmlessFaultOnWrite, WritesTheWholeFileAndSucceeds) {
#ifdef _LIBCPP_VERSION
  GTEST_SKIP() << "libc++'s file stream writes through the C library's "
                  "stdio, whose own write calls cannot be interposed: short "
                  "and interrupted writes are the C library's to handle";
#endif
  const HarmlessFault& fault = GetParam();
  const Outcome outcome = run(fault.plan);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(file(), expected_profile);

  // The fault really happened, on every call it was meant for.
  const std::vector<WriteCall> calls = write_calls();
  if (fault.one_byte_per_call) {
    ASSERT_EQ(calls.size(), expected_profile.size());
    for (const WriteCall& call : calls) {
      EXPECT_EQ(call.result, 1);
    }
  } else {
    ASSERT_EQ(calls.size(), 2 * 101U);
    for (std::size_t i = 0; i < calls.size(); i += 2) {
      EXPECT_EQ(calls[i].result, -1);
      EXPECT_EQ(calls[i + 1].result, calls[i + 1].asked);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HarmlessFaultOnWrite,
    ::testing::Values(
        HarmlessFault{"short", true, "every write takes one byte"},
        HarmlessFault{"interrupt", false, "every write interrupted once"}),
    test_support::NameFromWhy());

class FaultWithStderrFull : public Fault,
                            public ::testing::WithParamInterface<std::string> {
};

// The message cannot be written either; the exit status still tells.
TEST_P(FaultWithStderrFull, StillExitsWithFailure) {
  SKIP_WITHOUT_DEV_FULL();
  EXPECT_EQ(run(GetParam(), "/dev/full").exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultWithStderrFull,
                         ::testing::Values("open:" + std::to_string(EACCES),
                                           "write:51:" + std::to_string(EIO),
                                           "close:" + std::to_string(EIO)),
                         [](const auto& param_info) {
                           return test_support::identifier(param_info.param);
                         });

}  // namespace
