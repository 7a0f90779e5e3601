/*
 * Checks that values are written as the text that invokers read: a QString as UTF-8, other text
 * unchanged, a bool as 1 or 0.
 */
#include <Ipc/ArgToString.h>

#include <gtest/gtest.h>

namespace {

using namespace Zarvel::UniqueIPC;

TEST(ArgToStringTest, WritesValuesAsInvokersReadThem) {
    EXPECT_EQ(details::ArgToString(QStringLiteral("\u00e9")), "\xc3\xa9");
    EXPECT_EQ(details::ArgToString(std::string("x y")), "x y");
    EXPECT_EQ(details::ArgToString("literal"), "literal");
    EXPECT_EQ(details::ArgToString(true), "1");
    EXPECT_EQ(details::ArgToString(false), "0");
}

}  // namespace
