/*
 * Checks how messages from the interface reach the log: the level decides the verbosity from which
 * a message is written, while the severity stays INFO for errors and warnings as well.
 */
#include <Foliandra/Logs/GuiLogsController.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

namespace Zarvel::PDF::QML {
namespace {

using Zarvel::Test::LogCapture;
using Zarvel::Test::ScopedVerbosity;

TEST(GuiLogsControllerTest, EachLevelWritesFromItsVerbosityAsInfo) {
    // The thresholds are 50 for errors, 51 for warnings and 52 for debug messages; at 51 the debug
    // line is dropped.
    const struct {
        int verbosity;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {}},
        {50, {"error"}},
        {51, {"error", "warning"}},
        {52, {"error", "warning", "debug"}},
    };
    GuiLogsController logs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verbosity);
        ScopedVerbosity verbosity(c.verbosity);
        // Made anew for each case, so entries of the previous verbosity don't count.
        LogCapture capture;
        logs.logError("error");
        logs.logWarning("warning");
        logs.logDebug("debug");
        std::vector<std::string> lines;
        for (const auto& entry : capture.entries()) {
            EXPECT_EQ(entry.severity, google::GLOG_INFO);
            lines.push_back(entry.text);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(GuiLogsControllerTest, TextIsWrittenAloneInUtf8) {
    ScopedVerbosity verbosity(52);
    LogCapture capture;
    GuiLogsController logs(nullptr);
    const std::string text = "Zoom value: \xE2\x80\x94 \xD0\x9F\xD1\x80\xD0\xB8";
    logs.logDebug(QString::fromStdString(text));
    // An empty text still makes an entry, so the log holds two.
    logs.logError("");
    const auto entries = capture.entries(google::GLOG_INFO);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, text);
    EXPECT_EQ(entries[1].text, "");
}

}  // namespace
}  // namespace Zarvel::PDF::QML
