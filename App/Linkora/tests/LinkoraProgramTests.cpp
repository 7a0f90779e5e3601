// The built Linkora, run as a process in the test's sandbox against the test's router. Most
// runs use a copy of it in a folder whose "Doxenta" only records how it was started.
#include "LinkoraMain.h"
#include "LinkoraTestKit.h"

#include <AppUtils/InstanceHandOver.h>
#include <AppUtils/Logging.h>
#include <AppUtils/SingleInstance.h>
#include <Customization/CustomizationManager.h>
#include <Ipc/IpcConstants.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTest>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using Zarvel::Test::ProgramRun;
namespace Ipc = Zarvel::UniqueIPC::Constants;

const std::string kLinkora = Ipc::kLinkoraPeerId;

std::shared_ptr<Zarvel::App::ICustomizationManager> Customization() {
    return std::make_shared<Zarvel::App::CustomizationManager>(Zarvel::ioPath(Zarvel::App::kCustomizationFileName));
}

// Whether `expected` occur among the messages in this order.
bool InOrder(const std::vector<std::string>& messages, const std::vector<std::string>& expected) {
    auto next = messages.begin();
    for (const std::string& message : expected) {
        next = std::find(next, messages.end(), message);
        if (next == messages.end()) {
            return false;
        }
        ++next;
    }
    return true;
}

// Whether the process is gone; one that nobody reaps yet counts as gone.
bool HasEnded(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = status.readAll();
    const int end = text.lastIndexOf(')');
    return end < 0 || text.mid(end + 2, 1) == "Z";
}

class LinkoraProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(router.IsListening());
        linkora = programs.filePath("Linkora");
        ASSERT_TRUE(QFile::copy(LINKORA_PROGRAM, linkora));
        const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        ASSERT_TRUE(QFile::setPermissions(linkora, executable));
        // Records its arguments, and where its standard streams lead.
        programs.writeFile("Doxenta", "#!/bin/sh\nstreams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                      "printf '%s\\n' \"$streams\" > \"$0.streams\"\n"
                                      "printf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        ASSERT_TRUE(QFile::setPermissions(programs.filePath("Doxenta"), executable));
    }

    // The argument lists the recording Doxenta was started with; empty when it was not.
    QStringList DoxentaStart() const {
        QFile file(programs.filePath("Doxenta.args"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    bool WaitForDoxentaStart() const {
        return QTest::qWaitFor([this] { return QFile::exists(programs.filePath("Doxenta.args")); }, 20000);
    }

    Zarvel::Test::RecordingRouter router;
    Zarvel::Test::TempDir programs;
    QString linkora;
};

TEST_F(LinkoraProgramTest, ExitCodesAndTheirLines) {
    const struct {
        QStringList arguments;
        int exitCode;
        std::vector<std::string> lines;  // in this order
    } rows[] = {
        {{}, 1, {"Arguments count = 1, something gone wrong"}},
        {{"doxenta://magiclink:1234/?code=ABC"},
         1,
         {"Unknown link action: magiclink:1234", "Arguments count = 2, something gone wrong",
          "Argument = doxenta://magiclink:1234/?code=…"}},
        {{"/home/someone/report.pdf"}, 1, {"Unknown link action: ", "Argument = /home/someone/report.pdf"}},
        {{"doxenta://backend.id/x"},
         1,
         {"Check if target app is running", "Can't send backend.id request, target app is not running",
          "Arguments count = 2, something gone wrong", "Argument = doxenta://backend.id/x"}},
        {{"doxenta://elsewhere/?code=ABC&lang=en", "extra=one", "more?code=ABC"},
         1,
         {"Unknown link action: elsewhere", "Arguments count = 4, something gone wrong",
          "Argument = doxenta://elsewhere/?code=…&lang=…", "Argument = extra=one", "Argument = more?code=…"}},
        // Outside text reaches the log without its user part and with its control characters escaped.
        {{"doxenta://someone:ABC@elsewhere/\x1b[31mred\nline"},
         1,
         {"Unknown link action: elsewhere", "Argument = doxenta://elsewhere/\\x1b[31mred\\x0aline"}},
    };
    for (const auto& row : rows) {
        const std::string name = row.arguments.join(' ').toStdString();
        const ProgramRun run = Zarvel::Test::RunProgram(linkora, row.arguments);
        ASSERT_TRUE(run.finished) << name;
        EXPECT_EQ(run.exitCode, row.exitCode) << name << "\n" << run.Dump();
        EXPECT_TRUE(InOrder(run.messages, row.lines)) << name << "\n" << run.Dump();
        EXPECT_EQ(run.CountStartingWith("Argument = "), row.arguments.size() + 1) << name << "\n" << run.Dump();
        EXPECT_TRUE(run.Logged("Argument = " + linkora.toStdString())) << name;
        for (const std::string& message : run.messages) {
            EXPECT_EQ(message.find("ABC"), std::string::npos) << message;
            if (message.find("extra") != std::string::npos) {
                EXPECT_EQ(message.rfind("Argument = ", 0), 0u) << "extra arguments only in the dump: " << message;
            }
        }
    }
    EXPECT_TRUE(DoxentaStart().isEmpty()) << "no row starts Doxenta";
    EXPECT_FALSE(Zarvel::Test::LinkoraLogsHold("ABC"));
    EXPECT_TRUE(Zarvel::Test::LinkoraLogsHold("Unknown link action: magiclink:1234")) << "the runs have log files";
}

// "--help" and unknown options are answered before anything is made: no log, no lock, no start.
TEST_F(LinkoraProgramTest, HelpAndUnknownOptionsPrintTheUsageAndDoNothingElse) {
    const struct {
        QStringList arguments;
        int exitCode;
    } rows[] = {
        {{"--help"}, 0},
        {{"-h"}, 0},
        {{"--bogus"}, 2},
        {{"doxenta://magiclink/?code=ABC", "--bogus"}, 2},
    };
    const QDir logs(QString::fromStdString(Zarvel::App::LogFolder("Linkora")));
    const QStringList logsBefore = logs.entryList(QDir::Files);
    for (const auto& row : rows) {
        const std::string name = row.arguments.join(' ').toStdString();
        QProcess process;
        process.start(linkora, row.arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << name;
        EXPECT_EQ(process.exitCode(), row.exitCode) << name;
        const QByteArray usage =
            row.exitCode == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
        EXPECT_TRUE(usage.contains("Usage: Linkora LINK\n")) << name;
    }
    EXPECT_EQ(logs.entryList(QDir::Files), logsBefore) << "no log file";
    EXPECT_TRUE(DoxentaStart().isEmpty());
    EXPECT_TRUE(router.Sent().Tasks().empty());
}

// Linkora and what it starts read one customization file, the program's.
TEST_F(LinkoraProgramTest, TheProgramsCustomizationFileNamesTheTarget) {
    Zarvel::Test::RecordingTarget target;  // holds the lock of the built-in id
    ASSERT_TRUE(target.IsConnected());
    programs.writeFile(Zarvel::App::kCustomizationFileName, "[Product]\nSingleInstanceId=Customized Doxenta\n");
    const ProgramRun run = Zarvel::Test::RunProgram(linkora, {"doxenta://magiclink/?code=ABC"});
    EXPECT_EQ(run.exitCode, 0) << run.Dump();
    EXPECT_TRUE(run.Logged("Target app is not started. Starting it...")) << run.Dump();
    ASSERT_TRUE(WaitForDoxentaStart()) << "the customized id does not run, so its program is started";
}

TEST_F(LinkoraProgramTest, ARunningTargetGetsTheLinks) {
    Zarvel::Test::RecordingTarget target;
    ASSERT_TRUE(target.IsConnected());

    ProgramRun run = Zarvel::Test::RunProgram(linkora, {"doxenta://magiclink/?code=ABC"});
    EXPECT_EQ(run.exitCode, 0) << run.Dump();
    EXPECT_TRUE(run.Logged("Successfully sent magic link to app")) << run.Dump();
    EXPECT_EQ(target.WaitForValue("magiclink/?code=ABC").function, "MagicLinkAction");
    EXPECT_EQ(router.Sent().FunctionsFrom(kLinkora),
              (std::vector<std::string>{"CheckTargetRunning", "CheckTargetRunning", "MagicLinkAction"}));

    run = Zarvel::Test::RunProgram(linkora, {"doxenta://backend.id/x"});
    EXPECT_EQ(run.exitCode, 0) << run.Dump();
    EXPECT_TRUE(run.Logged("Backend.id request successfully sent to app")) << run.Dump();
    EXPECT_EQ(target.WaitForValue("doxenta://backend.id/x").function, "BackendIDAction");

    const std::vector<Zarvel::Test::Received> received = target.LinkTasks();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].function, "MagicLinkAction");
    EXPECT_EQ(received[0].sender, kLinkora);
    EXPECT_EQ(received[0].types, std::vector<std::string>{"QString"});
    EXPECT_EQ(received[0].values, std::vector<std::string>{"magiclink/?code=ABC"});
    EXPECT_EQ(received[1].function, "BackendIDAction");
    EXPECT_EQ(received[1].types, std::vector<std::string>{"std::string"});
    EXPECT_EQ(received[1].values, std::vector<std::string>{"doxenta://backend.id/x"});
    EXPECT_TRUE(DoxentaStart().isEmpty()) << "the running target is not started again";
    EXPECT_FALSE(Zarvel::Test::LinkoraLogsHold("ABC"));
}

TEST_F(LinkoraProgramTest, ASecondLinkoraForwardsItsLinkAfterTheFirst) {
    QProcess first;
    Zarvel::Test::StartLogging(first, linkora, {"doxenta://magiclink/?code=FIRST"});
    std::string firstLog;
    ASSERT_TRUE(Zarvel::Test::WaitForMessage(first, "Target app is not started. Starting it...", firstLog));
    ASSERT_TRUE(WaitForDoxentaStart());
    EXPECT_EQ(DoxentaStart(), QStringList{"--ipc-started-for-action=Linkora:magiclink"});

    QProcess second;
    Zarvel::Test::StartLogging(second, linkora, {"doxenta://magiclink/?code=SECOND"});
    std::string secondLog;
    ASSERT_TRUE(Zarvel::Test::WaitForMessage(second, "Other Linkora instance is already running", secondLog));

    // The started target comes up: the first sends its link, then the second.
    Zarvel::Test::RecordingTarget target;
    const ProgramRun firstRun = Zarvel::Test::Finish(first, 30s, firstLog);
    const ProgramRun secondRun = Zarvel::Test::Finish(second, 30s, secondLog);
    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.Dump();
    EXPECT_EQ(secondRun.exitCode, 0) << secondRun.Dump();
    EXPECT_FALSE(target.WaitForValue("magiclink/?code=SECOND").function.empty());
    const std::vector<Zarvel::Test::Received> received = target.LinkTasks();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].values, std::vector<std::string>{"magiclink/?code=FIRST"});
    EXPECT_EQ(received[1].values, std::vector<std::string>{"magiclink/?code=SECOND"});
}

TEST_F(LinkoraProgramTest, ALinkThatWasNotSentEndsWithAnError) {
    Zarvel::Test::RecordingTarget target;
    ASSERT_TRUE(target.IsConnected());
    const ProgramRun run =
        Zarvel::Test::RunProgram(linkora, {"doxenta://magiclink/?code=" + QString(20000, QChar('L'))});
    EXPECT_EQ(run.exitCode, 1) << run.Dump();
    EXPECT_TRUE(run.Logged("The magic link was not sent to the app")) << run.Dump();
    EXPECT_FALSE(run.Logged("Successfully sent magic link to app")) << run.Dump();
    EXPECT_TRUE(target.LinkTasks().empty());
}

// A started program holds none of the caller's streams: `Linkora … | cat` ends with Linkora.
TEST_F(LinkoraProgramTest, TheStartedTargetGetsNoneOfTheCallersStreams) {
    QProcess process;
    process.start(linkora, {"doxenta://magiclink/?code=ABC"});  // its streams are pipes of the test
    ASSERT_TRUE(WaitForDoxentaStart());
    QFile streams(programs.filePath("Doxenta.streams"));
    ASSERT_TRUE(streams.open(QIODevice::ReadOnly));
    EXPECT_EQ(streams.readAll(), "/dev/null\n/dev/null\n/dev/null\n");
    process.kill();
    process.waitForFinished(10000);
}

TEST_F(LinkoraProgramTest, ALinkoraHeldPastTheBoundGivesUp) {
    QProcess first;
    Zarvel::Test::StartLogging(first, linkora, {"doxenta://magiclink/?code=FIRST"});
    std::string firstLog;
    ASSERT_TRUE(Zarvel::Test::WaitForMessage(first, "Target app is not started. Starting it...", firstLog));

    Zarvel::Test::LogCapture logs;
    Zarvel::App::SingleInstance guard(Zarvel::LinkoraInstanceId(*Customization()),
                                      Zarvel::App::SingleInstance::Kind::LockOnly);
    EXPECT_FALSE(Zarvel::WaitForLinkoraGuard(guard, 300ms));
    EXPECT_TRUE(logs.contains(google::GLOG_INFO, "Other Linkora instance is already running")) << logs.dump();
    EXPECT_TRUE(logs.contains(google::GLOG_ERROR, "Other Linkora instance did not finish")) << logs.dump();

    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(Zarvel::WaitForLinkoraGuard(guard, 10s)) << "the guard of an ended Linkora is free";
}

// The real Doxenta beside the real Linkora, offscreen in the same sandbox.
TEST_F(LinkoraProgramTest, AMagicLinkStartsTheTarget) {
    QProcess process;
    Zarvel::Test::StartLogging(process, LINKORA_PROGRAM, {"doxenta://magiclink/?code=ABC"});
    const QString doxentaId = QString::fromStdString(Customization()->GetSingleInstanceId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Zarvel::App::SingleInstance::IsHeldByLiveProcess(doxentaId); }, 30000));

    // The lock names the started Doxenta.
    QLockFile lock(QDir(Zarvel::App::PrivateRuntimeFolder()).filePath(doxentaId + ".instance.lock"));
    qint64 pid = 0;
    QString hostname;
    QString application;
    ASSERT_TRUE(lock.getLockInfo(&pid, &hostname, &application));
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    EXPECT_EQ(arguments.mid(1), (QList<QByteArray>{"--ipc-started-for-action=Linkora:magiclink", ""}));

    const ProgramRun run = Zarvel::Test::Finish(process, 30s);
    EXPECT_EQ(run.exitCode, 0) << run.Dump();
    EXPECT_TRUE(run.Logged("Successfully sent magic link to app")) << run.Dump();
    // Doxenta's log: the start argument, the controller's line, then the web services controller's.
    const auto doxentaLogHoldsInOrder = [] {
        const QDir folder(QString::fromStdString(Zarvel::App::LogFolder("Doxenta")));
        for (const QString& name : folder.entryList(QDir::Files | QDir::NoSymLinks)) {
            QFile file(folder.filePath(name));
            const QByteArray log = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const int started = log.indexOf("started for the IPC action Linkora:magiclink");
            const int received = log.indexOf("sign-in link received", started);
            if (started >= 0 && received >= 0 && log.indexOf("Sign-in link received", received) >= 0) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(doxentaLogHoldsInOrder, 20000));
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return HasEnded(pid); }, 20000));
    EXPECT_FALSE(Zarvel::Test::LinkoraLogsHold("ABC"));
}

}  // namespace
