/*
 * Drives the event log tracker from outside and judges it by the JSON lines it leaves on disk. A
 * typical test sets consent in the sandboxed settings, makes a tracker, passes it an init string
 * and tracks events, then parses the log again and compares. Recording needs an init string that
 * names the jsonl sink and a consent setting that is true when the event comes. The last test
 * covers the factory, whose current wrapper outlives a test and is therefore cleared at the end.
 */
#include <Tracking/ApplicationTrackerFactory.h>
#include <Tracking/ApplicationTrackerWrapper.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::Tracking;

namespace {

// A tracker over a log folder of the test's own, with its consent setting.
class EventLogTest : public testing::Test {
protected:
    // Each call replaces the wrapper that the fixture holds. A small maxFileBytes makes the log
    // rotate after a few events.
    ApplicationTrackerPtr makeTracker(std::uint64_t maxFileBytes = 5 * 1024 * 1024) {
        EventLogOptions options;
        options.folder = folder();
        options.maxFileBytes = maxFileBytes;
        wrapper_ = new ApplicationTrackerWrapper([] { return std::string("from-source"); }, settings_.product(), 1,
                                                 options);
        return wrapper_->GetTracker();
    }

    // The init string is a run of NAME=value pairs, each closed by "#": SINK picks where events
    // go, UID carries the user id.
    static void initialize(const ApplicationTrackerPtr& tracker, const std::string& init = "SINK=jsonl#UID=u-1#") {
        tracker->Initialize(init, Core::Version(22, 1), {}, {}, {});
    }

    // Consent counts at the time of each event, so a test can switch it between two calls of
    // Track().
    void consent(bool allowed) { settings_.product()->SetBool("sendStatistics", allowed); }

    std::string folder() const { return dir_.filePathUtf8("statistics"); }
    QString logFile(const char* name = "events.jsonl") const {
        return dir_.filePath(QStringLiteral("statistics/") + name);
    }

    // A missing file gives an empty list, which is how a test sees that nothing was recorded. A
    // line that is not whole JSON makes parse() throw and so fails the test.
    std::vector<nlohmann::json> lines(const char* name = "events.jsonl") const {
        QFile file(logFile(name));
        std::vector<nlohmann::json> parsed;
        if (!file.open(QIODevice::ReadOnly)) {
            return parsed;
        }
        while (!file.atEnd()) {
            parsed.push_back(nlohmann::json::parse(file.readLine().toStdString()));
        }
        return parsed;
    }

    // Members are destroyed in reverse order, so the wrapper's reference is dropped before the
    // folder and the settings it was given.
    Zarvel::Test::SettingsSandbox settings_;
    Zarvel::Test::TempDir dir_;
    boost::intrusive_ptr<ApplicationTrackerWrapper> wrapper_;
};

mode_t modeOf(const QString& path) {
    // Zeroed first: if stat() fails, the mode comes out as 0 and the comparison fails, instead of
    // reading stray memory.
    struct stat status {};
    ::stat(path.toLocal8Bit().constData(), &status);
    // The mask drops the file type and keeps the permission bits: 0100600 becomes 0600.
    return status.st_mode & 07777;
}

TEST_F(EventLogTest, OneLinePerEventWithTheTextsIntact) {
    consent(true);
    auto tracker = makeTracker();
    initialize(tracker);
    tracker->SetGlobalParameters({{"SID", "session-7"}});
    // Holds what JSON must escape (quotes, newline, tab) and UTF-8 characters of two and three
    // bytes. A newline written raw would spread the event over two lines, and lines() could not
    // parse either.
    const std::string awkward = "a \"quoted\"\nline\tand \xD0\xA2\xC3\xA9 \xE2\x82\xAC";
    // One millisecond of slack, because the log's stamp is kept in whole milliseconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    tracker->Track("ADD_IMAGE", {{"SOURCE", awkward}, {"EMPTY", ""}});

    const auto written = lines();
    ASSERT_EQ(written.size(), 1u);
    const nlohmann::json& line = written[0];
    // The four members are event, params, global and time; a fifth one would fail here.
    EXPECT_EQ(line.size(), 4u) << line.dump();
    EXPECT_EQ(line.at("event"), "ADD_IMAGE");
    EXPECT_EQ(line.at("params"), (nlohmann::json{{"SOURCE", awkward}, {"EMPTY", ""}}));
    EXPECT_EQ(line.at("global"), (nlohmann::json{{"SID", "session-7"}}));
    const std::string time = line.at("time");
    // The sample only supplies the expected length, 24 characters, so a stamp without milliseconds
    // or the closing Z is caught.
    EXPECT_EQ(time.size(), std::string("2026-01-01T00:00:00.000Z").size()) << time;
    const QDateTime stamp = QDateTime::fromString(QString::fromStdString(time), Qt::ISODateWithMs);
    EXPECT_EQ(stamp.timeSpec(), Qt::UTC);
    EXPECT_GE(stamp, before);
    EXPECT_EQ(line.dump().find("u-1"), std::string::npos) << "the user id stays out of the log";

    EXPECT_EQ(modeOf(logFile()), 0600u);
    EXPECT_EQ(modeOf(QString::fromStdString(folder())), 0700u);
}

TEST_F(EventLogTest, InvalidUtf8IsReplacedNotThrown) {
    consent(true);
    auto tracker = makeTracker();
    initialize(tracker);
    // 0xFF can never occur in UTF-8. 0xC3 opens a two-byte character, but "(" cannot continue it,
    // so only the 0xC3 gives way to U+FFFD (EF BF BD) and the "(" stays.
    EXPECT_NO_THROW(tracker->Track("BAD\xFF", {{"K", "x\xC3(y"}}));
    const auto written = lines();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].at("event"), "BAD\xEF\xBF\xBD");
    EXPECT_EQ(written[0].at("params").at("K"), "x\xEF\xBF\xBD(y");
}

TEST_F(EventLogTest, RecordsOnlyBetweenInitializeAndShutdownWithConsent) {
    auto tracker = makeTracker();
    consent(true);
    // Consent is already given, so the missing Initialize() is the only reason to drop this event.
    // Each dropped event in this test lacks just one condition.
    tracker->Track("BEFORE_INITIALIZE", {});
    initialize(tracker);
    consent(false);
    tracker->Track("WITHOUT_CONSENT", {});
    // A setting that is absent counts as no consent, the same as false.
    settings_.product()->Remove("sendStatistics");
    tracker->Track("CONSENT_ABSENT", {});
    consent(true);
    tracker->Track("RECORDED", {});
    tracker->Shutdown();
    tracker->Track("AFTER_SHUTDOWN", {});

    const auto written = lines();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].at("event"), "RECORDED");
}

TEST_F(EventLogTest, NothingIsRecordedOnceTheSettingsAreGone) {
    // Declared outside the block so that it outlives both the wrapper, a temporary gone at the end
    // of its statement, and the settings.
    ApplicationTrackerPtr tracker;
    {
        Zarvel::Test::SettingsSandbox shortLived;
        shortLived.product()->SetBool("sendStatistics", true);
        tracker = ApplicationTrackerWrapper({}, shortLived.product(), 1, {folder()}).GetTracker();
        initialize(tracker);
        tracker->Track("RECORDED", {});
    }
    // The tracker can no longer ask for consent here; it must drop the event without touching the
    // destroyed settings.
    tracker->Track("AFTER_THE_SETTINGS", {});
    const auto written = lines();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].at("event"), "RECORDED");
}

TEST_F(EventLogTest, AnUnknownSinkWarnsOnceAndRecordsNothing) {
    consent(true);
    Zarvel::Test::LogCapture log;
    // The second string has no SINK at all, which is reported as a sink with an empty name. Two
    // events per tracker show that the warning is not repeated for each event.
    for (const std::string init : {"SINK=http#", "UID=u-1#"}) {
        auto tracker = makeTracker();
        initialize(tracker, init);
        tracker->Track("EVENT", {});
        tracker->Track("EVENT", {});
    }
    EXPECT_EQ(log.count(google::GLOG_WARNING, "unknown statistics sink \"http\""), 1) << log.dump();
    EXPECT_EQ(log.count(google::GLOG_WARNING, "unknown statistics sink \"\""), 1) << log.dump();
    EXPECT_FALSE(QFileInfo::exists(logFile()));
}

TEST_F(EventLogTest, AFullLogIsRotatedReplacingTheOlderOne) {
    consent(true);
    auto tracker = makeTracker(300);
    initialize(tracker);
    for (int index = 0; index < 12; ++index) {
        tracker->Track("EVENT_" + std::to_string(index), {{"FILL", std::string(20, 'x')}});
        // Checked after every event with a fresh QFileInfo, so the log has to rotate before a line
        // would take it past 300 bytes, not after.
        EXPECT_LE(QFileInfo(logFile()).size(), 300);
    }
    const auto current = lines();
    const auto rotated = lines("events.1.jsonl");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(rotated.empty());
    EXPECT_EQ(current.back().at("event"), "EVENT_11");
    // Events are numbered without gaps: if the current log holds two, EVENT_10 and EVENT_11, the
    // rotated one must end with EVENT_9 (11 - 2).
    EXPECT_EQ(rotated.back().at("event"), "EVENT_" + std::to_string(11 - current.size()))
        << "the rotated log ends where the current one starts";
    // Twelve events were written, so fewer than twelve in the two files together proves that a
    // later rotation replaced an earlier one.
    EXPECT_LT(current.size() + rotated.size(), 12u) << "older rotations are gone";
    EXPECT_EQ(modeOf(logFile("events.1.jsonl")), 0600u);
}

TEST_F(EventLogTest, AnUnwritableFolderWarnsOnceAndDropsEvents) {
    consent(true);
    // A plain file takes the folder's name, so the folder cannot be created.
    dir_.writeFile("statistics", "a plain file where the folder should be");
    auto tracker = makeTracker();
    initialize(tracker);
    // Capture starts after Initialize(), so the count below covers the two Track() calls alone.
    Zarvel::Test::LogCapture log;
    EXPECT_NO_THROW(tracker->Track("FIRST", {}));
    EXPECT_NO_THROW(tracker->Track("SECOND", {}));
    EXPECT_EQ(log.count(google::GLOG_WARNING), 1) << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "statistics events are dropped")) << log.dump();
}

TEST_F(EventLogTest, TheDefaultFolderIsThePerUserDataFolder) {
    consent(true);
    ApplicationTrackerWrapper wrapper({}, settings_.product(), 1);
    EXPECT_EQ(wrapper.ExcludeFillers(), 1);
    auto tracker = wrapper.GetTracker();
    EXPECT_EQ(tracker, wrapper.GetTracker()) << "one tracker per wrapper";
    initialize(tracker);
    tracker->Track("EVENT", {});
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                             "/statistics/events.jsonl";
    EXPECT_TRUE(QFileInfo::exists(expected)) << expected.toStdString();
    // This log is not in dir_, so the test removes it itself; a leftover would let the check above
    // pass in the next run without any write.
    QFile::remove(expected);
}

TEST(ApplicationTrackerFactoryTest, GivesTheTrackerOfTheLastWrapperOrTheOverride) {
    Zarvel::Test::SettingsSandbox settings;
    // The same name as the UID pair in the init strings above.
    EXPECT_EQ(IApplicationTracker::USER_ID, "UID");
    ApplicationTrackerWrapperPtr first(new ApplicationTrackerWrapper({}, settings.product(), 1));
    ApplicationTrackerWrapperPtr second(new ApplicationTrackerWrapper({}, settings.product(), 1));
    ApplicationTrackerFactory::AddWrapper(first);
    ApplicationTrackerFactory::AddWrapper(second);
    EXPECT_EQ(ApplicationTrackerFactory::GetApplicationTracker(), second->GetTracker());
    {
        // An override holding null hides the wrappers: callers get no tracker until the scope
        // ends.
        ApplicationTrackerFactory::ScopedOverride none(nullptr);
        EXPECT_FALSE(ApplicationTrackerFactory::GetApplicationTracker());
        // A wrapper added under an override is remembered but not yet visible; it becomes the
        // current one below, in place of second.
        ApplicationTrackerFactory::AddWrapper(first);
        EXPECT_FALSE(ApplicationTrackerFactory::GetApplicationTracker());
    }
    EXPECT_EQ(ApplicationTrackerFactory::GetApplicationTracker(), first->GetTracker());
    // Adding null clears the current wrapper, so none of this test's wrappers stays behind for
    // later tests.
    ApplicationTrackerFactory::AddWrapper(nullptr);
    EXPECT_FALSE(ApplicationTrackerFactory::GetApplicationTracker());
}

}  // namespace
