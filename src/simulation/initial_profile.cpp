#include "simulation/initial_profile.hpp"

#include <cstddef>

#include "math/sine.hpp"
#include "no_excess_precision.hpp"

namespace vemo {

void set_initial_profile(Profile& u, double dx) {
  for (std::size_t i = 0; i < u.size(); ++i) {
    const double x = static_cast<double>(i) * dx;
    u[i] = correctly_rounded_sin(x);
  }
}

}  // namespace vemo
