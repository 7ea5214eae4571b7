#include "support.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// A new empty directory under the system's temporary directory.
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
  throw std::runtime_error("cannot create a temporary directory");
}

}  // namespace

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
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
  work = root / "work";
  fs::create_directory(work);
}

void ScratchDirTest::TearDown() { fs::remove_all(root); }

}  // namespace test_support
