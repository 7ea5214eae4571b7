#include "simulation/time_stepping.hpp"

#include <algorithm>
#include <cstddef>

#include "no_excess_precision.hpp"

namespace vemo {

void advance(Profile& u, double c, double dx, double dt, int steps) {
  const std::size_t n = u.size();
  for (int j = 0; j < steps; ++j) {
    Profile next(n, 0.0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // next[i] = u[i] - (c * d) * dt, with the forward difference
      // d = (u[i+1] - u[i]) / dx.  Every operation is rounded on its own,
      // in exactly this order; the written file depends on the last bits.
      const double d = (u[i + 1] - u[i]) / dx;
      next[i] = u[i] - (c * d) * dt;
    }
    if (n != 0) {
      next[n - 1] = u[n - 1];  // the rightmost point is held
    }
    std::copy(next.begin(), next.end(), u.begin());
  }
}

}  // namespace vemo
