/*
 * Checks how a Version is parsed, read, changed, printed and compared. A part that was not given
 * reads as -1 and sorts below 0, so 7.1 is less than 7.1.0 and not equal to it.
 */
#include <Foundation/Version.h>

#include <gtest/gtest.h>

using Zarvel::Core::Version;
using Zarvel::Core::VersionFromString;

TEST(VersionTest, FromString) {
    struct Case {
        const char* text;
        const char* separators;
        Version expected;
        const char* shown;
    };
    // Parsing stops at the first part that is not a plain number and keeps those before it:
    // "22.x.1" gives 22 and "1..2" gives 1. A sign or an overflowing number ends it too, and a
    // fifth part is dropped.
    const Case cases[] = {
        {"22.1.0", ".", Version(22, 1, 0), "22.1.0"},
        {"7.1", ".", Version(7, 1), "7.1"},
        {"1-2.3", "-.", Version(1, 2, 3), "1.2.3"},
        {"1-2.3", ".", Version(), ""},
        {"", ".", Version(), ""},
        {"22.x.1", ".", Version(22), "22"},
        {"1.2.3.4.5", ".", Version(1, 2, 3, 4), "1.2.3.4"},
        {"1..2", ".", Version(1), "1"},
        {"+1.2", ".", Version(), ""},
        {"99999999999.1", ".", Version(), ""},
    };
    for (const auto& c : cases) {
        const Version version = VersionFromString(c.text, c.separators);
        EXPECT_EQ(version, c.expected) << '"' << c.text << '"';
        EXPECT_EQ(version.ToString(), c.shown) << '"' << c.text << '"';
    }
    EXPECT_EQ(VersionFromString("7.1").Get(2), -1);
}

TEST(VersionTest, AccessAndOrder) {
    Version version(22, 1);
    EXPECT_EQ(version.Major(), 22);
    EXPECT_EQ(version.Minor(), 1);
    EXPECT_EQ(version.Get(4), -1);
    version.Set(2, 0);
    version.Set(7, 9);  // out of range: ignored
    EXPECT_EQ(version.ToString(), "22.1.0");

    EXPECT_LT(Version(7, 1), Version(7, 1, 0));
    // Parts compare as numbers: as text, "9" would come after "10".
    EXPECT_LT(Version(7, 9), Version(7, 10));
    EXPECT_GT(Version(8), Version(7, 99, 99));
    EXPECT_LE(Version(1, 2), Version(1, 2));
    EXPECT_GE(Version(1, 2), Version(1, 2));
    EXPECT_NE(Version(1, 2), Version(1, 2, 0));
}
