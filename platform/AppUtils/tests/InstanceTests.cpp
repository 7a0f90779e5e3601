/*
 * Tests the instance lock, the activation request, the hand-over of file paths and the log files,
 * with real locks, sockets and folders. Each exchange has both ends in the same test:
 * SingleInstance or HandOverStandIn plays the running program, OtherInstancesHandler or
 * SendToRunningInstance the new start. A guard's signals come only when the event loop runs, which
 * is why they are awaited through QSignalSpy. Several tests share kId and rely on the guards
 * before them having freed the lock on leaving their scope.
 */
#include <AppUtils/InstanceHandOver.h>
#include <AppUtils/Logging.h>
#include <AppUtils/OtherInstancesHandler.h>
#include <AppUtils/SingleInstance.h>
#include <TestSupport/LocalPeer.h>
#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using namespace Zarvel::App;
using Zarvel::Test::LogCapture;
using Zarvel::Test::HandOverStandIn;

namespace {

// The space matters: it becomes an underscore in file names, which gives
// Doxenta_Test.instance.lock.
const QString kId = QStringLiteral("Doxenta Test");

// Turns every peer away, so that a socket of the same user can play another user's.
bool refuse(qintptr) { return false; }

TEST(SingleInstanceTest, FirstGuardHoldsTheLockAndTheWaitRuleAnswersAtOnce) {
    auto first = std::make_unique<SingleInstance>(kId);
    EXPECT_FALSE(first->isOtherInstanceRunning());

    QElapsedTimer timer;
    timer.start();
    // Asks for up to 100 s, yet returns at once: a guard that is already locked never gets to
    // tryLock, which would wait for the guard's own lock.
    EXPECT_TRUE(first->waitForOtherInstance(100000));
    EXPECT_LT(timer.elapsed(), 5000) << "a guard that holds the lock does not wait";

    SingleInstance second(kId);
    EXPECT_TRUE(second.isOtherInstanceRunning());
    // Here the 50 ms do run out, since first still holds the lock.
    EXPECT_FALSE(second.waitForOtherInstance(50));

    const QString lock = QDir(PrivateRuntimeFolder()).filePath(QStringLiteral("Doxenta_Test.instance.lock"));
    // Qt reports the rights of a file's owner a second time as those of the current user, so mode
    // 0600 reads as four flags.
    EXPECT_EQ(QFile::permissions(lock), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
        << "the lock, which names the program and its host, is the user's alone";

    // Nothing tells second that the lock is free; it gets it only by asking again.
    first.reset();
    EXPECT_TRUE(second.waitForOtherInstance(1000)) << "the lock is free once its holder is gone";
    EXPECT_FALSE(second.isOtherInstanceRunning());
    second.Release();
    // The temporary guard takes the lock and gives it back at the end of this statement, while
    // second still exists.
    EXPECT_FALSE(SingleInstance(kId).isOtherInstanceRunning()) << "a released lock is free while its guard lives";

    SingleInstance otherProduct(QStringLiteral("Other"));
    EXPECT_FALSE(otherProduct.isOtherInstanceRunning()) << "ids name separate locks";
}

TEST(SingleInstanceTest, TheProbeSeesALiveHolderWithoutTakingTheLock) {
    const QString id = QStringLiteral("Probed");
    const QString lockFile = QDir(PrivateRuntimeFolder()).filePath(QStringLiteral("Probed.instance.lock"));
    EXPECT_FALSE(SingleInstance::IsHeldByLiveProcess(id));
    EXPECT_FALSE(QFileInfo::exists(lockFile)) << "the probe takes nothing";

    {
        // The inner scope ends the holder's life before the next probe, which must then find
        // nothing.
        SingleInstance holder(id, SingleInstance::Kind::LockOnly);
        EXPECT_FALSE(holder.isOtherInstanceRunning());
        EXPECT_TRUE(SingleInstance::IsHeldByLiveProcess(id));
        EXPECT_TRUE(SingleInstance::IsHeldByLiveProcess(id)) << "probing twice leaves the holder alone";
        SingleInstance second(id);
        EXPECT_TRUE(second.isOtherInstanceRunning());
    }
    EXPECT_FALSE(SingleInstance::IsHeldByLiveProcess(id)) << "released with its guard";

    // A lock file left by a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForStarted(5000));
    // Read before waitForFinished, because processId gives 0 once the process has ended.
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    QFile stale(lockFile);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // Laid out as QLockFile writes it: pid, program name and host name, a line each. The host must
    // be this machine's, or the probe would answer no from the host alone and never look at the
    // pid.
    stale.write(QByteArray::number(deadPid) + "\nDoxenta\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    EXPECT_FALSE(SingleInstance::IsHeldByLiveProcess(id)) << "a dead holder does not count";
    // QLockFile sees that the pid is gone and clears the file itself. The stale time of 0 rules
    // out only staleness by age.
    SingleInstance taker(id);
    EXPECT_FALSE(taker.isOtherInstanceRunning()) << "and its lock can still be taken";
}

TEST(SingleInstanceTest, TheLockOnlyGuardOpensNoControlSocket) {
    SingleInstance guard(kId, SingleInstance::Kind::LockOnly);
    ASSERT_FALSE(guard.isOtherInstanceRunning());
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::ControlSocketName(kId));
    // The lock is held, but without a control server nobody listens under the name, so the
    // connection fails.
    EXPECT_FALSE(socket.waitForConnected(1000));

    OtherInstancesHandler handler(kId);
    handler.SetTimeout(500);
    handler.processInstances(OtherInstancesHandler::ActivateRunning);
    EXPECT_FALSE(handler.shouldTerminateApp()) << "nobody can ask it to come forward";

    SingleInstance waiting(kId, SingleInstance::Kind::LockOnly);
    EXPECT_TRUE(waiting.isOtherInstanceRunning());
    EXPECT_FALSE(waiting.waitForOtherInstance(50));
}

TEST(SingleInstanceTest, ActivationRequestReachesTheHolderOnly) {
    SingleInstance running(kId);
    QSignalSpy activated(&running, &SingleInstance::ActivationRequested);

    OtherInstancesHandler handler(kId);
    // Succeeds before the holder has run any code: the kernel queues the connection and the bytes
    // on the listening socket. The holder reads them once the wait below runs the event loop.
    handler.processInstances(OtherInstancesHandler::ActivateRunning);
    EXPECT_TRUE(handler.shouldTerminateApp());
    ASSERT_TRUE(activated.wait(5000));
    EXPECT_EQ(activated.count(), 1);

    OtherInstancesHandler idle(kId);
    // Without ActivateRunning the call returns before it opens a socket, though an instance is
    // there to answer.
    idle.processInstances(0);
    EXPECT_FALSE(idle.shouldTerminateApp()) << "without the flag nothing is asked";
}

TEST(SingleInstanceTest, NoRunningInstanceMeansNothingToTerminateFor) {
    LogCapture log;
    OtherInstancesHandler handler(QStringLiteral("Nobody Runs This"));
    handler.SetTimeout(500);
    handler.processInstances(OtherInstancesHandler::ActivateRunning);
    EXPECT_FALSE(handler.shouldTerminateApp());
    // Finding no instance is an ordinary start, logged as INFO, so an ERROR line here would be a
    // false alarm.
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << log.dump();
}

TEST(SingleInstanceTest, PeersOfAnotherUserAreRefusedOnBothSides) {
    SingleInstance running(kId);
    QSignalSpy activated(&running, &SingleInstance::ActivationRequested);
    LogCapture log;

    // First the sender refuses. It aborts before writing, so the holder gets a connection but no
    // command.
    OtherInstancesHandler suspicious(kId);
    suspicious.SetPeerCheck(refuse);
    suspicious.processInstances(OtherInstancesHandler::ActivateRunning);
    EXPECT_FALSE(suspicious.shouldTerminateApp());
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "another user")) << log.dump();

    // Now the holder refuses. The sender's own check is left as it was, so the command goes out,
    // but the holder aborts the socket without reading it.
    running.SetPeerCheck(refuse);
    OtherInstancesHandler handler(kId);
    handler.processInstances(OtherInstancesHandler::ActivateRunning);
    // The wait does two jobs: it runs the event loop in which the holder refuses the peer, and it
    // gives a wrong signal time to show up.
    EXPECT_FALSE(activated.wait(300));
    EXPECT_EQ(activated.count(), 0);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "refused a peer")) << log.dump();
}

TEST(InstanceHandOverTest, SenderWritesTheAbsolutePathAsUtf8AndHearsItTaken) {
    const QString pipe = PerUserSocketName(QStringLiteral("HandOver Test "));
    // The user id at the end keeps the sockets of two users apart.
    EXPECT_TRUE(pipe.endsWith(QString::number(CurrentUid())));
    // Beside the instance lock, in this profile's own runtime folder.
    EXPECT_EQ(QFileInfo(pipe).absolutePath(), QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")));
    HandOverStandIn running(pipe);
    ASSERT_TRUE(running.Listening());

    // The running instance may have another working folder, so a relative path would lead it
    // elsewhere. The letters outside ASCII show which encoding goes over the wire.
    const QString relative = QStringLiteral("../Ünïcødé/файл.pdf");
    LogCapture log;
    EXPECT_EQ(SendToRunningInstance(pipe, relative, 5000), HandOverResult::Taken);
    EXPECT_EQ(QString::fromUtf8(running.Next()), QFileInfo(relative).absoluteFilePath());
    EXPECT_TRUE(log.contains("Bytes were written. Waiting for the answer...")) << log.dump();
}

// Under a locale whose file names are not UTF-8, the wire carries the file system's bytes.
TEST(InstanceHandOverTest, SenderWritesThePathInTheFileSystemsBytes) {
    const QString pipe = PerUserSocketName(QStringLiteral("HandOver Test "));
    HandOverStandIn running(pipe);
    QTextCodec* const previous = QTextCodec::codecForLocale();
    // QFile's name conversions follow the locale codec, so changing it imitates another locale
    // without touching the environment.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // In ISO-8859-1 these are an e with an acute accent and a y with two dots. Neither byte is
    // valid UTF-8 here, so a sender that wrote UTF-8 would produce different bytes.
    const QByteArray bytes("/docs/caf\xe9 \xff.pdf");
    const HandOverResult sent = SendToRunningInstance(pipe, QFile::decodeName(bytes), 5000);
    // The codec belongs to the whole process; it goes back before the checks, so that they and
    // later tests run under the usual one.
    QTextCodec::setCodecForLocale(previous);
    EXPECT_EQ(sent, HandOverResult::Taken);
    EXPECT_EQ(running.Next(), bytes);
}

// Bytes in the kernel are not a file in the queue: without "taken" the hand-over failed.
TEST(InstanceHandOverTest, OnlyTheAnswerTakenCountsAsHandedOver) {
    const QString pipe = PerUserSocketName(QStringLiteral("HandOver Test "));
    const struct {
        HandOverStandIn::Answer answer;
        HandOverResult expected;
        const char* logged;
    } rows[] = {
        {HandOverStandIn::Answer::Refuse, HandOverResult::Refused, "the running instance refused /docs/a.pdf"},
        {HandOverStandIn::Answer::Close, HandOverResult::NotReached, "ended the connection without an answer for /docs/a.pdf"},
        {HandOverStandIn::Answer::Silent, HandOverResult::NotReached, "gave no answer within 500 ms for /docs/a.pdf"},
    };
    for (const auto& row : rows) {
        HandOverStandIn running(pipe, row.answer);
        LogCapture log;
        // The 500 ms limit is what ends the Silent row, and its log line names the same number.
        EXPECT_EQ(SendToRunningInstance(pipe, QStringLiteral("/docs/a.pdf"), 500), row.expected) << row.logged;
        // The path arrives in every row, so only the answer can account for the different results.
        EXPECT_EQ(running.Next(), QByteArray("/docs/a.pdf"));
        EXPECT_TRUE(log.contains(google::GLOG_ERROR, row.logged)) << log.dump();
    }
}

TEST(InstanceHandOverTest, NothingIsWrittenToAPeerThatFailsTheCheck) {
    const QString pipe = PerUserSocketName(QStringLiteral("HandOver Test "));
    HandOverStandIn running(pipe);
    LogCapture log;
    EXPECT_EQ(SendToRunningInstance(pipe, QStringLiteral("secret.pdf"), 5000, refuse), HandOverResult::NotReached);
    // Empty, because the check comes after connecting and before the path is written.
    EXPECT_EQ(running.Next(), QByteArray());
    EXPECT_EQ(log.count(google::GLOG_ERROR, "another user"), 1) << log.dump();
    EXPECT_FALSE(log.contains("Bytes were written"));
}

TEST(InstanceHandOverTest, NoListenerIsReportedWithTheSocketError) {
    LogCapture log;
    EXPECT_EQ(SendToRunningInstance(PerUserSocketName(QStringLiteral("Nobody Listens ")), "a.pdf", 500),
              HandOverResult::NotReached);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Can't connect to applications pipe. Error: ")) << log.dump();
}

TEST(InstanceHandOverTest, ASocketLeftByAKilledInstanceDoesNotStopListening) {
    const QString pipe = PerUserSocketName(QStringLiteral("Stale Test "));
    // What a killed listener leaves: a bound socket file without a process behind it.
    const QString path = QDir(QDir::tempPath()).filePath(pipe);
    // Made with plain socket calls, since QLocalServer removes its file when it closes. Closing
    // this descriptor leaves the file in place.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // Copies at most one byte less than the field holds; the address was zeroed, so the name stays
    // terminated.
    std::strncpy(address.sun_path, native.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    QLocalServer plain;
    // Shows that the leftover really blocks a plain listen, without which the success below would
    // prove nothing.
    ASSERT_FALSE(plain.listen(pipe)) << "the stale name is in the way";

    HandOverStandIn running(pipe);
    ASSERT_TRUE(running.Listening());
    EXPECT_EQ(SendToRunningInstance(pipe, QStringLiteral("/x.pdf"), 5000), HandOverResult::Taken);
    EXPECT_EQ(running.Next(), QByteArray("/x.pdf"));
}

TEST(InstanceHandOverTest, ALiveListenerIsNeverRemoved) {
    const QString pipe = PerUserSocketName(QStringLiteral("Live Test "));
    HandOverStandIn first(pipe);
    ASSERT_TRUE(first.Listening());
    QLocalServer second;
    // The name is taken here too, but by a listener that answers; removing its socket would cut
    // the first instance off from later starts.
    EXPECT_FALSE(ListenForInstances(second, pipe));
    // The probe counts as a connection of its own, so its empty entry is taken out before the real
    // path is looked for.
    EXPECT_EQ(first.Next(), QByteArray()) << "the second listener's probe, which sends nothing";
    EXPECT_EQ(SendToRunningInstance(pipe, QStringLiteral("/y.pdf"), 5000), HandOverResult::Taken);
    EXPECT_EQ(first.Next(), QByteArray("/y.pdf"));
}

TEST(LoggingTest, LogsGoBelowTheGenericDataFolderUnderTheId) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(QString::fromStdString(LogFolder("Doxenta")), data + QStringLiteral("/Doxenta/logs"));
    // Slashes turn into underscores and dots stay, so this id becomes the single folder name
    // a_.._b instead of a path that climbs.
    EXPECT_EQ(QString::fromStdString(LogFolder("a/../b")), data + QStringLiteral("/a_.._b/logs"));
}

TEST(LoggingTest, PruningKeepsTheNewestOwnFilesAndNothingElseGoes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir folder(dir.path());
    const QDateTime now = QDateTime::currentDateTime();
    QStringList newest;
    for (int i = 0; i < 15; ++i) {
        // Names and times disagree on purpose: the file's time decides.
        const QString name = QStringLiteral("Doxenta.202601%1-120000.%2").arg(30 - i, 2, 10, QChar('0')).arg(100 + i);
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("log");
        // Written out before the time is set: a write after that would move the modification time
        // back to now.
        file.flush();
        file.setFileTime(now.addDays(-i), QFileDevice::FileModificationTime);
        // The files with i from 0 to 9, changed between now and nine days ago, are the ones a keep
        // of 10 must leave; the other five go.
        if (i < 10) {
            newest << name;
        }
    }
    // Each name misses the pattern in its own way: no program name, another program, text after
    // the pid. At five years old they would be the first to go if they counted.
    for (const QString& other : {QStringLiteral("notes.txt"), QStringLiteral("Other.20200101-000000.1"),
                                 QStringLiteral("Doxenta.20200101-000000.1.txt")}) {
        QFile file(folder.filePath(other));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(now.addYears(-5), QFileDevice::FileModificationTime);
        newest << other;
    }
    // Like the link glog keeps to its current log. It must neither be removed nor use up one of
    // the ten places.
    ASSERT_TRUE(QFile::link(folder.filePath(newest.first()), folder.filePath("Doxenta.INFO")));
    newest << QStringLiteral("Doxenta.INFO");

    PruneLogFiles(dir.path().toStdString(), "Doxenta", 10);
    // QDir::System also lists links whose target is gone, so the link would show up even if its
    // file had been pruned.
    QStringList left = folder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    newest.sort();
    EXPECT_EQ(left, newest);
}

}  // namespace
