#include "math/natural.hpp"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>

#include "no_excess_precision.hpp"

namespace vemo::nat {
namespace {

using Digits = std::vector<std::uint32_t>;

constexpr int kDigitBits = 32;

std::uint32_t low_half(std::uint64_t v) {
  return static_cast<std::uint32_t>(v);
}

// The value of a number of at most 64 bits.
std::uint64_t to_uint64(const Natural& a) {
  assert(bit_length(a) <= 64);
  std::uint64_t v = 0;
  for (std::size_t i = a.digits().size(); i-- > 0;) {
    v = v << kDigitBits | a.digits()[i];
  }
  return v;
}

}  // namespace

Natural::Natural(Digits digits) : digits_(std::move(digits)) {
  while (!digits_.empty() && digits_.back() == 0) {
    digits_.pop_back();
  }
}

Natural natural(std::uint64_t value) {
  return Natural({low_half(value), low_half(value >> kDigitBits)});
}

Natural power_of_two(int bits) {
  assert(bits >= 0);
  Digits a(static_cast<std::size_t>(bits / kDigitBits), 0);
  a.push_back(std::uint32_t{1} << (bits % kDigitBits));
  return Natural(std::move(a));
}

Natural add(const Natural& a, const Natural& b) {
  const Digits& longer =
      a.digits().size() >= b.digits().size() ? a.digits() : b.digits();
  const Digits& shorter =
      a.digits().size() >= b.digits().size() ? b.digits() : a.digits();
  Digits sum(longer.size() + 1, 0);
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
  return Natural(std::move(sum));
}

Natural subtract(const Natural& a, const Natural& b) {
  assert(compare(a, b) >= 0);
  const Digits& x = a.digits();
  const Digits& y = b.digits();
  Digits difference(x.size(), 0);
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::uint64_t taken = (i < y.size() ? y[i] : 0) + borrow;
    borrow = x[i] < taken ? 1 : 0;
    // x[i] + 2^32 - taken when borrowing, which fits: taken <= 2^32.
    difference[i] = low_half((borrow << kDigitBits) + x[i] - taken);
  }
  return Natural(std::move(difference));
}

Natural multiply(const Natural& a, const Natural& b) {
  const Digits& x = a.digits();
  const Digits& y = b.digits();
  if (x.empty() || y.empty()) {
    return {};
  }
  Digits product(x.size() + y.size(), 0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: digit times digit, plus the
    // digit already there, plus the carry, never overflows.
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < y.size(); ++j) {
      carry += std::uint64_t{x[i]} * y[j] + product[i + j];
      product[i + j] = low_half(carry);
      carry >>= kDigitBits;
    }
    product[i + y.size()] = low_half(carry);
  }
  return Natural(std::move(product));
}

Natural shift_right(const Natural& a, int bits) {
  assert(bits >= 0);
  const auto digits = static_cast<std::size_t>(bits / kDigitBits);
  const int rest = bits % kDigitBits;
  if (digits >= a.digits().size()) {
    return {};
  }
  Digits shifted(a.digits().begin() + static_cast<std::ptrdiff_t>(digits),
                 a.digits().end());
  if (rest != 0) {
    for (std::size_t i = 0; i < shifted.size(); ++i) {
      const std::uint64_t above = i + 1 < shifted.size() ? shifted[i + 1] : 0;
      shifted[i] = low_half((above << kDigitBits | shifted[i]) >> rest);
    }
  }
  return Natural(std::move(shifted));
}

Natural divide(const Natural& a, std::uint32_t divisor) {
  assert(divisor > 0);
  Digits quotient(a.digits().size(), 0);
  std::uint64_t remainder = 0;
  for (std::size_t i = a.digits().size(); i-- > 0;) {
    const std::uint64_t current = remainder << kDigitBits | a.digits()[i];
    quotient[i] = low_half(current / divisor);
    remainder = current % divisor;
  }
  return Natural(std::move(quotient));
}

int bit_length(const Natural& a) {
  if (a.digits().empty()) {
    return 0;
  }
  int top = 0;
  for (std::uint32_t d = a.digits().back(); d != 0; d >>= 1) {
    ++top;
  }
  return static_cast<int>(a.digits().size() - 1) * kDigitBits + top;
}

int compare(const Natural& a, const Natural& b) {
  const Digits& x = a.digits();
  const Digits& y = b.digits();
  if (x.size() != y.size()) {
    return x.size() < y.size() ? -1 : 1;
  }
  for (std::size_t i = x.size(); i-- > 0;) {
    if (x[i] != y[i]) {
      return x[i] < y[i] ? -1 : 1;
    }
  }
  return 0;
}

double round_to_double(const Natural& a, int scale) {
  const int length = bit_length(a);
  if (length <= 53) {
    return std::ldexp(static_cast<double>(to_uint64(a)), scale);  // exact
  }
  // Keep the leading 54 bits: w = floor(a / 2^s), a / 2^s = w + f with
  // 0 <= f < 1.  Rounding a to 53 bits, halfway upwards, gives
  // floor((w + f) / 2 + 1/2) = floor((w + 1 + f) / 2) = floor((w + 1) / 2)
  // whatever f is, so the dropped bits cannot change it.  The result, at
  // most 2^53, converts to double exactly, and so does the scaling by a
  // power of two within the normal range.
  const int s = length - 54;
  const std::uint64_t w = to_uint64(shift_right(a, s));
  return std::ldexp(static_cast<double>((w + 1) >> 1), scale + s + 1);
}

}  // namespace vemo::nat
