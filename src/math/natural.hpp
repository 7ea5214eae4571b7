#pragma once

#include <cstdint>
#include <vector>

namespace vemo::nat {

// A natural number of any size, for the exact integer arithmetic of the
// sine's last stage, in portable C++: no 128-bit type, only 64-bit
// products of 32-bit digits.
class Natural {
 public:
  // Zero.
  Natural() = default;
  // The number with these digits in base 2^32, least significant first;
  // leading zero digits are dropped, so that equal numbers have equal
  // digits and zero has none.
  explicit Natural(std::vector<std::uint32_t> digits);

  // The digits, least significant first, the last one not zero.
  const std::vector<std::uint32_t>& digits() const { return digits_; }

  friend bool operator==(const Natural& a, const Natural& b) {
    return a.digits_ == b.digits_;
  }
  friend bool operator!=(const Natural& a, const Natural& b) {
    return !(a == b);
  }

 private:
  std::vector<std::uint32_t> digits_;
};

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
