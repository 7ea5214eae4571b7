#pragma once

// The run's initial sines, and where the poor platform sine of
// fakes/sin_one_ulp_off.cpp is made to be wrong.

#include <cstddef>

namespace test_support {

// sin(i * 0.01) correctly rounded, i = 0 .. 101, from 400-bit arithmetic
// (data/generate.py).
inline constexpr double kGridSines[] = {
#include "data/sine_table.inc"
};

// The grid points where the poor sine returns one ulp above the correctly
// rounded value: off by one ulp at u[48] and u[51], the run would write 33
// of its 101 lines otherwise.
inline constexpr std::size_t kPoorSineIndices[] = {48, 51};

inline bool poor_sine_is_off_at(std::size_t i) {
  for (const std::size_t off : kPoorSineIndices) {
    if (i == off) {
      return true;
    }
  }
  return false;
}

}  // namespace test_support
