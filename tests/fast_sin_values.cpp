// fast_sin's hi and lo for src/math/proof/prove.py, which compares them
// with its model's: reads one argument a line as the 16 hexadecimal digits
// of its bits, and writes hi's and lo's bits the same way, one a line.
// Bits, not %a, so that every C library prints them alike.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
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
  std::uint64_t b = 0;
  while (std::scanf("%" SCNx64, &b) == 1) {
    double x = 0.0;
    std::memcpy(&x, &b, sizeof x);
    const vemo::DoubleDouble r = vemo::fast_sin(x);
    std::printf("%016" PRIx64 "\n%016" PRIx64 "\n", to_bits(r.hi),
                to_bits(r.lo));
  }
  return std::ferror(stdout) != 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
