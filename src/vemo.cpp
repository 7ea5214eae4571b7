// vemo: advances u_t + c u_x = 0 on a fixed grid with the forward-time,
// forward-space scheme and writes the final profile to "vemo.dat".
// It takes no input; every run does the same work and writes the same file.

#include <cstdio>
#include <cstdlib>

#include "no_excess_precision.hpp"
#include "output/profile_file.hpp"
#include "simulation/initial_profile.hpp"
#include "simulation/profile.hpp"
#include "simulation/time_stepping.hpp"

int main() {
  const double c = 1.0;    // advection speed
  const double dx = 0.01;  // grid spacing
  const double dt = 0.01;  // time step
  const double L = 1.0;    // length of the domain
  const double T = 1.0;    // simulated time
  // Both quotients are exactly 100 in double arithmetic: N = 102 points,
  // M = 101 time levels (the initial one and 100 steps), Courant number 1.
  const int N = static_cast<int>(L / dx) + 2;  // grid points
  const int M = static_cast<int>(T / dt) + 1;  // time levels

  vemo::Profile u(static_cast<vemo::Profile::size_type>(N), 0.0);
  vemo::set_initial_profile(u, dx);
  vemo::advance(u, c, dx, dt, M - 1);

  const char* const path = "vemo.dat";
  if (const std::error_code error = vemo::write_profile_file(path, u, dx)) {
    // The exit status reports the failure even if this message cannot.
    (void)std::fprintf(stderr, "vemo: %s: %s\n", path, error.message().c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
