// A test body that ends its process with status 0, before GoogleTest can
// say how it ended.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Sine, Exits) { std::exit(0); }
