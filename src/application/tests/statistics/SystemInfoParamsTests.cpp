/*
 * Checks the system parameters that go with statistics events, first by appending them to a
 * parameter map and then through whole controllers. Expected monitor values are computed from the
 * same primary screen, so the tests need a running QGuiApplication but no fixed hardware.
 */
#include "StatisticsFakes.h"

#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/Statistics/StatisticsFormatters.h>
#include <Foliandra/Statistics/SystemInfoParams.h>

#include <TestSupport/SettingsSandbox.h>
#include <Tracking/ApplicationTrackerFactory.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

using namespace Zarvel;
using namespace Zarvel::PDF::Statistics;
using Parameters = Tracking::IApplicationTracker::Parameters;

namespace {

// The map starts with two entries, one of which is a system key. Thirteen system keys plus the
// unrelated one make 14; a size of 15 is impossible, as OS_NAME is overwritten in place.
TEST(SystemInfoParamsTest, AddsTheThirteenKeysReplacingOldValues) {
    auto lookAndFeel = std::make_shared<Zarvel::Test::FakeLookAndFeel>();
    lookAndFeel->locale = "de_DE";
    const SystemInfoParams system(lookAndFeel);
    Parameters parameters = {{"OS_NAME", "old"}, {"OTHER", "kept"}};
    system.AppendTo(parameters);
    EXPECT_EQ(parameters.size(), 14u);
    EXPECT_EQ(parameters.at("OTHER"), "kept");
    EXPECT_NE(parameters.at("OS_NAME"), "old");
    EXPECT_EQ(parameters.at("APP_LANGUAGE"), "de_DE");
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the lines below would dereference null, so the test has to stop here.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(parameters.at("MONITOR_LOGICAL_DPI"), ToStatisticsNumber(screen->logicalDotsPerInch()));
    EXPECT_EQ(parameters.at("MONITOR_PHYSICAL_DPI"), ToStatisticsNumber(screen->physicalDotsPerInch()));
    // QScreen::size() is in device-independent pixels. Multiplying by the ratio gives physical
    // ones, so 1280x720 at ratio 2 is expected as "2560x1440".
    const QSize size = screen->size() * screen->devicePixelRatio();
    EXPECT_EQ(parameters.at("MONITOR_WIDTH_HEIGHT"),
              std::to_string(size.width()) + "x" + std::to_string(size.height()));
    for (const char* key : {"MEMORY_PHYSICAL_MB", "MEMORY_VIRTUAL_MB"}) {
        // std::stoull throws on text that does not start with a number, so this also rejects an
        // empty or worded value.
        EXPECT_GT(std::stoull(parameters.at(key)), 0u) << key;
    }
}

TEST(SystemInfoParamsTest, ProcessorBitsFromTheArchitectureName) {
    const std::pair<const char*, const char*> cases[] = {
        {"x86_64", "64"}, {"arm64", "64"}, {"i386", "32"}, {"arm", "32"}, {"", "32"},
    };
    // The architecture is injected as a function, so names foreign to the test machine can be
    // tried. An empty name falls back to 32.
    for (const auto& [architecture, bits] : cases) {
        const SystemInfoParams system(std::make_shared<Zarvel::Test::FakeLookAndFeel>(),
                                      [name = QString(architecture)] { return name; });
        Parameters parameters;
        system.AppendTo(parameters);
        EXPECT_EQ(parameters.at("PROCESSOR_BITS"), bits) << architecture;
    }
}

// Each controller sends two events with system parameters, the first start and one failure for
// session "a". Two controllers with a locale change in between therefore give two languages twice
// each; a value cached across controllers would repeat "en_US".
TEST(SystemInfoParamsTest, EveryEventAsksTheLanguageAgain) {
    Zarvel::Test::SettingsSandbox settings;
    settings.product()->SetBool("sendStatistics", true);
    boost::intrusive_ptr<Zarvel::Test::RecordingTracker> tracker(new Zarvel::Test::RecordingTracker);
    Tracking::ApplicationTrackerFactory::ScopedOverride override(tracker);
    auto lookAndFeel = std::make_shared<Zarvel::Test::FakeLookAndFeel>();
    auto crashTracker = std::make_shared<Zarvel::Test::FakeCrashTracker>();
    crashTracker->badSessions = {"a"};

    lookAndFeel->locale = "en_US";
    StatisticsController first(lookAndFeel, settings.product(), settings.customization(), crashTracker, true);
    lookAndFeel->locale = "fr_FR";
    StatisticsController second(lookAndFeel, settings.product(), settings.customization(), crashTracker, true);
    std::vector<std::string> languages;
    for (const auto& event : tracker->events()) {
        languages.push_back(event.parameters.at("APP_LANGUAGE"));
    }
    EXPECT_EQ(languages, (std::vector<std::string>{"en_US", "en_US", "fr_FR", "fr_FR"}));
}

}  // namespace
