// sine_interval_at X BITS: the exact stage's interval for the double X (as
// strtod reads it) at BITS bits, for the test of its preconditions
// (exact_sin_bound_test.cpp): inside them it returns, silently; outside,
// sine_interval stops the program itself.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "math/sine_stages.hpp"

int main(int argc, char** argv) {
  char* x_end = nullptr;
  char* bits_end = nullptr;
  errno = 0;
  const double x = argc == 3 ? std::strtod(argv[1], &x_end) : 0.0;
  const long bits = argc == 3 ? std::strtol(argv[2], &bits_end, 10) : 0;
  if (argc != 3 || *x_end != '\0' || *bits_end != '\0' || errno != 0 ||
      bits < INT_MIN || bits > INT_MAX) {
    (void)std::fprintf(stderr, "usage: sine_interval_at X BITS\n");
    return 2;
  }
  (void)vemo::sine_interval(x, static_cast<int>(bits));
  return 0;
}
