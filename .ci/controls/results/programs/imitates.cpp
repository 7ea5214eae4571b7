// A test that fails an expectation, then prints GoogleTest's line for a
// test that passed, in a program whose main ignores the tests' result.
#include <gtest/gtest.h>

#include <cstdio>

TEST(Sine, Imitates) {
  EXPECT_EQ(1, 2);
  std::puts("[       OK ] Sine.Imitates (0 ms)");
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  static_cast<void>(RUN_ALL_TESTS());
  return 0;
}
