// The main program's IPC controller in the composed program, with the router program that it
// starts in the test's sandbox.
#include "ProgramHarness.h"

#include "LinkoraCalls.h"
#include "RecordingAccount.h"

#include <AppUtils/SingleInstance.h>
#include <Ipc/AppManager.h>
#include <Ipc/IpcConstants.h>
#include <TestSupport/LogCapture.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::DoxentaProgram;
using Zarvel::PDF::Testing::ProgramTest;
using Zarvel::Test::LogCapture;
using Zarvel::Test::TestPeer;
namespace Ipc = Zarvel::UniqueIPC;

namespace {

class IpcCompositionTest : public ProgramTest {
protected:
    std::string DoxentaId() {
        return App::AppManager::GetCurrentConnectId(P().customization, Ipc::Constants::kTargetAppId).toStdString();
    }
};

TEST_F(IpcCompositionTest, AfterStartUpTheControllersPeerIsAmongTheRoutersMembers) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(P().ipc);
    TestPeer linkora(Ipc::Constants::kLinkoraPeerId);
    EXPECT_TRUE(Zarvel::Test::WaitForMember(linkora, DoxentaId(), std::chrono::seconds(30)))
        << "the controller started the router program and joined it";
}

TEST_F(IpcCompositionTest, AStartByTheLinkForwardingProgramSaysSoAndOpensNothing) {
    LogCapture log;
    ASSERT_TRUE(Start({Ipc::Constants::kMagicLinkStartArgument}));
    QSignalSpy failed(P().model.get(), &ModelController::documentOpenFailed);
    QSignalSpy errors(P().model.get(), &ModelController::errorDialogRequested);
    EXPECT_EQ(log.count(google::GLOG_INFO, "started for the IPC action Linkora:magiclink"), 1) << log.dump();
    EXPECT_TRUE(P().startupFiles.isEmpty());
    EXPECT_TRUE(P().ipc);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(errors.count(), 0);
}

// A sign-in link forwarded by the link forwarding program, answered by the user.
class SignInLinkTest : public IpcCompositionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignInLinkTest, ALinkFromLinkoraSignsInByItsCodeOnlyWhenTheUserAgrees) {
    const bool signIn = GetParam();
    const auto account = std::make_shared<Testing::RecordingAccount>();
    SetAccountMaker([account](const auto&, const auto&) { return account; });
    const bool started = Start();
    SetAccountMaker(nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(P().ipc && P().webServices);
    int asked = 0;
    P().webServices->SetSignInLinkConfirmation([&asked, signIn](const QString&) {
        ++asked;
        return signIn;
    });
    TestPeer linkora(Ipc::Constants::kLinkoraPeerId);
    ASSERT_TRUE(Zarvel::Test::WaitForMember(linkora, DoxentaId(), std::chrono::seconds(30)));

    Zarvel::Test::SendMagicLink(linkora, DoxentaId(), "magiclink/?code=ABC");
    ASSERT_TRUE(RunUntil([&] { return asked == 1; }));
    EXPECT_EQ(std::count(account->calls.begin(), account->calls.end(), "Login"), signIn ? 1 : 0);
    EXPECT_EQ(account->lastCode, signIn ? "ABC" : "");
}

INSTANTIATE_TEST_SUITE_P(Answers, SignInLinkTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& answer) {
                             return answer.param ? "SignIn" : "Cancel";
                         });

TEST_F(IpcCompositionTest, AThrowingFactoryIsLoggedAndStartUpCompletesWithoutTheController) {
    SetIpcControllerMaker([](const auto&) -> std::shared_ptr<IIPCController> {
        throw std::runtime_error("the socket folder is open to others");
    });
    LogCapture log;
    const bool started = Start();
    SetIpcControllerMaker(nullptr);
    ASSERT_TRUE(started);
    EXPECT_FALSE(P().ipc);
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Couldn't create IPCController - the socket folder is open to others"), 1)
        << log.dump();
    EXPECT_TRUE(P().lifetime->isStarted());
    EXPECT_NE(Window(), nullptr);
}

TEST_F(IpcCompositionTest, TheControllerGoesAfterResoraAndBeforeTheSingleInstanceGuard) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(P().ipc);
    std::vector<std::string> order;
    const std::weak_ptr<Resora> resources = P().resources;
    QObject::connect(P().ipc.get(), &QObject::destroyed, [&] {
        order.push_back(resources.expired() ? "ipc, Resora gone" : "ipc, Resora still there");
    });
    QObject::connect(P().singleInstance.get(), &QObject::destroyed, [&] { order.push_back("singleInstance"); });
    // Closed as a user would, so that the windows let go of what they hold first.
    QTimer::singleShot(0, Window(), [this] { Window()->close(); });
    EXPECT_EQ(program->Exec(), 0);
    program.reset();
    EXPECT_EQ(order, (std::vector<std::string>{"ipc, Resora gone", "singleInstance"}));
}

// Another instance of the program holds the guard in this process.
class SecondInstanceIpcTest : public IpcCompositionTest {
protected:
    void BeforeCompose() override {
        running = std::make_unique<App::SingleInstance>(QString::fromStdString(P().customization->GetSingleInstanceId()));
    }
    std::unique_ptr<App::SingleInstance> running;
};

TEST_F(SecondInstanceIpcTest, ASecondInstanceMakesNoController) {
    int made = 0;
    SetIpcControllerMaker([&made](const auto&) -> std::shared_ptr<IIPCController> {
        ++made;
        return nullptr;
    });
    const bool started = Start();
    SetIpcControllerMaker(nullptr);
    EXPECT_FALSE(started);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(P().ipc);
}

// A start by the link forwarding program racing a running instance names no file: it only
// raises the running window.
TEST_F(IpcCompositionTest, ASecondStartForTheIpcActionHandsNothingOverAndEndsWithZero) {
    ASSERT_TRUE(Start());
    QSignalSpy opened(P().applicationController.get(),
                      qOverload<QString, QString>(&ApplicationController::openDocument));
    QSignalSpy failed(P().model.get(), &ModelController::documentOpenFailed);
    QSignalSpy errors(P().model.get(), &ModelController::errorDialogRequested);
    QSignalSpy raised(P().app.get(), &DoxentaApplication::ActivateMainWindow);

    QProcess second;
    second.start(DoxentaProgram(), {Ipc::Constants::kMagicLinkStartArgument});
    ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // Handing over ends a start without raising the window, so this comes only without one.
    ASSERT_TRUE(RunUntil([&] { return raised.count() > 0; }));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(errors.count(), 0);
}

// The parent of a process, from its stat line ("pid (name) state ppid …"); -1 when it is gone.
pid_t ParentOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? static_cast<pid_t>(fields.at(1).toInt()) : -1;
}

// The router program among the children of `parent`; -1 while there is none.
pid_t RouterChildOf(pid_t parent) {
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(name.toInt(&number));
        if (number && ParentOf(pid) == parent &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(
                QStringLiteral("/") + Ipc::Constants::kRouterProgramName)) {
            return pid;
        }
    }
    return -1;
}

// The router that a run of the program starts beside itself ends once the run has quit and no
// other peer is left.
TEST(RouterLifetimeTest, TheRouterEndsOnceTheProgramHasQuit) {
    // Only the program runs here, in a process of its own: the test needs an event loop alone.
    int argc = 1;
    char name[] = "RouterLifetimeTest";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The program starts the router as a child of its own; once the program has gone, this
    // process, the subreaper, is the router's parent.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess doxenta;
    doxenta.start(DoxentaProgram(), QStringList());
    ASSERT_TRUE(doxenta.waitForStarted(30000));
    pid_t router = -1;
    ASSERT_TRUE(
        ProgramTest::RunUntil([&] { return (router = RouterChildOf(static_cast<pid_t>(doxenta.processId()))) > 0; },
                              60000))
        << doxenta.readAllStandardError().toStdString();
    {
        TestPeer linkora(Ipc::Constants::kLinkoraPeerId);
        const auto customization = std::make_shared<Testing::CloudHostCustomization>();
        ASSERT_TRUE(Zarvel::Test::WaitForMember(
            linkora, App::AppManager::GetCurrentConnectId(customization, Ipc::Constants::kTargetAppId).toStdString(),
            std::chrono::seconds(60)))
            << "the program joined the router it started";
    }
    doxenta.terminate();
    ASSERT_TRUE(doxenta.waitForFinished(60000));
    EXPECT_EQ(doxenta.exitCode(), 0);
    int status = 0;
    EXPECT_TRUE(ProgramTest::RunUntil([&] { return ::waitpid(router, &status, WNOHANG) == router; }, 120000))
        << "the router still runs after the program quit";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (::waitpid(router, &status, WNOHANG) == 0) {
        ::kill(router, SIGKILL);
        ::waitpid(router, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
