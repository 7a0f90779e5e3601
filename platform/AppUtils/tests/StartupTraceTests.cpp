#include <AppUtils/StartupTrace.h>
#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace Zarvel::App;
using Zarvel::Test::LogCapture;

// The trace belongs to the process, so one case walks it through from the first step to the
// steps that come after it was logged.
TEST(StartupTraceTest, StepsAreLoggedOnceInOrderWithTimesSinceTheProcessStarted) {
    LogCapture log;
    const long long before = MillisecondsSinceProcessStart();
    EXPECT_GE(before, 0);
    EXPECT_LT(before, 24LL * 3600 * 1000) << "counted from this process's start, not the machine's";

    MarkStartupStep("main");
    std::thread other([] { MarkStartupStep("from a worker"); });
    other.join();
    MarkStartupStep("windows");
    EXPECT_FALSE(IsStartupTraceFinished());
    EXPECT_EQ(log.count(google::GLOG_INFO, "Start-up trace"), 0) << "nothing is logged before the end";

    FinishStartupTrace("first page painted");
    FinishStartupTrace("first page painted");
    MarkStartupStep("too late");
    EXPECT_TRUE(IsStartupTraceFinished());

    const auto steps = StartupTraceSteps();
    std::vector<std::string> names;
    for (size_t i = 0; i < steps.size(); ++i) {
        names.push_back(steps[i].first);
        EXPECT_GE(steps[i].second, before);
        if (i > 0) {
            EXPECT_GE(steps[i].second, steps[i - 1].second) << steps[i].first;
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"main", "from a worker", "windows", "first page painted"}));
    ASSERT_EQ(log.count(google::GLOG_INFO, "Start-up trace"), 1) << log.dump();
    std::string expected = "Start-up trace (ms since process start): ";
    for (size_t i = 0; i < steps.size(); ++i) {
        expected += (i ? ", " : "") + steps[i].first + ' ' + std::to_string(steps[i].second);
    }
    EXPECT_TRUE(log.contains(google::GLOG_INFO, expected)) << log.dump();
}

}  // namespace
