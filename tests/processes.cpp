#include "processes.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "launcher.hpp"

extern char** environ;  // POSIX: not declared by every <unistd.h>

namespace test_support {

namespace fs = std::filesystem;

Outcome run(const std::vector<std::string>& argv, const fs::path& working_dir,
            const fs::path& capture_dir, const RunOptions& options) {
  const fs::path out_path = capture_dir / "stdout";
  const fs::path err_path = options.stderr_path.empty() ? capture_dir / "stderr"
                                                        : options.stderr_path;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // The test's own entries, then every inherited one whose name the test
  // does not set: getenv returns the first match, so an inherited entry
  // (a VEMO_FAULT left exported after reproducing a fault by hand, say)
  // must not stand beside the test's.
  const auto name_of = [](std::string_view entry) {
    return entry.substr(0, entry.find('='));
  };
  std::vector<char*> env;
  for (const std::string& entry : options.environment) {
    env.push_back(const_cast<char*>(entry.c_str()));
  }
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    if (std::none_of(
            options.environment.begin(), options.environment.end(),
            [&](const std::string& own) { return name_of(own) == name; })) {
      env.push_back(*entry);
    }
  }
  env.push_back(nullptr);

  // posix_spawn rather than fork and exec: qemu-user (7.2) leaves the
  // child of a fork in a dynamically linked i686 process spinning for ever.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (!options.default_signals.empty()) {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : options.default_signals) {
      sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes,
                                  args.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot run " + argv.at(0));
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    throw std::runtime_error("cannot wait for " + argv.at(0));
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path),
          options.stderr_path.empty() ? read_file(err_path) : std::string(),
          WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

void ProgramTest::SetUp() {
  ScratchDirTest::SetUp();
  expected_profile = read_file(VEMO_EXPECTED_PROFILE);
  ASSERT_FALSE(expected_profile.empty()) << VEMO_EXPECTED_PROFILE;
}

Outcome ProgramTest::run_program(const std::vector<std::string>& args,
                                 const RunOptions& options) const {
  std::vector<std::string> argv = kLauncher;
  argv.push_back(program_);
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, work, root, options);
}

}  // namespace test_support
