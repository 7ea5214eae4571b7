#include "support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// A new empty directory under the system's temporary directory.
fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "vemo-test-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory");
  }
  return pattern;
}

}  // namespace

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Outcome run(const std::vector<std::string>& argv, const fs::path& working_dir,
            const fs::path& capture_dir) {
  const fs::path out_path = capture_dir / "stdout";
  const fs::path err_path = capture_dir / "stderr";
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0 || chdir(working_dir.c_str()) != 0) {
      _exit(127);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    throw std::runtime_error("cannot run " + argv.at(0));
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path),
          read_file(err_path)};
}

void ScratchDirTest::SetUp() {
  root = make_temp_dir();
  work = root / "work";
  fs::create_directory(work);
}

void ScratchDirTest::TearDown() { fs::remove_all(root); }

int run_tests(int argc, char** argv, const std::vector<std::string*>& paths,
              const char* usage) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (static_cast<std::size_t>(argc) != paths.size() + 1) {
      (void)std::fprintf(stderr, "usage: %s %s [gtest flags]\n", argv[0],
                         usage);
      return 2;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
      *paths[i] = argv[i + 1];
    }
  }
  return RUN_ALL_TESTS();
}

}  // namespace test_support
