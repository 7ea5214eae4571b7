// What the compiled fast path is, for src/math/proof/prove.py, which
// compares it with the proof's model and proves its bound from its
// constants.  Every double is written and read as the 16 hexadecimal
// digits of its bits, so that every C library prints them alike.
//
//   fast_sin_values constants   each constant the proof uses, one a line:
//                               its name in the proof, a space, its bits
//   fast_sin_values fast_sin    for each line read, an argument x: fast_sin's
//                               hi and lo, one a line, and then 1 or 0,
//                               whether fast_sin_decides takes that estimate
//   fast_sin_values decides     for each line read, an estimate "hi lo":
//                               1 or 0, whether fast_sin_decides takes it
//
// A line read that is not in that form ends the input, and fails.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "math/sine_stages.hpp"

namespace {

std::uint64_t to_bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Reads the bits of one double at `text`, leaving `text` after them.
bool read_double(const char*& text, double& v) {
  char* end = nullptr;
  const std::uint64_t b = std::strtoull(text, &end, 16);
  if (end != text + 16) {
    return false;
  }
  std::memcpy(&v, &b, sizeof v);
  text = end;
  return true;
}

void print_constant(const char* name, double v) {
  std::printf("%s %016" PRIx64 "\n", name, to_bits(v));
}

void print_constants() {
  const vemo::DoubleDouble head[] = {vemo::kA1, vemo::kA2, vemo::kA3};
  char name[8];
  int k = 1;  // a_k
  for (const vemo::DoubleDouble& a : head) {
    (void)std::snprintf(name, sizeof name, "a%dh", k);
    print_constant(name, a.hi);
    (void)std::snprintf(name, sizeof name, "a%dl", k);
    print_constant(name, a.lo);
    ++k;
  }
  for (const double a : vemo::kQ) {
    (void)std::snprintf(name, sizeof name, "a%d", k);
    print_constant(name, a);
    ++k;
  }
  print_constant("kTiny", vemo::kTiny);
  print_constant("kSinDomain", vemo::kSinDomain);
  print_constant("kFastSinError", vemo::kFastSinError);
  print_constant("kDecisionMargin", vemo::kDecisionMargin);
}

// Each line is `count` doubles apart by one space: the answer for each,
// or false at the first line that is not.
bool answer_lines(int count) {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    const char* text = line;
    double v[2] = {0.0, 0.0};
    for (int i = 0; i < count; ++i) {
      if ((i > 0 && *text++ != ' ') || !read_double(text, v[i])) {
        (void)std::fprintf(stderr, "fast_sin_values: not %d doubles: %s\n",
                           count, line);
        return false;
      }
    }
    if (*text != '\n' && *text != '\0') {
      (void)std::fprintf(stderr, "fast_sin_values: not %d doubles: %s\n", count,
                         line);
      return false;
    }
    if (count == 1) {
      const vemo::DoubleDouble r = vemo::fast_sin(v[0]);
      std::printf("%016" PRIx64 "\n%016" PRIx64 "\n%d\n", to_bits(r.hi),
                  to_bits(r.lo), vemo::fast_sin_decides(r) ? 1 : 0);
    } else {
      std::printf("%d\n", vemo::fast_sin_decides({v[0], v[1]}) ? 1 : 0);
    }
  }
  return std::ferror(stdin) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const mode = argc == 2 ? argv[1] : "";
  bool done = false;
  if (std::strcmp(mode, "constants") == 0) {
    print_constants();
    done = true;
  } else if (std::strcmp(mode, "fast_sin") == 0) {
    done = answer_lines(1);
  } else if (std::strcmp(mode, "decides") == 0) {
    done = answer_lines(2);
  } else {
    (void)std::fprintf(stderr,
                       "usage: fast_sin_values constants|fast_sin|decides\n");
  }
  return done && std::ferror(stdout) == 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
