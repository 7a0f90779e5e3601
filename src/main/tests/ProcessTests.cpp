#include "Constants.h"
#include "ProgramHarness.h"

#include <AppUtils/InstanceHandOver.h>
#include <AppUtils/Logging.h>
#include <Foundation/NamedMutex.h>
#include <Foundation/WorkFolder.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/TabWidget.h>
#include <TestSupport/HostileFolders.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/Sandbox.h>

#include <BuildInfo.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QQuickWidget>
#include <QWindow>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::DoxentaProgram;
using Zarvel::PDF::Testing::ProgramTest;

namespace {

QString LogFolder() { return QString::fromStdString(App::LogFolder("Doxenta")); }

// The messages of the program's log files, without glog's header and prefixes, in order.
QStringList LogMessages() {
    QStringList messages;
    for (const QFileInfo& file : QDir(LogFolder()).entryInfoList(QDir::Files)) {
        QFile log(file.absoluteFilePath());
        if (!log.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : log.readAll().split('\n')) {
            // "I20261215 08:30:00.000000  1234 File.cpp:12] message"
            const int end = line.indexOf("] ");
            if (line.size() > 1 && QByteArray("IWEF").contains(line[0]) && end > 0) {
                messages << QString::fromUtf8(line.mid(end + 2));
            }
        }
    }
    return messages;
}

// The program's own log files: glog's files, without its links.
QStringList LogFiles() { return QDir(LogFolder()).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name); }

// Runs the built program until it listens for hand-overs and has started its log file, then
// ends it. It listens from the moment it holds the lock, before its log file is made.
void RunOnce(const QStringList& arguments = {}, const QProcessEnvironment& environment =
                                                     QProcessEnvironment::systemEnvironment()) {
    QProcess doxenta;
    doxenta.setProcessEnvironment(environment);
    doxenta.start(DoxentaProgram(), arguments);
    ASSERT_TRUE(doxenta.waitForStarted());
    ASSERT_TRUE(ProgramTest::RunUntil([] {
        QLocalSocket probe;
        probe.connectToServer(App::PerUserSocketName(Constants::kInstancesPipe));
        return probe.waitForConnected(100) && !LogMessages().isEmpty();
    }, 60000)) << doxenta.readAllStandardError().toStdString();
    doxenta.terminate();
    ASSERT_TRUE(doxenta.waitForFinished(30000));
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every log file's whole text, in name order (one file per run).
QString LogText() {
    QString text;
    for (const QFileInfo& file : QDir(LogFolder()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        QFile log(file.absoluteFilePath());
        if (log.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(log.readAll());
        }
    }
    return text;
}

QString CrashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + Constants::kCrashFolder;
}

bool Listening() {
    QLocalSocket probe;
    probe.connectToServer(App::PerUserSocketName(Constants::kInstancesPipe));
    return probe.waitForConnected(100);
}

// Starts the built program with an argument list; the caller reaps it with waitpid.
pid_t SpawnDoxenta(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> all = {DoxentaProgram().toStdString()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
}

// A hand-over from another thread, as another start makes it, while this one's event loop runs
// and answers it.
App::HandOverResult HandOverWhileRunning(const QString& pipe, const QString& file) {
    auto handOver = std::async(std::launch::async, [&] { return App::SendToRunningInstance(pipe, file, 5000); });
    EXPECT_TRUE(ProgramTest::RunUntil(
        [&] { return handOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return handOver.get();
}

class ProcessTest : public ProgramTest {};

TEST_F(ProcessTest, ACrashIsReportedOnceAtTheNextStartWithATextCopy) {
    const QString earlier = "An earlier run crashed: process ";
    auto runUntilListening = [](pid_t pid) {
        EXPECT_TRUE(RunUntil(Listening, 60000));
        return pid;
    };
    const pid_t crashed = runUntilListening(SpawnDoxenta());
    // A second start with one argument ends through main's return: it leaves no crash file.
    const int second = WaitFor(SpawnDoxenta({"/nonexistent.pdf"}));
    EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == Constants::kHandedOverExit);
    EXPECT_EQ(QDir(CrashFolder()).entryList({"*.raw"}, QDir::Files).size(), 1) << "the running one's only";

    ASSERT_EQ(::kill(crashed, SIGSEGV), 0);
    const int status = WaitFor(crashed);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(LogText().contains(earlier));

    // The next start reports the crash once its log has started, which comes after it listens.
    const QString reported = earlier + QString::number(crashed) + " at ";
    const pid_t next = SpawnDoxenta();
    EXPECT_TRUE(RunUntil([&] { return Listening() && LogText().contains(reported); }, 60000));
    ::kill(next, SIGTERM);
    WaitFor(next);
    const QString log = LogText();
    const int info = log.indexOf(reported);
    ASSERT_GE(info, 0) << log.toStdString();
    const int error = log.indexOf("CrashReport:0] Unhandled exception : SE ACCESS_VIOLATION at address 0x", info);
    ASSERT_GT(error, info) << log.toStdString();
    const QString message = log.mid(error);
    EXPECT_TRUE(message.contains(QString(" Signal: SIGSEGV (sent by process %1). Stack: \n#0 0x").arg(::getpid())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QRegularExpression(" StackDebugInfo:\n[^\n]*main\\.cpp: main\n\\. Flushing log")))
        << message.toStdString();
    EXPECT_EQ(log.count(earlier), 1);
    EXPECT_EQ(QDir(CrashFolder()).entryList({"crash-*.txt"}, QDir::Files).size(), 1);

    const pid_t third = runUntilListening(SpawnDoxenta());
    ::kill(third, SIGTERM);
    const int terminated = WaitFor(third);
    EXPECT_EQ(LogText().count(earlier), 1) << "reported once";
    // SIGTERM (logout, shutdown) ends the program through its normal quit: no crash file.
    EXPECT_TRUE(WIFEXITED(terminated) && WEXITSTATUS(terminated) == 0) << "status " << terminated;
    EXPECT_TRUE(QDir(CrashFolder()).entryList({"*.raw"}, QDir::Files).isEmpty());
}

// A file manager opening two files at once: the second start comes while the first is still
// starting, and both files open, the start-up file first.
TEST_F(ProcessTest, AFileHandedOverDuringTheStartOpensAfterTheStartupFile) {
    const QString first = WritePdf("two at once/first.pdf");
    const QString second = WritePdf("two at once/Übung mit Leerzeichen ä ö.pdf");
    const pid_t running = SpawnDoxenta({first.toStdString()});
    // The second start comes while the first one starts, once it is the instance (it listens from
    // the moment it holds the lock), as a file manager's second file does. A fixed pause let a
    // first start slowed by load find the second one already the instance.
    ASSERT_TRUE(RunUntil(Listening, 60000));
    const int handedOver = WaitFor(SpawnDoxenta({second.toStdString()}));
    EXPECT_TRUE(WIFEXITED(handedOver) && WEXITSTATUS(handedOver) == Constants::kHandedOverExit)
        << "status " << handedOver;
    const QString taken = "Try to open file: " + second;
    EXPECT_TRUE(RunUntil([&] { return LogText().contains(taken); }, 60000)) << LogText().toStdString();
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t pid = signal == SIGTERM ? running : SpawnDoxenta();
        ASSERT_TRUE(RunUntil(Listening, 60000));
        ::kill(pid, signal);
        const int status = WaitFor(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_TRUE(QDir(CrashFolder()).entryList({"*.raw"}, QDir::Files).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(App::PerUserSocketName(Constants::kInstancesPipe))) << "the pipe went";
        EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"PDFConverter*"}, QDir::Dirs).isEmpty());
        const QDir work(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("folvane-work"));
        EXPECT_TRUE(work.entryList({QString::number(pid) + "-*"}, QDir::Dirs).isEmpty())
            << "the run's working folder went with the teardown";
    }
}

// What other starts hand over before the event loop runs waits in the listener and opens after
// the start-up file, in the order it came.
TEST_F(ProcessTest, HandOversDuringTheStartOpenAfterTheStartupFileInTheirOrder) {
    const QString first = WritePdf("order/first.pdf");
    const QString second = WritePdf("order/second.pdf");
    const QString third = WritePdf("order/third.pdf");
    ASSERT_TRUE(Start({first}));
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    // Other processes in effect: they need no event loop of this one.
    auto handOvers = std::async(std::launch::async, [&] {
        return App::SendToRunningInstance(P().pipeName, second, 5000) == App::HandOverResult::Taken &&
               App::SendToRunningInstance(P().pipeName, third, 5000) == App::HandOverResult::Taken;
    });
    // Each is answered once this start's event loop takes it.
    ASSERT_TRUE(RunUntil([&] { return handOvers.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_TRUE(handOvers.get());
    ASSERT_TRUE(RunUntil([&] { return opened.count() == 3; }));
    EXPECT_EQ(opened.at(0).at(0).toString(), first);
    EXPECT_EQ(opened.at(1).at(0).toString(), second);
    EXPECT_EQ(opened.at(2).at(0).toString(), third);
}

// "--help" and unknown options are answered before anything is made; "--" lets a file whose
// name begins with "-" through.
TEST_F(ProcessTest, HelpAndUnknownOptionsChangeNothingAndDashNamesStillOpen) {
    const struct {
        QStringList arguments;
        int exitCode;
    } rows[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"--bogus"}, 2}, {{"--bogus", WritePdf("a.pdf")}, 2}};
    const QStringList logsBefore = LogFiles();
    const bool crashFolderBefore = QFileInfo::exists(CrashFolder());
    for (const auto& row : rows) {
        QProcess doxenta;
        doxenta.start(DoxentaProgram(), row.arguments);
        ASSERT_TRUE(doxenta.waitForFinished(30000));
        EXPECT_EQ(doxenta.exitCode(), row.exitCode) << row.arguments.join(' ').toStdString();
        const QByteArray usage = row.exitCode == 0 ? doxenta.readAllStandardOutput() : doxenta.readAllStandardError();
        EXPECT_TRUE(usage.contains("Usage: Doxenta [FILE...]\n")) << usage.toStdString();
    }
    EXPECT_EQ(LogFiles(), logsBefore) << "no log file";
    EXPECT_EQ(QFileInfo::exists(CrashFolder()), crashFolderBefore) << "not even the crash folder";

    ASSERT_TRUE(Start());
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    const QString dashed = WritePdf("-dashed.pdf");
    const QString folder = QFileInfo(dashed).absolutePath();
    const QStringList starts[] = {{"--", "-dashed.pdf"}, {"./-dashed.pdf"}, {"--help"}};
    for (const QStringList& arguments : starts) {
        QProcess second;
        second.setWorkingDirectory(folder);
        second.start(DoxentaProgram(), arguments);
        ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(second.exitCode(), 0) << arguments.join(' ').toStdString();
    }
    ASSERT_TRUE(RunUntil([&] { return opened.count() == 2; }));
    QTest::qWait(100);
    ASSERT_EQ(opened.count(), 2) << "the help start hands nothing over";
    EXPECT_EQ(opened.at(0).at(0).toString(), dashed);
    EXPECT_EQ(opened.at(1).at(0).toString(), dashed);
}

// An X display that is not set or not there is a failed start, said on stderr, not a crash.
TEST_F(ProcessTest, AStartWithoutItsDisplaySaysSoAndLeavesNoCrashReport) {
    const struct {
        const char* display;  // null: DISPLAY unset
        QStringList arguments;
        const char* message;
    } rows[] = {
        {nullptr, {"--test-help"}, "Doxenta: cannot open a display: DISPLAY is not set\n"},
        {nullptr, {}, "Doxenta: cannot open a display: DISPLAY is not set\n"},
        {":4711", {}, "Doxenta: cannot open the display \":4711\"\n"},
    };
    const QStringList crashesBefore = QDir(CrashFolder()).entryList(QDir::Files);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.display ? row.display : "unset");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        if (row.display)
            environment.insert("DISPLAY", row.display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess doxenta;
        doxenta.setProcessEnvironment(environment);
        doxenta.start(DoxentaProgram(), row.arguments);
        ASSERT_TRUE(doxenta.waitForFinished(30000));
        EXPECT_EQ(doxenta.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(doxenta.exitCode(), 1);
        EXPECT_EQ(doxenta.readAllStandardError().toStdString(), row.message);
    }
    EXPECT_EQ(QDir(CrashFolder()).entryList(QDir::Files), crashesBefore) << "no crash report";
}

TEST_F(ProcessTest, WhileAnInstallerRunsTheProgramEndsAtOnceWithoutALog) {
    Zarvel::Core::NamedMutex installer(App::BuildInfo::InstallerMutexName);
    ASSERT_TRUE(installer.TryLock());
    QProcess doxenta;
    doxenta.start(DoxentaProgram(), QStringList());
    ASSERT_TRUE(doxenta.waitForFinished(30000));
    EXPECT_EQ(doxenta.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(doxenta.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(LogFolder())) << "no log line was written";
}

TEST_F(ProcessTest, TheFirstLogMessageIsStartingUp) {
    RunOnce();
    const QStringList messages = LogMessages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), "Starting up...") << messages.join('\n').toStdString();
}

// Qt Quick needs OpenGL unless it draws in software: on a platform without OpenGL the program
// still starts and paints its first page.
TEST_F(ProcessTest, APlatformWithoutOpenGLStillPaintsTheFirstPage) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QUICK_BACKEND");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess doxenta;
    doxenta.setProcessEnvironment(environment);
    doxenta.start(DoxentaProgram(), {WritePdf("first.pdf")});
    ASSERT_TRUE(doxenta.waitForStarted());
    EXPECT_TRUE(ProgramTest::RunUntil([&] {
        return LogText().contains("first page painted") || doxenta.state() == QProcess::NotRunning;
    }, 60000));
    EXPECT_EQ(doxenta.state(), QProcess::Running) << doxenta.readAllStandardError().toStdString();
    EXPECT_TRUE(LogText().contains("The platform offscreen makes no OpenGL"));
    doxenta.terminate();
    ASSERT_TRUE(doxenta.waitForFinished(30000));
}

TEST_F(ProcessTest, ASecondStartHandsItsRelativeNonAsciiPathOverAndEndsWithZero) {
    const QString path = WritePdf("Übergabe/zweites Dokument é.pdf");
    ASSERT_TRUE(Start());
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    const QDir workingFolder(QFileInfo(path).absolutePath() + "/../elsewhere");
    ASSERT_TRUE(QDir().mkpath(workingFolder.absolutePath()));

    QProcess second;
    second.setWorkingDirectory(workingFolder.absolutePath());
    second.start(DoxentaProgram(), {"../Übergabe/zweites Dokument é.pdf"});
    ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(RunUntil([&] { return opened.count() > 0; }));
    QTest::qWait(100);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().at(0).toString(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(opened.first().at(1).toString(), "CONTEXT");
}

TEST_F(ProcessTest, AStartWithoutAFileHandsNothingOverAndRaisesTheRunningWindow) {
    ASSERT_TRUE(Start());
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    QSignalSpy raised(P().app.get(), &DoxentaApplication::ActivateMainWindow);
    Window()->showMinimized();

    QProcess second;
    second.start(DoxentaProgram(), QStringList());
    ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(RunUntil([&] { return raised.count() > 0; }));
    EXPECT_FALSE(Window()->isMinimized()) << "the running window came to the front";
    QTest::qWait(100);
    EXPECT_EQ(opened.count(), 0);
}

// `Doxenta a.pdf b.pdf` opens both, in order, whether it is the first start or hands them over.
TEST_F(ProcessTest, EveryFileNamedOpensInItsOrderWithAndWithoutARunningInstance) {
    const QStringList first = {WritePdf("several/a.pdf"), WritePdf("several/b.pdf")};
    const QStringList second = {WritePdf("several/c.pdf"), WritePdf("several/d d.pdf")};
    const auto inOrder = [](const QString& log, const QString& prefix, const QStringList& files) {
        int at = -1;
        for (const QString& file : files) {
            const int next = log.indexOf(prefix + file, at + 1);
            if (next < 0) {
                return false;
            }
            at = next;
        }
        return true;
    };
    const pid_t running = SpawnDoxenta({first.at(0).toStdString(), first.at(1).toStdString()});
    EXPECT_TRUE(RunUntil([&] { return inOrder(LogText(), "Opening file path: ", first); }, 60000))
        << LogText().toStdString();

    // Spawned as the running one is: QProcess does not see the end of a child beside it.
    const int handedOver = WaitFor(SpawnDoxenta({second.at(0).toStdString(), second.at(1).toStdString()}));
    EXPECT_TRUE(WIFEXITED(handedOver) && WEXITSTATUS(handedOver) == Constants::kHandedOverExit)
        << "status " << handedOver;
    EXPECT_TRUE(RunUntil([&] { return inOrder(LogText(), "Opening file path: ", first + second); }, 60000))
        << LogText().toStdString();
    EXPECT_TRUE(inOrder(LogText(), "Try to open file: ", second));
    EXPECT_EQ(LogText().count("Opening file path: "), 4) << "each once";
    ::kill(running, SIGTERM);
    WaitFor(running);
}

TEST_F(ProcessTest, ASocketLeftByAKilledInstanceDoesNotStopTheNextFromListening) {
    const QString pipe = App::PerUserSocketName(Constants::kInstancesPipe);
    const QString socketFile = QDir(QDir::tempPath()).filePath(pipe);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketFile).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    ASSERT_TRUE(Start());
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    EXPECT_EQ(HandOverWhileRunning(pipe, "/tmp/x.pdf"), App::HandOverResult::Taken);
    EXPECT_TRUE(RunUntil([&] { return opened.count() == 1; }));
}

TEST_F(ProcessTest, ASecondStartThatHandsOverWritesNoLogFile) {
    const QString path = WritePdf("handed over.pdf");
    ASSERT_TRUE(Start());
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    QProcess second;
    second.start(DoxentaProgram(), {path});
    ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(RunUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(LogFiles(), QStringList()) << "this test's program logs to stderr only";
}

TEST_F(ProcessTest, AStartKeepsTheNewestTenLogFilesAndOnlyRemovesItsOwn) {
    ASSERT_TRUE(QDir().mkpath(LogFolder()));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList kept;
    for (int day = 1; day <= 12; ++day) {
        const QString name = QStringLiteral("Doxenta.202601%1-080000.%2").arg(day, 2, 10, QChar('0')).arg(day);
        QFile file(QDir(LogFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(now.addDays(day - 13), QFileDevice::FileModificationTime);
        if (day > 3) {
            kept << name;  // nine old ones and this run's make ten
        }
    }
    QFile foreign(QDir(LogFolder()).filePath("my notes.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    kept << "my notes.txt";

    RunOnce();
    QStringList files = LogFiles();
    ASSERT_EQ(files.size(), 11) << files.join(' ').toStdString();
    for (const QString& name : kept) {
        EXPECT_TRUE(files.removeOne(name)) << name.toStdString();
    }
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("Doxenta.")) << "this run's own file";
}

// Started under umask 022 with a document, the program leaves settings, the recent list's
// previews and its log readable by the user alone.
TEST_F(ProcessTest, TheProgramsFilesAreTheUsersAlone) {
    const QString document = WritePdf("private.pdf");
    const mode_t mask = umask(022);
    QProcess doxenta;
    doxenta.start(DoxentaProgram(), {document});
    const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    const auto previews = [&data] {
        QStringList found;
        QDirIterator it(data, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        return found;
    };
    const bool previewed = RunUntil([&] { return !previews().isEmpty(); }, 60000);
    umask(mask);
    doxenta.terminate();
    ASSERT_TRUE(doxenta.waitForFinished(30000));
    ASSERT_TRUE(previewed) << doxenta.readAllStandardError().toStdString();

    QStringList files = previews();
    QDirIterator settings(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")), {"*.ini"}, QDir::Files,
                          QDirIterator::Subdirectories);
    int iniFiles = 0;
    while (settings.hasNext()) {
        files << settings.next();
        ++iniFiles;
    }
    EXPECT_GT(iniFiles, 0);
    const QStringList logs = LogFiles();
    ASSERT_EQ(logs.size(), 1);
    files << QDir(LogFolder()).filePath(logs.first());
    for (const QString& file : files) {
        EXPECT_EQ(ModeOf(file), 0600u) << file.toStdString();
        EXPECT_EQ(ModeOf(QFileInfo(file).absolutePath()), 0700u) << file.toStdString();
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QDirIterator caches(cache, {"qmlcache"}, QDir::Dirs, QDirIterator::Subdirectories);
    while (caches.hasNext()) {
        const QString folder = QFileInfo(caches.next()).absolutePath();
        EXPECT_EQ(ModeOf(folder), 0700u) << folder.toStdString();
    }
}

// Two profiles of one user, each with its own runtime folder, run an instance each: neither
// takes the other's hand-overs.
TEST_F(ProcessTest, TwoProfilesOfOneUserKeepTheirOwnInstances) {
    ASSERT_TRUE(Start());
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    const QString other = QString::fromStdString(Zarvel::Test::Sandbox::Root()) + "/other profile";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = other + "/" + variable;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        environment.insert(variable, folder);
    }
    const QString otherPipe = other + "/XDG_RUNTIME_DIR/" + QFileInfo(P().pipeName).fileName();

    QProcess otherInstance;
    otherInstance.setProcessEnvironment(environment);
    otherInstance.start(DoxentaProgram(), QStringList());
    ASSERT_TRUE(RunUntil([&] {
        QLocalSocket probe;
        probe.connectToServer(otherPipe);
        return probe.waitForConnected(100);
    }, 60000)) << otherInstance.readAllStandardError().toStdString();

    // A start in the other profile hands over to the other profile's instance only.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(DoxentaProgram(), {WritePdf("for the other profile.pdf")});
    ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0);

    // This profile still listens on its own socket, and gets its own hand-overs.
    EXPECT_EQ(HandOverWhileRunning(P().pipeName, "/mine.pdf"), App::HandOverResult::Taken);
    ASSERT_TRUE(RunUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(opened.first().at(0).toString(), "/mine.pdf");

    otherInstance.terminate();
    ASSERT_TRUE(otherInstance.waitForFinished(30000));
}

// Fifty starts at once, each with its own file, while the running instance opens them. They are
// started from a thread of their own, as other programs start them: a fork from the event loop's
// thread copies this whole process each time, which would hold the instance that answers.
TEST_F(ProcessTest, FiftyStartsAtOnceOpenFiftyTabs) {
    ASSERT_TRUE(Start());
    QStringList paths;
    for (int i = 0; i < 50; ++i) {
        paths << WritePdf(QStringLiteral("burst/file %1.pdf").arg(i), 1);
    }
    const QString errors = QString::fromStdString(Zarvel::Test::Sandbox::Root()) + "/burst errors";
    ASSERT_TRUE(QDir().mkpath(errors));
    // Each start's wait status, and what it wrote on stderr.
    auto starts = std::async(std::launch::async, [&paths, &errors] {
        std::vector<pid_t> pids;
        for (int i = 0; i < paths.size(); ++i) {
            const std::string program = DoxentaProgram().toStdString(), path = paths.at(i).toStdString();
            const std::string stderrFile = QString("%1/%2").arg(errors).arg(i).toStdString();
            char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT, 0600);
            pid_t pid = -1;
            pids.push_back(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0 ? pid : -1);
            posix_spawn_file_actions_destroy(&actions);
        }
        std::vector<int> statuses;
        for (const pid_t pid : pids) {
            int status = -1;
            statuses.push_back(pid > 0 && ::waitpid(pid, &status, 0) == pid ? status : -1);
        }
        return statuses;
    });
    ASSERT_TRUE(RunUntil([&] { return starts.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                         240000));
    const std::vector<int> statuses = starts.get();
    for (size_t i = 0; i < statuses.size(); ++i) {
        // The status tells a crash or a failed start from a real exit 0.
        QFile stderrFile(QString("%1/%2").arg(errors).arg(i));
        stderrFile.open(QIODevice::ReadOnly);
        EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0)
            << "start " << i << ", wait status " << statuses[i] << ": " << stderrFile.readAll().toStdString();
    }
    ASSERT_TRUE(RunUntil([&] { return Window()->GetOpenedDocumentIds().size() == 50; }, 120000))
        << Window()->GetOpenedDocumentIds().size();
    QStringList opened = P().model->getOpenedDocumentsPaths();
    opened.sort();
    paths.sort();
    EXPECT_EQ(opened, paths);
}

// The start-up files rule, one program per case: which argument list opens what.
enum class StartupFile { Missing, Folder, MissingAndFolder, Three };

// The window holds one tab, with no document, whose QML has loaded.
bool ShowsOnlyAStartPage(UI::ApplicationWindow* window) {
    auto* tabs = window->findChild<UI::TabWidget*>();
    const auto loaded = [tabs] {
        auto* page = tabs && tabs->count() == 1 ? qobject_cast<QQuickWidget*>(tabs->widget(0)) : nullptr;
        return page && page->rootObject();
    };
    return ProgramTest::RunUntil(loaded) && window->GetActiveDocumentId() == -1;
}

// The text of the error box on screen; empty without one.
QString ShownErrorBoxText() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const QVariant text = window->property("descriptionText");
        if (window->isVisible() && text.isValid())
            return text.toString();
    }
    return {};
}

TEST_F(ProcessTest, TheCrashTestEndsTheProgramByAFaultThatTheNextStartReports) {
    const QString pdf = WritePdf("kept.pdf");
    QFile original(pdf);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    const std::vector<std::vector<std::string>> runs = {
        {"--test-crash-after=200", pdf.toStdString()},
        {"--test-crash-after=abc"},
        {"--test-crash-after"},
    };
    for (const auto& arguments : runs) {
        const int status = WaitFor(SpawnDoxenta(arguments));
        ASSERT_TRUE(WIFSIGNALED(status)) << arguments.front();
        EXPECT_EQ(WTERMSIG(status), SIGSEGV) << arguments.front();
    }
    const pid_t next = SpawnDoxenta();
    ASSERT_TRUE(RunUntil(Listening, 60000));
    ::kill(next, SIGTERM);
    WaitFor(next);

    const QString log = LogText();
    EXPECT_EQ(log.count("An earlier run crashed: process "), 3) << log.toStdString();
    const int report = log.indexOf("Unhandled exception : SE ACCESS_VIOLATION at address 0x");
    ASSERT_GE(report, 0) << log.toStdString();
    const QString message = log.mid(report, log.indexOf(". Flushing log", report) - report);
    EXPECT_TRUE(message.contains("Invalid operation: write at address 0x0 Signal: SIGSEGV (SEGV_MAPERR)"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("SegfaultTest::OnStart")) << message.toStdString();

    QFile after(pdf);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    QDirIterator product(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), {"Product.ini"},
                         QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(product.hasNext());
    QSettings settings(product.next(), QSettings::IniFormat);
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_FALSE(settings.allKeys().isEmpty());
}

class StartupFileTest : public ProgramTest, public ::testing::WithParamInterface<StartupFile> {};

// A first start tells of the names that lead to no file as a running program does: one box
// naming each with the true reason.
TEST_P(StartupFileTest, EveryFileNamedOpensInItsOrderOrIsToldWhyNot) {
    const QString file = WritePdf("first.pdf");
    const QString folder = QFileInfo(file).absolutePath();
    const QString missing = folder + "/missing.pdf";
    const QString folderName = QFileInfo(folder).fileName();
    QStringList arguments, expected, told;
    switch (GetParam()) {
    case StartupFile::Missing:
        arguments = QStringList{missing};
        told = QStringList{"Could not open the file.", "missing.pdf", "This file may have been moved or deleted."};
        break;
    case StartupFile::Folder:
        arguments = QStringList{folder};
        told = QStringList{"Could not open the file.", folderName, "It is a folder, not a file."};
        break;
    case StartupFile::MissingAndFolder:
        arguments = QStringList{missing, folder};
        told = QStringList{"Could not open these files:", "missing.pdf: This file may have been moved or deleted.",
                           folderName + ": It is a folder, not a file."};
        break;
    case StartupFile::Three:
        expected = QStringList{file, WritePdf("second.pdf"), WritePdf("third.pdf")};
        arguments = expected;
        break;
    }
    ASSERT_TRUE(Start(arguments));
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    QSignalSpy failures(P().model.get(), &ModelController::openFailuresReported);
    QSignalSpy errors(P().model.get(), &ModelController::errorDialogRequested);
    if (GetParam() == StartupFile::Three) {
        ASSERT_TRUE(RunUntil([&] { return opened.count() == 3; }));
        QTest::qWait(200);
        ASSERT_EQ(opened.count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(opened.at(i).at(0).toUrl().toLocalFile(), expected.at(i));
        }
        EXPECT_EQ(Window()->GetOpenedDocumentIds().size(), 3) << "a tab each";
        EXPECT_EQ(failures.count(), 0);
    } else {
        ASSERT_TRUE(RunUntil([&] { return failures.count() > 0; })) << "nothing was said";
        QTest::qWait(200);
        EXPECT_EQ(opened.count(), 0);
        ASSERT_EQ(failures.count(), 1);
        EXPECT_EQ(failures.at(0).at(0).toStringList(), told);
        // The window waited for a file's tab; with none it shows the start page, and the box.
        EXPECT_TRUE(ShowsOnlyAStartPage(Window()));
        ASSERT_TRUE(RunUntil([&] { return ShownErrorBoxText().contains(told.at(1)); }))
            << "the box was not shown: " << ShownErrorBoxText().toStdString();
    }
    EXPECT_EQ(errors.count(), 0);
}

// A start whose only file asks for a password the user does not give ends on the start page.
TEST_F(ProcessTest, AStartWhosePasswordIsNotGivenShowsTheStartPage) {
    const QString path = QFileInfo(WritePdf("numbered.pdf")).absolutePath() + "/locked.pdf";
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteEncryptedPdf(path.toStdString(), 2, "secret", "owner",
                                                          Zarvel::Test::Fixtures::kAllPermissions));
    ASSERT_TRUE(Start({path}));
    QDialog* prompt = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        prompt = qobject_cast<UI::PasswordDialog*>(QApplication::activeModalWidget());
        return prompt != nullptr;
    })) << "no password prompt";
    prompt->reject();
    ASSERT_TRUE(RunUntil([&] { return !P().model->IsOpeningStartupFiles(); }));
    EXPECT_TRUE(ShowsOnlyAStartPage(Window()));
}

INSTANTIATE_TEST_SUITE_P(Arguments, StartupFileTest,
                         ::testing::Values(StartupFile::Missing, StartupFile::Folder, StartupFile::MissingAndFolder,
                                           StartupFile::Three));

// Each folder that a start cleans or reads (the recent previews with an empty list, the logs,
// the crash reports, this machine's working folders with the folders of dead runs) is once a
// link to a folder elsewhere and once a folder holding links and special files: the start
// removes and changes nothing outside the program's folders, and never blocks. It runs as a
// normal user, where a mode changed through a link would show.
TEST_F(ProcessTest, AStartReachesNothingThroughLinksOrSpecialFilesInItsFolders) {
    ASSERT_TRUE(Start());  // names the program's own folders
    const auto below = [](const char* variable, QStandardPaths::StandardLocation location) {
        return QDir(qEnvironmentVariable(variable)).relativeFilePath(QStandardPaths::writableLocation(location));
    };
    const QString recent = "data/" + below("XDG_DATA_HOME", QStandardPaths::AppLocalDataLocation) + "/RecentFiles";
    const QString logs = "data/" + QDir(qEnvironmentVariable("XDG_DATA_HOME")).relativeFilePath(LogFolder());
    const QString ownRun = Zarvel::Core::RunWorkFolder();  // in this machine's folder, named as the program names it
    ASSERT_FALSE(ownRun.isEmpty());
    const QString runs = "cache/folvane-work/" + QFileInfo(ownRun).dir().dirName();
    const struct {
        QString folder;  // in the user's profile
        QString name;    // what passes for one of its files, with %1 a number
    } folders[] = {
        {recent, "%1.png"},
        {logs, "Doxenta.20200101-0000%1.1"},
        {"data/" + QString(Constants::kCrashFolder), "crash-%1-1.raw"},
        {runs, "2147483646-%1"},  // no such process: a dead run's
    };
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "each folder a link" : "links and special files in each folder");
        const Zarvel::Test::NormalUser user;
        const QString profile = user.Folder() + "/profile";
        const QString outside = user.Folder() + "/outside";
        QStringList environment = {"PATH=" + qEnvironmentVariable("PATH"), "QT_QPA_PLATFORM=offscreen",
                                   "QT_QUICK_BACKEND=software", "LC_ALL=C.UTF-8", "TZ=UTC",
                                   "DBUS_SESSION_BUS_ADDRESS=unix:path=" + profile + "/run/no-bus"};
        for (const auto& [variable, name] : {std::pair{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"},
                                             {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
                                             {"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"}}) {
            ASSERT_TRUE(QDir().mkpath(profile + "/" + name));
            ASSERT_TRUE(QFile::setPermissions(profile + "/" + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner));
            environment << QString("%1=%2/%3").arg(variable, profile, name);
        }
        for (const auto& folder : folders) {
            const QString own = profile + "/" + folder.folder;
            const QString elsewhere = outside + "/" + QFileInfo(folder.folder).fileName();
            ASSERT_TRUE(QDir().mkpath(elsewhere));
            if (linked) {
                // Files by the folder's own names, more than any pruning keeps.
                for (int i = 10; i < 30; ++i) {
                    QFile file(elsewhere + "/" + folder.name.arg(i));
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not the program's") > 0);
                }
                ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
                ASSERT_TRUE(QFile::link(elsewhere, own));
            } else {
                int number = 10;
                for (const Zarvel::Test::Planted what : Zarvel::Test::kEveryPlanting)
                    ASSERT_TRUE(Zarvel::Test::Plant(what, own, folder.name.arg(number++), elsewhere)) << NameOf(what);
            }
        }
        // Goes with the previews' clean-up, which comes after every other clean-up and read.
        const QString stray = (linked ? outside + "/RecentFiles" : profile + "/" + recent) + "/stray.png";
        QFile(stray).open(QIODevice::WriteOnly);
        user.Own(user.Folder());
        const QStringList before = Zarvel::Test::TreeState(outside);

        const pid_t doxenta = user.Start(DoxentaProgram(), {}, environment);
        const QString previews = profile + "/" + recent;
        EXPECT_TRUE(RunUntil([&] {
            const QFileInfo folder(previews);
            return folder.isDir() && !folder.isSymLink() && !QFileInfo::exists(previews + "/stray.png");
        }, 60000)) << "the start blocked";
        ::kill(doxenta, SIGTERM);
        const int status = Zarvel::Test::WaitForChild(doxenta, 60000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(Zarvel::Test::TreeState(outside).join('\n').toStdString(), before.join('\n').toStdString());
        if (!linked) {
            // The dead runs' entries were reached and went by their names.
            const QStringList left = QDir(profile + "/" + runs).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                                          QDir::NoDotAndDotDot);
            EXPECT_TRUE(left.filter("2147483646-").isEmpty()) << left.join(' ').toStdString();
        }
    }
}

}  // namespace
