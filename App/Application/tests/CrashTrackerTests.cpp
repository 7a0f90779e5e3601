/*
 * Checks how a tracker keeps one record per running process in an ini file, keyed by process id
 * with the session id as the value, and reports records whose process has ended as crashed
 * sessions. The constructor reads the ended runs at once, but its own record is written later, so
 * tests call WaitUntilRecorded() before they look for it in the file. Destroying the tracker
 * removes its record. Real child processes play the ended program, the foreign program and a
 * second running instance.
 */
#include <Application/CrashTracker.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace Zarvel::App;
using Zarvel::Test::LogCapture;

const QString kOwnKey = QString::number(QCoreApplication::applicationPid());

// Sorted because QStringList compares element by element, so callers need a fixed order.
QStringList RecordedKeys() {
    QSettings file(CrashTracker::SessionFilePath(), QSettings::IniFormat);
    QStringList keys = file.allKeys();
    keys.sort();
    return keys;
}

// Plants a record as if another process had left it. The QSettings destructor writes pending
// changes, so the record is on disk when this returns.
void WriteRecord(qint64 processId, const QString& session) {
    QSettings file(CrashTracker::SessionFilePath(), QSettings::IniFormat);
    file.setValue(QString::number(processId), session);
}

// The tests use the same file path, so it is removed on both sides of each test to keep a leftover
// record from being read as a crash.
class CrashTrackerTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(CrashTracker::SessionFilePath()); }
    void TearDown() override { QFile::remove(CrashTracker::SessionFilePath()); }
};

TEST_F(CrashTrackerTest, FirstRunRecordsOnlyItsOwnSession) {
    EXPECT_FALSE(QFileInfo::exists(CrashTracker::SessionFilePath()));
    EXPECT_TRUE(CrashTracker::SessionFilePath().endsWith(
        "/Zarvel/doxenta 22.1.0/" + QFileInfo(QCoreApplication::applicationFilePath()).baseName() + ".ini"));
    {
        CrashTracker tracker(QCoreApplication::instance());
        EXPECT_FALSE(tracker.HasUnreportedCrash());
        EXPECT_TRUE(tracker.BadSessionsList().empty());
        tracker.WaitUntilRecorded();
        EXPECT_EQ(RecordedKeys(), QStringList{kOwnKey});
        QSettings file(CrashTracker::SessionFilePath(), QSettings::IniFormat);
        EXPECT_EQ(file.value(kOwnKey).toString().toStdString(), tracker.SessionId());
        // Six digits, six digits, then a six-digit number that does not start with zero:
        // 200101-000000-123456 would match, 200101-000000-012345 would not.
        EXPECT_TRUE(QRegularExpression(R"(^\d{6}-\d{6}-[1-9]\d{5}$)")
                        .match(QString::fromStdString(tracker.SessionId()))
                        .hasMatch())
            << tracker.SessionId();
    }
    EXPECT_TRUE(RecordedKeys().isEmpty()) << "the destructor closes the session";
}

// Writing the shared file waits for the disk and for its lock, which another instance may hold:
// the tracker is made, and knows the ended runs, without waiting; its record follows.
TEST_F(CrashTrackerTest, TheStartDoesNotWaitForTheSharedFile) {
    WriteRecord(99999998, "200101-000000-999998");
    // QSettings guards an ini file with a lock file of this name, so holding it blocks the
    // tracker's write but not its construction.
    QLockFile held(CrashTracker::SessionFilePath() + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    // Built on another thread so that a constructor stuck on the lock shows up as a timeout below
    // and does not hang the test.
    auto made = std::async(std::launch::async, [] { return std::make_unique<CrashTracker>(QCoreApplication::instance()); });
    const bool madeAtOnce = made.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    QFile file(CrashTracker::SessionFilePath());
    // Compared while the lock is still held: the planted record must be there byte for byte.
    // QSettings puts keys without a group under [General].
    const bool fileUntouched = file.open(QIODevice::ReadOnly) && file.readAll() == "[General]\n99999998=200101-000000-999998\n";
    // Released before get() and before any assertion that can leave the test, since a constructor
    // waiting for the lock could otherwise never finish.
    held.unlock();
    const std::unique_ptr<CrashTracker> tracker = made.get();
    ASSERT_TRUE(madeAtOnce) << "the tracker waited for the file's lock";
    EXPECT_TRUE(fileUntouched);
    EXPECT_EQ(tracker->BadSessionsList(), std::deque<std::string>{"200101-000000-999998"});
    tracker->WaitUntilRecorded();
    // Writing the own record also drops the ended one that was reported.
    EXPECT_EQ(RecordedKeys(), QStringList{kOwnKey});
}

TEST_F(CrashTrackerTest, SessionIdsDifferBetweenTrackers) {
    std::string previous;
    for (int i = 0; i < 3; ++i) {
        CrashTracker tracker(QCoreApplication::instance());
        EXPECT_NE(tracker.SessionId(), previous);
        previous = tracker.SessionId();
    }
}

TEST_F(CrashTrackerTest, RecordOfAnEndedProcessIsReportedOnce) {
    QProcess ended;
    ended.start("true", QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    // Read while the process is known to QProcess, because processId() returns 0 once it has
    // finished.
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    WriteRecord(endedPid, "200101-000000-123456");
    WriteRecord(0, "200101-000000-654321");  // not even a process id

    {
        CrashTracker tracker(QCoreApplication::instance());
        EXPECT_TRUE(tracker.HasUnreportedCrash());
        auto bad = tracker.BadSessionsList();
        // The test does not depend on the order in which ended sessions are listed.
        std::sort(bad.begin(), bad.end());
        EXPECT_EQ(bad, (std::deque<std::string>{"200101-000000-123456", "200101-000000-654321"}));
        tracker.WaitUntilRecorded();
        EXPECT_EQ(RecordedKeys(), QStringList{kOwnKey});
    }
    // The first tracker erased the two reported records and, on destruction, its own, so this one
    // finds nothing to report.
    CrashTracker next(QCoreApplication::instance());
    EXPECT_FALSE(next.HasUnreportedCrash());
}

TEST_F(CrashTrackerTest, LiveProcessOfAnotherProgramCountsAsEnded) {
    QProcess other;
    // The process id is alive but belongs to a different program, so the record must count as a
    // crash. A check for a live id alone would miss it.
    other.start("sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted());
    WriteRecord(other.processId(), "200101-000000-111111");
    CrashTracker tracker(QCoreApplication::instance());
    EXPECT_EQ(tracker.BadSessionsList(), std::deque<std::string>{"200101-000000-111111"});
    other.kill();
    other.waitForFinished();
}

// Run again as a helper process: holds a session until stdin closes.
TEST(CrashTrackerHelper, HoldsASession) {
    if (qEnvironmentVariableIsEmpty("FOLVANE_CRASH_HELPER")) {
        GTEST_SKIP() << "runs only as a helper process";
    }
    CrashTracker tracker(QCoreApplication::instance());
    tracker.WaitUntilRecorded();
    std::printf("ready %s\n", tracker.SessionId().c_str());
    // stdout is a pipe here and is buffered, so without the flush the parent could wait for
    // "ready" in vain.
    std::fflush(stdout);
    std::string line;
    // Blocks until the parent closes the write channel. The tracker is then destroyed normally and
    // removes its record.
    while (std::getline(std::cin, line)) {
    }
}

TEST_F(CrashTrackerTest, RunningInstancesKeepTheirRecords) {
    QProcess helper;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FOLVANE_CRASH_HELPER", "1");
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CrashTrackerHelper.*"});
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    // Output may arrive in pieces, so it is collected until the marker appears, for about 30
    // seconds at most.
    while (!output.contains("ready ") && timer.elapsed() < 30000) {
        helper.waitForReadyRead(1000);
        output += helper.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("ready ")) << output.toStdString();
    const QString helperKey = QString::number(helper.processId());

    {
        CrashTracker tracker(QCoreApplication::instance());
        EXPECT_FALSE(tracker.HasUnreportedCrash());
        tracker.WaitUntilRecorded();
        QStringList both{kOwnKey, helperKey};
        // Sorted as text, like RecordedKeys(): "1000" comes before "999".
        both.sort();
        EXPECT_EQ(RecordedKeys(), both);

        // End of input lets the helper leave its loop and exit by itself. Killing it would leave
        // its record behind.
        helper.closeWriteChannel();
        ASSERT_TRUE(helper.waitForFinished(30000));
        EXPECT_EQ(helper.exitCode(), 0);
        EXPECT_EQ(RecordedKeys(), QStringList{kOwnKey}) << "the helper removed its own record only";
    }
    EXPECT_TRUE(RecordedKeys().isEmpty());
}

TEST_F(CrashTrackerTest, InterruptSessionTakesOverARecord) {
    CrashTracker tracker(QCoreApplication::instance());
    WriteRecord(4242, "200101-000000-424242");
    tracker.InterruptSession(4242);
    // The own process id is accepted too: its session moves to the interrupted list behind the
    // first one, and the file ends up empty.
    tracker.InterruptSession(QCoreApplication::applicationPid());
    EXPECT_EQ(tracker.InterruptedSessions(), (std::deque<std::string>{"200101-000000-424242", tracker.SessionId()}));
    EXPECT_TRUE(RecordedKeys().isEmpty());

    LogCapture log;
    // No record exists for this id, so one warning is logged and the list keeps its two entries.
    tracker.InterruptSession(4243);
    EXPECT_EQ(log.count(google::GLOG_WARNING), 1);
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "The interrupted process does not have an open session"));
    EXPECT_EQ(tracker.InterruptedSessions().size(), 2u);
}

TEST_F(CrashTrackerTest, StopSessionAndClearHistory) {
    WriteRecord(99999999, "200101-000000-999999");
    CrashTracker tracker(QCoreApplication::instance());
    ASSERT_TRUE(tracker.HasUnreportedCrash());
    // Forgets the reported sessions but does not close the running one, whose record is still
    // expected below.
    tracker.ClearHistory();
    EXPECT_FALSE(tracker.HasUnreportedCrash());
    EXPECT_TRUE(tracker.BadSessionsList().empty());
    tracker.WaitUntilRecorded();
    EXPECT_EQ(RecordedKeys(), QStringList{kOwnKey}) << "live records stay";

    tracker.StopSession();
    EXPECT_TRUE(RecordedKeys().isEmpty());
}

}  // namespace
