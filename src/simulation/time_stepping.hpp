#pragma once

#include "simulation/profile.hpp"

namespace vemo {

// Advances u by `steps` forward-time, forward-space steps of
// u_t + c u_x = 0.  Every step reads only the previous level; u[N-1] has no
// right neighbour and keeps its value.  An empty u stays as it is.
void advance(Profile& u, double c, double dx, double dt, int steps);

}  // namespace vemo
