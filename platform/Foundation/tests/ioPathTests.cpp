#include <Foundation/ioPath.h>

#include <gtest/gtest.h>

TEST(ioPathTest, DefaultIsEmpty) {
    EXPECT_TRUE(Zarvel::ioPath().empty());
}
