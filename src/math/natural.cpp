#include "math/natural.hpp"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include "no_excess_precision.hpp"

namespace vemo::nat {
namespace {

constexpr int kDigitBits = 32;

std::uint32_t low_half(std::uint64_t v) {
  return static_cast<std::uint32_t>(v);
}

}  // namespace

Natural from_digits(std::vector<std::uint32_t> digits) {
  while (!digits.empty() && digits.back() == 0) {
    digits.pop_back();
  }
  return digits;
}

Natural natural(std::uint64_t value) {
  return from_digits({low_half(value), low_half(value >> kDigitBits)});
}

Natural power_of_two(int bits) {
  assert(bits >= 0);
  Natural a(static_cast<std::size_t>(bits / kDigitBits), 0);
  a.push_back(std::uint32_t{1} << (bits % kDigitBits));
  return a;
}

Natural add(const Natural& a, const Natural& b) {
  const Natural& longer = a.size() >= b.size() ? a : b;
  const Natural& shorter = a.size() >= b.size() ? b : a;
  Natural sum(longer.size() + 1, 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < longer.size(); ++i) {
    carry += longer[i];
    if (i < shorter.size()) {
      carry += shorter[i];
    }
    sum[i] = low_half(carry);
    carry >>= kDigitBits;
  }
  sum.back() = low_half(carry);
  return from_digits(std::move(sum));
}

Natural subtract(const Natural& a, const Natural& b) {
  assert(compare(a, b) >= 0);
  Natural difference(a.size(), 0);
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint64_t taken = (i < b.size() ? b[i] : 0) + borrow;
    borrow = a[i] < taken ? 1 : 0;
    // a[i] + 2^32 - taken when borrowing, which fits: taken <= 2^32.
    difference[i] = low_half((borrow << kDigitBits) + a[i] - taken);
  }
  return from_digits(std::move(difference));
}

Natural multiply(const Natural& a, const Natural& b) {
  if (a.empty() || b.empty()) {
    return {};
  }
  Natural product(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: digit times digit, plus the
    // digit already there, plus the carry, never overflows.
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      carry += std::uint64_t{a[i]} * b[j] + product[i + j];
      product[i + j] = low_half(carry);
      carry >>= kDigitBits;
    }
    product[i + b.size()] = low_half(carry);
  }
  return from_digits(std::move(product));
}

Natural shift_right(const Natural& a, int bits) {
  assert(bits >= 0);
  const auto digits = static_cast<std::size_t>(bits / kDigitBits);
  const int rest = bits % kDigitBits;
  if (digits >= a.size()) {
    return {};
  }
  Natural shifted(a.begin() + static_cast<std::ptrdiff_t>(digits), a.end());
  if (rest != 0) {
    for (std::size_t i = 0; i < shifted.size(); ++i) {
      const std::uint64_t above = i + 1 < shifted.size() ? shifted[i + 1] : 0;
      shifted[i] = low_half((above << kDigitBits | shifted[i]) >> rest);
    }
  }
  return from_digits(std::move(shifted));
}

Natural divide(const Natural& a, std::uint32_t divisor) {
  assert(divisor > 0);
  Natural quotient(a.size(), 0);
  std::uint64_t remainder = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const std::uint64_t current = remainder << kDigitBits | a[i];
    quotient[i] = low_half(current / divisor);
    remainder = current % divisor;
  }
  return from_digits(std::move(quotient));
}

int bit_length(const Natural& a) {
  if (a.empty()) {
    return 0;
  }
  int top = 0;
  for (std::uint32_t d = a.back(); d != 0; d >>= 1) {
    ++top;
  }
  return static_cast<int>(a.size() - 1) * kDigitBits + top;
}

int compare(const Natural& a, const Natural& b) {
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return 0;
}

double round_to_double(const Natural& a, int scale) {
  // The value of a number of at most 64 bits.
  const auto value_of = [](const Natural& w) {
    std::uint64_t v = 0;
    for (std::size_t i = w.size(); i-- > 0;) {
      v = v << kDigitBits | w[i];
    }
    return v;
  };
  const int length = bit_length(a);
  if (length <= 53) {
    return std::ldexp(static_cast<double>(value_of(a)), scale);  // exact
  }
  // Keep the leading 54 bits: w = floor(a / 2^s), a / 2^s = w + f with
  // 0 <= f < 1.  Rounding a to 53 bits, halfway upwards, gives
  // floor((w + f) / 2 + 1/2) = floor((w + 1 + f) / 2) = floor((w + 1) / 2)
  // whatever f is, so the dropped bits cannot change it.  The result, at
  // most 2^53, converts to double exactly, and so does the scaling by a
  // power of two within the normal range.
  const int s = length - 54;
  const std::uint64_t w = value_of(shift_right(a, s));
  return std::ldexp(static_cast<double>((w + 1) >> 1), scale + s + 1);
}

}  // namespace vemo::nat
