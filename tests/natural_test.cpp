/*
 * Checks arithmetic, shifts, bit length, comparison and rounding to double on natural numbers
 * stored as 32-bit digits. Tables of hexadecimal strings give operands and expected results, which
 * natural_from_hex turns into numbers, so the tests also rest on that parser. Many values sit at
 * the edges of 32, 64 or 96 bits, where a carry, borrow or remainder must cross from one digit
 * into the next.
 */
#include "math/natural.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "natural_hex.hpp"

namespace {

namespace nat = vemo::nat;

using nat::Natural;
using test_support::natural_from_hex;

// Operands and results in hexadecimal, chosen so that carries and borrows
// run through every digit, and results lose or gain a digit.
struct BinaryCase {
  const char* a;
  const char* b;
  // The product in Multiplies, the sum in AddsAndSubtracts.
  const char* result;
  const char* why;
};

TEST(Natural, Multiplies) {
  const BinaryCase cases[] = {
      {"ffffffffffffffff", "ffffffffffffffff",
       "fffffffffffffffe0000000000000001", "(2^64-1)^2: a carry every digit"},
      {"ffffffffffffffffffffffff", "ffffffffffffffffffffffff",
       "fffffffffffffffffffffffe000000000000000000000001", "(2^96-1)^2"},
      {"ffffffffffffffffffffffff", "100000001",
       "100000000fffffffffffffffeffffffff", "operands of unequal lengths"},
      {"0", "123456789abcdef", "0", "zero is the empty number"},
      {"1", "123456789abcdef", "123456789abcdef", "one"},
  };
  for (const BinaryCase& c : cases) {
    const Natural a = natural_from_hex(c.a);
    const Natural b = natural_from_hex(c.b);
    EXPECT_EQ(nat::multiply(a, b), natural_from_hex(c.result)) << c.why;
    // Swapping matters where the lengths differ, as with three digits by two.
    EXPECT_EQ(nat::multiply(b, a), natural_from_hex(c.result)) << c.why;
  }
}

TEST(Natural, AddsAndSubtracts) {
  const BinaryCase cases[] = {
      {"ffffffffffffffffffffffff", "1", "1000000000000000000000000",
       "a carry through every digit into a new one"},
      {"ffffffff", "ffffffff", "1fffffffe", "the largest digit sum"},
      {"123456789abcdef0", "0", "123456789abcdef0", "adding zero"},
      {"fedcba9876543210", "fedcba9876543210", "1fdb97530eca86420", "doubling"},
  };
  for (const BinaryCase& c : cases) {
    const Natural a = natural_from_hex(c.a);
    const Natural b = natural_from_hex(c.b);
    const Natural sum = natural_from_hex(c.result);
    EXPECT_EQ(nat::add(a, b), sum) << c.why;
    EXPECT_EQ(nat::add(b, a), sum) << c.why;
    // A borrow through every digit, and leading zero digits dropped.
    EXPECT_EQ(nat::subtract(sum, b), a) << c.why;
    EXPECT_EQ(nat::subtract(sum, a), b) << c.why;
  }
  // Equal operands are the limit for subtraction: in these tests the first is never the smaller.
  // The result must be the empty number.
  EXPECT_EQ(nat::subtract(natural_from_hex("abc"), natural_from_hex("abc")),
            Natural{});
}

TEST(Natural, ShiftsAndDivides) {
  const Natural a = natural_from_hex("123456789abcdef0123");
  // The number has 19 hexadecimal digits and a leading 1, so 73 bits: a shift by 72 leaves that 1
  // and by 73 nothing. 32 drops exactly one stored digit, 36 one digit and four bits more, and 200
  // exceeds all three digits.
  const struct {
    int bits;
    const char* result;
  } shifts[] = {{0, "123456789abcdef0123"},
                {4, "123456789abcdef012"},
                {32, "123456789ab"},
                {36, "123456789a"},
                {72, "1"},
                {73, "0"},
                {200, "0"}};
  for (const auto& shift : shifts) {
    EXPECT_EQ(nat::shift_right(a, shift.bits), natural_from_hex(shift.result))
        << shift.bits;
  }
  // 2^96 leaves remainder 1 at each step: 2^32 + 0 is 3 * 0x55555555 + 1. The top digit becomes
  // zero and must be dropped.
  EXPECT_EQ(nat::divide(nat::power_of_two(96), 3),
            natural_from_hex("555555555555555555555555"))
      << "a remainder carried through every digit";
  // The largest 32-bit divisor, dividing exactly: (2^64-1)^2 / (2^32-1) = (2^64-1) * (2^32+1).
  EXPECT_EQ(nat::divide(natural_from_hex("fffffffffffffffe0000000000000001"),
                        0xffffffffU),
            natural_from_hex("100000000fffffffeffffffff"));
  EXPECT_EQ(nat::divide(natural_from_hex("5"), 7), Natural{}) << "below one";
}

TEST(Natural, MeasuresAndCompares) {
  EXPECT_EQ(nat::bit_length(Natural{}), 0);
  EXPECT_EQ(nat::bit_length(nat::natural(1)), 1);
  EXPECT_EQ(nat::bit_length(nat::natural(0xffffffffU)), 32);
  EXPECT_EQ(nat::bit_length(nat::power_of_two(64)), 65);
  EXPECT_EQ(nat::natural(0x123456789abcdef0ULL),
            natural_from_hex("123456789abcdef0"));
  EXPECT_TRUE(nat::natural(0).digits().empty());
  // Leading zero digits, however a number is made, are not its own: it
  // measures and compares as the number it is.
  const Natural padded({5, 0, 0});
  // Digits run lowest first, so the two zeros are the leading ones and only the 5 stays.
  EXPECT_EQ(padded.digits().size(), 1U);
  EXPECT_EQ(nat::bit_length(padded), 3);
  EXPECT_EQ(nat::compare(padded, nat::natural(5)), 0);
  EXPECT_EQ(nat::compare(Natural({0}), Natural{}), 0);

  const Natural small = natural_from_hex("ffffffffffffffff");
  const Natural large = natural_from_hex("10000000000000000");
  const Natural also_large = natural_from_hex("10000000000000001");
  EXPECT_EQ(nat::compare(small, large), -1) << "fewer digits";
  EXPECT_EQ(nat::compare(large, small), 1);
  // Both have three digits, equal but for the lowest, 0 against 1.
  EXPECT_EQ(nat::compare(large, also_large), -1) << "lowest digit decides";
  EXPECT_EQ(nat::compare(large, large), 0);
}

// Rounding to 53 bits, halfway cases upwards, whatever lies below the bits
// that decide.
TEST(Natural, RoundsToTheNearestDouble) {
  const double two53 = 0x1p53;
  // Each expected value is a * 2^scale, rounded. For example, 2^53 + 1 lies midway between the
  // doubles 2^53 and 2^53 + 2 and must give the upper one, where ties-to-even would give 2^53.
  const struct {
    const char* a;
    int scale;
    double expected;
    const char* why;
  } cases[] = {
      {"1fffffffffffff", 0, two53 - 1, "53 bits: exact"},
      {"1fffffffffffff", -60, (two53 - 1) * 0x1p-60, "and scaled"},
      {"20000000000001", 0, two53 + 2, "halfway, 54 bits: upwards"},
      {"20000000000003", 0, two53 + 4, "halfway: upwards, not to even"},
      {"40000000000001", 0, 2 * two53, "a quarter: downwards"},
      {"40000000000003", 0, 2 * two53 + 4, "three quarters: upwards"},
      {"3fffffffffffff", 0, 2 * two53, "upwards into the next binade"},
      {"100000000000007fffffffffffffffffff", -132, 1.0,
       "just below halfway, 133 bits: downwards"},
      {"1000000000000080000000000000000000", -132, 1.0 + 0x1p-52,
       "exactly halfway: upwards"},
  };
  for (const auto& c : cases) {
    // Compared without a tolerance: each expected value is itself a double, and a neighbouring one
    // would be a wrong rounding.
    EXPECT_EQ(nat::round_to_double(natural_from_hex(c.a), c.scale), c.expected)
        << c.why;
  }
}

}  // namespace
