/*
 * Checks how a program finds out whether a sibling program runs and how it starts one. Shell
 * scripts in a temporary folder take the sibling's place, and ProgramFolder points the
 * process-wide program folder at them for the length of a test. A script reports what it saw
 * through a file that it renames into place, while the test waits on a folder watcher and then
 * reads the file. The running state is tested with the single-instance lock alone, without a
 * process.
 */
#include <AppUtils/SingleInstance.h>
#include <Customization/CustomizationManager.h>
#include <Foundation/AppLocations.h>
#include <Ipc/AppManager.h>
#include <Ipc/ApplicationProcess.h>
#include <Ipc/IpcConstants.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace Zarvel;
using namespace Zarvel::App;
using Zarvel::Test::LogCapture;
using Zarvel::Test::TempDir;

std::shared_ptr<ICustomizationManager> Defaults() {
    // No such file beside the tests: the built-in values.
    return std::make_shared<CustomizationManager>(ioPath("no-such-settings.ini"));
}

// Points the program folder at a test folder while it lives.
class ProgramFolder {
public:
    // The folder is global to the process, so the destructor sets it to an empty path. It does not
    // bring back an earlier value, so two of these must not be nested. The destructor body runs
    // before dir_ goes, so the setting does not outlive the folder.
    ProgramFolder() { Core::AppLocations::GetLocations().SetProgramFolder(ioPath(dir_.path().toStdString())); }
    ~ProgramFolder() { Core::AppLocations::GetLocations().SetProgramFolder(ioPath()); }
    TempDir& Dir() { return dir_; }

private:
    TempDir dir_;
};

TEST(AppManagerTest, TheConnectIdIsTheOrganisationAndTheApplication) {
    EXPECT_EQ(AppManager::GetCurrentConnectId(Defaults(), QStringLiteral("doxenta")), QStringLiteral("zarvel_doxenta"));
}

TEST(ApplicationProcessTest, RunningMeansALiveHolderOfTheProgramsLock) {
    const auto process = ApplicationProcessFactory::createInternalApplicationProcess(
        Defaults(), UniqueIPC::Constants::kTargetAppId, {});
    EXPECT_FALSE(process->IsRunning());
    {
        SingleInstance doxenta(QString::fromStdString(Defaults()->GetSingleInstanceId()), SingleInstance::Kind::LockOnly);
        // A lock already held elsewhere would make the next check true for the wrong reason.
        ASSERT_FALSE(doxenta.isOtherInstanceRunning());
        EXPECT_TRUE(process->IsRunning());
    }
    // The lock went with the scope above, so this shows that the answer follows the holder and is
    // not remembered.
    EXPECT_FALSE(process->IsRunning());
}

TEST(ApplicationProcessTest, StartLaunchesTheProgramBesideUsWithItsArguments) {
    ProgramFolder folder;
    const QString done = folder.Dir().filePath(QStringLiteral("arguments"));
    // Writes its arguments one a line, then renames the file into place in one step.
    const QString script = folder.Dir().writeFile(
        QStringLiteral("Doxenta"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(done).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QFileSystemWatcher watcher({folder.Dir().path()});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    const auto process = ApplicationProcessFactory::createInternalApplicationProcess(
        Defaults(), UniqueIPC::Constants::kTargetAppId,
        {UniqueIPC::Constants::kMagicLinkStartArgument, "with blank"});
    ASSERT_TRUE(process->Start());
    // The watcher also reports the .part file, so each round looks for the final name itself.
    // Testing it before the first wait covers a script that is done already, and the deadline
    // bounds all rounds together to 10 seconds.
    for (QDeadlineTimer deadline(10000); !QFile::exists(done) && !deadline.hasExpired();) {
        changed.wait(static_cast<int>(deadline.remainingTime()));
    }
    QFile arguments(done);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // One line for each argument: "with blank" on a single line shows that it was passed whole and
    // not split at the blank.
    EXPECT_EQ(arguments.readAll(), QByteArray("--ipc-started-for-action=Linkora:magiclink\nwith blank\n"));
}

// The started program is on its own: a session of its own, /dev/null for its streams, and
// reaped when it ends (no zombie stays behind while the caller runs on).
TEST(ApplicationProcessTest, AStartedProgramIsDetachedAndReaped) {
    ProgramFolder folder;
    const QString done = folder.Dir().filePath(QStringLiteral("seen"));
    // $$ stays the pid of the script even inside $(...), so readlink looks at the script's streams
    // and not at its own, whose output is a pipe. Field 6 of /proc/<pid>/stat is the session id;
    // cutting at blanks works because the program name holds none.
    const QString script = folder.Dir().writeFile(
        QStringLiteral("Doxenta"),
        QStringLiteral("#!/bin/sh\nstreams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                       "session=$(cut -d' ' -f6 /proc/$$/stat)\n"
                       "printf '%s\\n' $$ \"$session\" \"$streams\" > '%1.part' && mv '%1.part' '%1'\n")
            .arg(done)
            .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QFileSystemWatcher watcher({folder.Dir().path()});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    ASSERT_TRUE(ApplicationProcessFactory::createInternalApplicationProcess(Defaults(), UniqueIPC::Constants::kTargetAppId,
                                                                            {})
                    ->Start());
    for (QDeadlineTimer deadline(10000); !QFile::exists(done) && !deadline.hasExpired();) {
        changed.wait(static_cast<int>(deadline.remainingTime()));
    }
    QFile seen(done);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    // Pid, session and three stream targets make five lines; without trimmed() the last newline
    // would give a sixth, empty one.
    const QList<QByteArray> lines = seen.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5) << seen.fileName().toStdString();
    // The id of a session is the pid of the process that leads it.
    EXPECT_EQ(lines[1], lines[0]) << "leads a session of its own";
    EXPECT_EQ(lines.mid(2), (QList<QByteArray>{"/dev/null", "/dev/null", "/dev/null"}));
    const QString entry = QStringLiteral("/proc/") + QString::fromLatin1(lines[0]);
    // The /proc entry of an ended process stays until it has been waited for, so its disappearance
    // shows the reaping.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(entry); }, 10000)) << "left as a zombie";
}

TEST(ApplicationProcessTest, AMissingProgramOrAnUnknownIdStartsNothing) {
    ProgramFolder folder;
    {
        LogCapture log;
        const auto missing = ApplicationProcessFactory::createInternalApplicationProcess(
            Defaults(), UniqueIPC::Constants::kTargetAppId, {});
        EXPECT_FALSE(missing->Start());
        EXPECT_EQ(log.count(google::GLOG_ERROR), 1) << log.dump();
    }
    // This time a file of a fitting name is there, so a missing program cannot be the reason for
    // the refusal; the id has to be.
    folder.Dir().writeFile(QStringLiteral("Foliandra"), "#!/bin/sh\n");
    LogCapture log;
    const auto unknown =
        ApplicationProcessFactory::createInternalApplicationProcess(Defaults(), "foliandra", {"x"});
    EXPECT_FALSE(unknown->IsRunning());
    EXPECT_FALSE(unknown->Start());
    EXPECT_EQ(log.count(google::GLOG_ERROR, "unknown application foliandra"), 1) << log.dump();
}

}  // namespace
