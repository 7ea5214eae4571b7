/*
 * Turns a hexadecimal string into a Natural, cutting it from the right into groups of eight
 * characters, each a 32-bit digit, lowest digit first.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "math/natural.hpp"

namespace test_support {

// The natural number written in hexadecimal digits (no prefix).
inline vemo::nat::Natural natural_from_hex(std::string_view digits) {
  std::vector<std::uint32_t> a;
  for (std::size_t end = digits.size(); end > 0;) {
    const std::size_t begin = end >= 8 ? end - 8 : 0;
    std::uint32_t digit = 0;
    for (const char c : digits.substr(begin, end - begin)) {
      // Letters must be lowercase: 'a' gives 10, 'f' gives 15.
      const int value = c <= '9' ? c - '0' : c - 'a' + 10;
      digit = digit << 4U | static_cast<std::uint32_t>(value);
    }
    a.push_back(digit);
    end = begin;
  }
  return vemo::nat::Natural(std::move(a));
}

}  // namespace test_support
