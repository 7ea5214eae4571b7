#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "simulation/natural.hpp"

namespace test_support {

// The natural number written in hexadecimal digits (no prefix).
inline vemo::Natural natural_from_hex(std::string_view digits) {
  vemo::Natural a;
  for (std::size_t end = digits.size(); end > 0;) {
    const std::size_t begin = end >= 8 ? end - 8 : 0;
    std::uint32_t digit = 0;
    for (const char c : digits.substr(begin, end - begin)) {
      const int value = c <= '9' ? c - '0' : c - 'a' + 10;
      digit = digit << 4U | static_cast<std::uint32_t>(value);
    }
    a.push_back(digit);
    end = begin;
  }
  while (!a.empty() && a.back() == 0) {
    a.pop_back();
  }
  return a;
}

}  // namespace test_support
