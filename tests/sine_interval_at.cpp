// sine_interval_at X BITS: the exact stage's interval for the double X (as
// strtod reads it) at BITS bits, for the test of its preconditions
// (exact_sin_bound_test.cpp): inside them it returns, silently; outside,
// sine_interval stops the program itself.

#include <cstdio>
#include <cstdlib>

#include "math/sine_stages.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)std::fprintf(stderr, "usage: sine_interval_at X BITS\n");
    return 2;
  }
  const double x = std::strtod(argv[1], nullptr);
  const int bits = std::atoi(argv[2]);
  (void)vemo::sine_interval(x, bits);
  return 0;
}
