/*
 * Registers one empty test that passes whenever the test program builds and runs.
 */
#include <gtest/gtest.h>
TEST(Pagiron, Builds) {}
