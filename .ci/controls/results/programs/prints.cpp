// A passing test that prints more than ctest keeps of a passed test's
// output (1 KiB unless told), beside one that fails.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

TEST(A, PrintsMuch) { std::cout << std::string(4096, 'x') << '\n'; }

TEST(Sine, Fails) { EXPECT_EQ(1, 2); }
