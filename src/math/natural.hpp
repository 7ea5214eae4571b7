#pragma once

#include <cstdint>
#include <vector>

namespace vemo::nat {

// A natural number of any size: its digits in base 2^32, least significant
// first, with no leading zero digit, so that zero is the empty vector and
// equal numbers are equal vectors.  Exact integer arithmetic for the last
// stage of the sine, in portable C++: no 128-bit type, only 64-bit
// products of 32-bit digits.
using Natural = std::vector<std::uint32_t>;

// The number with these digits, least significant first: leading zero
// digits are dropped, as every function here does with its results.
Natural from_digits(std::vector<std::uint32_t> digits);

Natural natural(std::uint64_t value);

// 2^bits, for bits >= 0.
Natural power_of_two(int bits);

Natural add(const Natural& a, const Natural& b);

// a - b, for a >= b.
Natural subtract(const Natural& a, const Natural& b);

Natural multiply(const Natural& a, const Natural& b);

// floor(a / 2^bits), for bits >= 0.
Natural shift_right(const Natural& a, int bits);

// floor(a / divisor), for divisor > 0.
Natural divide(const Natural& a, std::uint32_t divisor);

// The number of binary digits of a: 0 for zero, else floor(log2 a) + 1.
int bit_length(const Natural& a);

// -1, 0 or 1 as a is less than, equal to or greater than b.
int compare(const Natural& a, const Natural& b);

// a * 2^scale rounded to the nearest double, halfway cases upwards, for a
// result in the range of normal doubles.  Monotonic: a <= b gives
// round_to_double(a, s) <= round_to_double(b, s).
double round_to_double(const Natural& a, int scale);

}  // namespace vemo::nat
