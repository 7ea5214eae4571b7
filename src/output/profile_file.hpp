#pragma once

#include <system_error>

#include "simulation/profile.hpp"

namespace vemo {

// Creates or truncates the text file at `path` and writes lines k = 1 ..
// N-1 of the profile, each "x u[k]" with x = (k-1) * dx, in %g form (six
// significant digits, independent of any locale), every line flushed as it
// is written.  u[0] is never written.
//
// Returns the reason of the first failure to open, write or close the
// file, or an empty error code when every line reached the file.  Writing
// stops at the first failure; the lines flushed before it stay in the file.
std::error_code write_profile_file(const char* path, const Profile& u,
                                   double dx);

}  // namespace vemo
