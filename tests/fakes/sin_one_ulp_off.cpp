// A platform sine as poor as some C libraries': at the run's grid points
// x = i * 0.01 it returns the correctly rounded sine, except one ulp above
// it at the points grid_sines.hpp names; at any other argument, the C
// library's value.  Defined in an executable, it is the sin that
// everything linked into it calls.  Its values at the grid points come
// from the reference table, so they are the same whatever the C library's
// own sine returns there.

#include <dlfcn.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>

#include "grid_sines.hpp"

namespace {

double library_sin(double x) {
  using SinFunction = double (*)(double);
  static const auto real =
      reinterpret_cast<SinFunction>(dlsym(RTLD_NEXT, "sin"));
  if (real == nullptr) {
    std::abort();
  }
  return real(x);
}

}  // namespace

// noexcept, as the C library declares it.
extern "C" double sin(double x) noexcept {
  using test_support::kGridSines;
  for (std::size_t i = 0; i < std::size(kGridSines); ++i) {
    if (x == static_cast<double>(i) * 0.01) {
      return test_support::poor_sine_is_off_at(i)
                 ? std::nextafter(kGridSines[i], INFINITY)
                 : kGridSines[i];
    }
  }
  return library_sin(x);
}
