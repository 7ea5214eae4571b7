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

// Whether the poor sine returns one ulp above the correctly rounded value
// at grid point i: at u[48] and u[51].  Off by one ulp there, the run would
// write 33 of its 101 lines otherwise.
inline bool poor_sine_is_off_at(std::size_t i) { return i == 48 || i == 51; }

}  // namespace test_support
