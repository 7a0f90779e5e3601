// The main program's IPC controller in the composed program, with the router program that it
// starts in the test's sandbox.
#include "ProgramHarness.h"

#include "LinkoraCalls.h"
#include "RecordingAccount.h"

#include <AppUtils/SingleInstance.h>
#include <Ipc/AppManager.h>
#include <Ipc/IpcConstants.h>
#include <TestSupport/LogCapture.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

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

}  // namespace
