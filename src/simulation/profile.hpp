#pragma once

#include <vector>

namespace vemo {

// The profile: u[i] is the solution at grid point i, for i = 0 .. N-1.
using Profile = std::vector<double>;

// Writes every element of u: u[i] = sin(i * dx), with i converted to double
// before the product and the sine correctly rounded.  So u[0] = 0 exactly.
void set_initial_profile(Profile& u, double dx);

// Advances a non-empty u by `steps` forward-time, forward-space steps of
// u_t + c u_x = 0.  Every step reads only the previous level; u[N-1] has no
// right neighbour and keeps its value.
void advance(Profile& u, double c, double dx, double dt, int steps);

}  // namespace vemo
