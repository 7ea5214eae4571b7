// exact_sin past the most precision it is given: the argument whose sine
// lies 2^-57.5 ulp from a midpoint, which no interval below 128 bits
// decides, with the most at 64 bits.  It must not return (the exact
// stage's precision test, exact_sin_bound_test.cpp, runs this).

#include "math/sine_stages.hpp"

int main() {
  (void)vemo::exact_sin(0x1.1c63df63d59dp-2, 16, 64);
  return 0;
}
