/*
 * Exercises the scope markers of StackDebugInfo, the details attached by ZARVEL_THROW and the
 * conversions of the system clock. The markers are kept per thread and must be closed before a
 * test ends, since the tests share a thread and the first one expects to start with none. The
 * clock tests bracket a reading between two Qt timestamps, as the exact time cannot be known.
 */
#include <Foundation/CallStack.h>
#include <Foundation/Clock.h>
#include <Foundation/Exception.h>

#include <boost/exception/diagnostic_information.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <type_traits>

using namespace Zarvel;

namespace {

TEST(CallStackTest, MarkersNestPerThreadAndCloseWithTheirScope) {
    EXPECT_EQ(StackDebugInfo::OpenScopes(), "");
    {
        StackDebugInfo::Descr outer("main.cpp", "main");
        {
            StackDebugInfo::Descr inner("Work.cpp", "Work");
            EXPECT_EQ(StackDebugInfo::OpenScopes(), "main.cpp: main\nWork.cpp: Work\n");
            // Starts with a text that OpenScopes would not return, so the empty result below
            // proves that the thread really stored its answer.
            std::string other = "unset";
            std::thread([&] { other = StackDebugInfo::OpenScopes(); }).join();
            EXPECT_EQ(other, "") << "another thread sees its own markers only";
        }
        const std::string described = StackDebugInfo::Describe();
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(described.rfind("main.cpp: main\n", 0), 0u) << described;
        EXPECT_GT(described.size(), std::string("main.cpp: main\n").size()) << "the machine stack follows";
    }
    EXPECT_EQ(StackDebugInfo::OpenScopes(), "");
}

TEST(CallStackTest, MarkersBeyondTheFixedDepthAreCountedAndTheStoredOnesStayReadable) {
    std::vector<std::unique_ptr<StackDebugInfo::Descr>> markers;
    // Opens three markers more than are stored. The first gets its own name so that the oldest
    // entry can be recognised later.
    for (std::size_t i = 0; i < StackDebugInfo::kMaxScopes + 3; ++i) {
        markers.push_back(std::make_unique<StackDebugInfo::Descr>("deep.cpp", i == 0 ? "first" : "next"));
    }
    const StackDebugInfo::Scope* scopes = nullptr;
    // The count includes the markers that were not stored, so it can exceed kMaxScopes and must
    // not be used as a bound for reading scopes.
    EXPECT_EQ(StackDebugInfo::CurrentScopes(&scopes), StackDebugInfo::kMaxScopes + 3);
    EXPECT_STREQ(scopes[0].function, "first");
    const std::string text = StackDebugInfo::OpenScopes();
    EXPECT_EQ(text.rfind("deep.cpp: first\n", 0), 0u);
    EXPECT_NE(text.find("(3 deeper markers not kept)"), std::string::npos) << text;
    // Closes the innermost marker first, as nested scopes would. The standard leaves open in which
    // order a vector destroys its elements.
    while (!markers.empty()) {
        markers.pop_back();
    }
    EXPECT_EQ(StackDebugInfo::CurrentScopes(&scopes), 0u);
    EXPECT_EQ(StackDebugInfo::OpenScopes(), "");
}

TEST(ExceptionTest, DiagnosticInformationNamesMessageTypeLocationAndScopes) {
    // Must be open at the throw, because its text is expected in the diagnostic information.
    StackDebugInfo::Descr scope("main.cpp", "main");
    try {
        ZARVEL_THROW(Exception("composition failed"));
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "composition failed");
        const std::string info = boost::diagnostic_information(caught);
        EXPECT_NE(info.find("composition failed"), std::string::npos) << info;
        EXPECT_NE(info.find("Zarvel::Exception"), std::string::npos) << info;
        EXPECT_NE(info.find("DiagnosticsTests.cpp"), std::string::npos) << info;
        EXPECT_NE(info.find("main.cpp: main"), std::string::npos) << info;
        // The thrown object is caught as std::exception, yet it must also be a boost::exception to
        // carry the extra details.
        EXPECT_NE(dynamic_cast<const boost::exception*>(&caught), nullptr);
    }
}

TEST(ClockTest, SystemClockTellsNowInLocalAndUtcTime) {
    const auto clock = Time::ClockFactory().GetSystemClock();
    ASSERT_TRUE(clock);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime utc = clock->UtcTime();
    const QDateTime local = clock->LocalTime();
    // The reading comes after the first timestamp, so the difference may not be negative; up to a
    // second is allowed for a slow machine.
    EXPECT_LE(before.msecsTo(utc), 1000);
    EXPECT_GE(before.msecsTo(utc), 0);
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_LE(qAbs(local.toUTC().msecsTo(utc)), 1000);
}

TEST(ClockTest, FromTimeTCountsMicrosecondsAndSaturatesAtTheRange) {
    // The largest whole second that fits is kMax / 1000000 = 9223372036854. One second more would
    // need 9223372036855000000 microseconds, above the maximum of 9223372036854775807, so the
    // result stays at kMax. The lower end mirrors this with kMin.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t seconds;
        std::int64_t micros;
    } cases[] = {
        {0, 0},
        {1, 1000000},
        {-1, -1000000},
        {1700000000, 1700000000LL * 1000000},
        {kMax / 1000000, kMax / 1000000 * 1000000},
        {kMax / 1000000 + 1, kMax},
        {kMax, kMax},
        {kMin / 1000000, kMin / 1000000 * 1000000},
        {kMin / 1000000 - 1, kMin},
        {kMin, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Time::SystemClock::FromTimeT(c.seconds).time_since_epoch().count(), c.micros) << c.seconds;
        EXPECT_EQ(Time::ISystemClock::FromTimeT(c.seconds), Time::SystemClock::FromTimeT(c.seconds));
    }
    static_assert(std::is_same_v<Time::SystemClock::time_point, Time::IClock::time_point>);
}

TEST(ClockTest, NowCountsOnTheScaleOfFromTimeT) {
    const auto clock = Time::ClockFactory().GetSystemClock();
    const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
    const auto now = clock->Now();
    const std::int64_t after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now.time_since_epoch().count(), before * 1000);
    // Qt cuts its time down to whole milliseconds. If the true time is 5999 microseconds, after is
    // 5, and only the added millisecond gives a bound of 6000 that holds.
    EXPECT_LE(now.time_since_epoch().count(), (after + 1) * 1000);
    // The division drops the part of the second already gone, so the converted time cannot lie
    // after now.
    EXPECT_LE(clock->FromTimeT(before / 1000), now);
}

}  // namespace
