#include "support.hpp"

#include <fstream>
#include <iterator>
#include <random>

#if !VEMO_TEST_STD_FILESYSTEM
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace test_support {

#if !VEMO_TEST_STD_FILESYSTEM
namespace fs {

namespace {

// Fails the calling test, as std::filesystem's exception would, naming the
// call, the path and the reason errno gives.
void fail(const char* call, const path& p) {
  ADD_FAILURE() << call << "(" << p.string()
                << "): " << std::generic_category().message(errno);
}

}  // namespace

bool exists(const path& p) {
  struct stat status {};
  if (stat(p.c_str(), &status) == 0) {
    return true;
  }
  if (errno != ENOENT && errno != ENOTDIR) {
    fail("exists", p);
  }
  return false;
}

bool create_directory(const path& p) {
  std::error_code error;
  if (create_directory(p, error)) {
    return true;
  }
  if (error != std::errc::file_exists) {
    fail("create_directory", p);
  }
  return false;
}

bool create_directory(const path& p, std::error_code& error) {
  error.clear();
  if (mkdir(p.c_str(), 0777) == 0) {
    return true;
  }
  error.assign(errno, std::generic_category());
  return false;
}

void create_symlink(const path& target, const path& link) {
  if (symlink(target.c_str(), link.c_str()) != 0) {
    fail("create_symlink", link);
  }
}

void remove_all(const path& p) {
  struct stat status {};
  if (lstat(p.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      fail("remove_all", p);
    }
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    DIR* dir = opendir(p.c_str());
    if (dir == nullptr) {
      fail("remove_all", p);
      return;
    }
    // Each test program runs one thread, and this stream is its own.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        remove_all(p / name);
      }
    }
    closedir(dir);
    if (rmdir(p.c_str()) != 0) {
      fail("remove_all", p);
    }
  } else if (unlink(p.c_str()) != 0) {
    fail("remove_all", p);
  }
}

path temp_directory_path() {
#ifdef __wasi__
  return ".";
#else
  // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread
  const char* const dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
#endif
}

}  // namespace fs
#endif

namespace {

// A new empty directory under the system's temporary directory, or an
// empty path if none could be made.
fs::path make_temp_dir() {
  std::random_device seed;
  std::mt19937_64 names(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path dir =
        fs::temp_directory_path() / ("vemo-test-" + std::to_string(names()));
    std::error_code error;
    if (fs::create_directory(dir, error)) {
      return dir;
    }
  }
  return {};
}

}  // namespace

std::string read_file(const fs::path& path) {
#if VEMO_TEST_STD_FILESYSTEM
  std::ifstream in(path, std::ios::binary);
#else
  std::ifstream in(path.string(), std::ios::binary);
#endif
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string as_stored(const std::string& text) {
#ifdef _WIN32
  std::string stored;
  for (const char c : text) {
    if (c == '\n') {
      stored += '\r';
    }
    stored += c;
  }
  return stored;
#else
  return text;
#endif
}

std::string identifier(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) {
      name += '_';
    }
    gap = false;
    name += c;
  }
  return name;
}

void ScratchDirTest::SetUp() {
  root = make_temp_dir();
  ASSERT_FALSE(root.empty()) << "cannot create a temporary directory in "
                             << fs::temp_directory_path().string();
  work = root / "work";
  ASSERT_TRUE(fs::create_directory(work)) << work.string();
}

void ScratchDirTest::TearDown() {
  if (!root.empty()) {
    fs::remove_all(root);
  }
}

}  // namespace test_support
