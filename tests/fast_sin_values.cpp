// fast_sin's hi and lo for src/math/proof/prove.py, which compares them
// with its model's: reads one argument a line as the 16 hexadecimal digits
// of its bits, and writes hi's and lo's bits the same way, one a line, and
// then 1 or 0, whether fast_sin_decides takes that estimate.  Bits, not %a,
// so that every C library prints them alike.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "math/sine.hpp"

namespace {

std::uint64_t to_bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

int main() {
  // A line that is not 16 hexadecimal digits ends the input, and fails.
  char line[32];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    char* end = nullptr;
    const std::uint64_t b = std::strtoull(line, &end, 16);
    if (end != line + 16 || (*end != '\n' && *end != '\0')) {
      (void)std::fprintf(stderr, "fast_sin_values: not 16 hex digits: %s\n",
                         line);
      return 1;
    }
    double x = 0.0;
    std::memcpy(&x, &b, sizeof x);
    const vemo::DoubleDouble r = vemo::fast_sin(x);
    std::printf("%016" PRIx64 "\n%016" PRIx64 "\n%d\n", to_bits(r.hi),
                to_bits(r.lo), vemo::fast_sin_decides(r) ? 1 : 0);
  }
  return std::ferror(stdin) != 0 || std::ferror(stdout) != 0 ||
                 std::fflush(stdout) != 0
             ? 1
             : 0;
}
