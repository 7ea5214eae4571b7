// A platform sine as poor as some C libraries': one ulp above the C
// library's value at x = 48 * 0.01 and x = 51 * 0.01, two of the run's grid
// points, and the C library's value everywhere else.  Defined in a test
// executable, it is the sin that everything linked into it calls.

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>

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
  const double value = library_sin(x);
  for (const int i : {48, 51}) {
    if (x == static_cast<double>(i) * 0.01) {
      return std::nextafter(value, INFINITY);
    }
  }
  return value;
}
