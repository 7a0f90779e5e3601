/*
 * Checks one generator shared by several threads for duplicate names, then the exact text of a new
 * generator's first two names. The second check reads the real clock, so it repeats until both
 * calls share a millisecond.
 */
#include <Uniqora/Uniqora.h>

#include <gtest/gtest.h>

#include <QDateTime>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Zarvel::PDF {
namespace {

TEST(Uniqora, NamesFromManyThreadsAreDistinct) {
    constexpr int kThreads = 4;
    constexpr int kNamesPerThread = 10000;
    Uniqora generator;
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only to its own list, so the generator is the one object they contend
        // for.
        threads.emplace_back([&generator, &mine = names[t]] {
            mine.reserve(kNamesPerThread);
            for (int i = 0; i < kNamesPerThread; ++i) {
                mine.push_back(generator.GenerateName());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const auto& list : names) {
        distinct.insert(list.begin(), list.end());
    }
    // A repeated name collapses in the set, leaving fewer than 4 * 10000 = 40000 entries.
    EXPECT_EQ(distinct.size(), std::size_t{kThreads * kNamesPerThread});
}

TEST(Uniqora, CallsWithinOneMillisecondShareTheTimeDigits) {
    // A clock tick between the two calls makes a try inconclusive, never failing.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // A new instance per try restarts the counter, which the suffixes 0 and 1 rely on.
        Uniqora generator;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const std::string first = generator.GenerateName();
        const std::string second = generator.GenerateName();
        if (QDateTime::currentMSecsSinceEpoch() != before) {
            continue;
        }
        const std::string time = std::to_string(before);
        EXPECT_EQ(first, time + "0");
        EXPECT_EQ(second, time + "1");
        return;
    }
    FAIL() << "no two calls fell into one millisecond";
}

}  // namespace
}  // namespace Zarvel::PDF
