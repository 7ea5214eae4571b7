#include "output/profile_file.hpp"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <fstream>

#include "no_excess_precision.hpp"

namespace vemo {
namespace {

// The stream reports only that it failed; the reason is the errno left by
// the system call that failed, read before anything else can change it.
// A failure with no errno set (none is known to occur) reads as an I/O
// error rather than as success.
std::error_code last_error() {
  const int e = errno;
  return {e != 0 ? e : EIO, std::generic_category()};
}

// Formats v as printf's %g does in the C locale: six significant digits,
// trailing zeros dropped, exponent form below 1e-4 and from 1e6 on.
// The caller's buffer always has room: a %g number takes at most 13
// characters ("-1.23457e+308"), so to_chars cannot fail; the assertion
// says so where it is checked (the Debug builds of the tests).
char* format_general(char* first, char* last, double v) {
  const std::to_chars_result result =
      std::to_chars(first, last, v, std::chars_format::general, 6);
  assert(result.ec == std::errc{});
  return result.ptr;
}

}  // namespace

std::error_code write_profile_file(const char* path, const Profile& u,
                                   double dx) {
  errno = 0;
  std::ofstream out(path);  // text mode: creates or truncates
  if (!out) {
    return last_error();
  }
  // Two %g numbers of at most 13 characters ("-1.23457e+308") and a space.
  char line[32];
  for (std::size_t k = 1; k < u.size(); ++k) {
    // Line k pairs u[k] with x = 0 + (k-1) dx, so the abscissae run from
    // the origin 0 in steps of dx.
    const double x = 0.0 + static_cast<double>(k - 1) * dx;
    char* end = format_general(line, line + sizeof line, x);
    *end++ = ' ';
    end = format_general(end, line + sizeof line, u[k]);
    errno = 0;
    out.write(line, end - line) << std::endl;
    if (!out) {
      return last_error();
    }
  }
  errno = 0;
  out.close();  // a failed close would be lost in the destructor
  if (!out) {
    return last_error();
  }
  return {};
}

}  // namespace vemo
