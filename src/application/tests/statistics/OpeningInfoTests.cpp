/*
 * Checks that ToStatisticsOpeningInfo hides passwords in an opening-info map and leaves the other
 * keys in it alone.
 */
#include <Foliandra/Statistics/OpeningInfo.h>

#include <gtest/gtest.h>

namespace Zarvel::PDF::Statistics {
namespace {

TEST(OpeningInfo, PasswordsNeverReachStatistics) {
    struct Row {
        QVariantMap in;
        QVariantMap out;
    };
    const QString marker = HiddenPasswordMarker;
    // A filled password becomes the marker, an empty one stays empty, and the passwords list is
    // dropped.
    const Row rows[] = {
        {{{"url", "a"}, {"password", "secret"}, {"passwords", QStringList{"x", "y"}}},
         {{"url", "a"}, {"password", marker}}},
        {{{"password", ""}, {"method", 2}}, {{"password", ""}, {"method", 2}}},
        {{{"documentId", 4}}, {{"documentId", 4}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ToStatisticsOpeningInfo(row.in), row.out);
}

}  // namespace
}  // namespace Zarvel::PDF::Statistics
