// The peer object against a router of the test's sandbox, with short waits.
#include "Linkora.h"
#include "LinkoraTestKit.h"

#include <Customization/CustomizationManager.h>
#include <Foundation/AppLocations.h>
#include <Ipc/IpcConstants.h>
#include <Ipc/LocalSockets.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <thread>

namespace {

using namespace std::chrono_literals;
using Zarvel::Linkora;
using Zarvel::Test::LogCapture;
namespace Ipc = Zarvel::UniqueIPC::Constants;
namespace UniqueIPC = Zarvel::UniqueIPC;

using Clock = std::chrono::steady_clock;

// Another member of the router's domain, under any id.
using Member = Zarvel::Test::TestPeer;

class LinkoraPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No router program there: only a test's own router serves.
        Zarvel::Core::AppLocations::GetLocations().SetProgramFolder(Zarvel::ioPath(programs.path().toStdString()));
    }
    void TearDown() override { Zarvel::Core::AppLocations::GetLocations().SetProgramFolder({}); }

    std::unique_ptr<Linkora> Make(const Linkora::WaitLimits& limits = {400ms, 400ms, 400ms}) {
        return std::make_unique<Linkora>(customization, Ipc::kTargetAppId, limits);
    }

    Zarvel::Test::TempDir programs;
    std::shared_ptr<Zarvel::App::ICustomizationManager> customization =
        std::make_shared<Zarvel::App::CustomizationManager>(Zarvel::ioPath(Zarvel::App::kCustomizationFileName));
};

TEST_F(LinkoraPeerTest, WithoutARouterTheCheckFailsAndSendsNothing) {
    LogCapture logs;
    const auto linkora = Make();
    EXPECT_FALSE(linkora->CheckTargetRunning());
    EXPECT_EQ(logs.count(google::GLOG_ERROR, "Cannot conect to router"), 1) << logs.dump();
    // A task sent while not joined would be dropped with a warning.
    EXPECT_EQ(logs.count(google::GLOG_WARNING, "dropped"), 0) << logs.dump();
}

TEST_F(LinkoraPeerTest, OnlyTheTargetsWholeIdAmongTheMembersCounts) {
    Zarvel::Test::RecordingRouter router;
    ASSERT_TRUE(router.IsListening());
    const auto linkora = Make();
    Member longer(Zarvel::Test::TargetConnectId() + "_helper");
    ASSERT_TRUE(longer.Peer().IsConnected());
    EXPECT_FALSE(linkora->CheckTargetRunning()) << "a longer id containing the target's is another peer";

    Member target(Zarvel::Test::TargetConnectId());
    ASSERT_TRUE(target.Peer().IsConnected());
    EXPECT_TRUE(linkora->CheckTargetRunning()) << "the target among other ids";
    EXPECT_EQ(router.Sent().FunctionsFrom(Ipc::kLinkoraPeerId),
              (std::vector<std::string>{Ipc::kCheckTargetRunning, Ipc::kCheckTargetRunning}));
    for (const Zarvel::Test::Received& task : router.Sent().Tasks()) {
        EXPECT_TRUE(task.types.empty() && task.values.empty()) << task.function;
    }
}

TEST_F(LinkoraPeerTest, OnlyTheExactIdAnnouncesTheTarget) {
    Zarvel::Test::RecordingRouter router;
    ASSERT_TRUE(router.IsListening());
    const auto linkora = Make();
    QString other = QString::fromStdString(Zarvel::Test::TargetConnectId());
    other[0] = other[0].toUpper();
    Member differentCase(other.toStdString());
    ASSERT_TRUE(differentCase.Peer().IsConnected());
    // The member list comes after the announcement of the join, so that has arrived.
    EXPECT_FALSE(linkora->CheckTargetRunning());
    const auto start = Clock::now();
    EXPECT_FALSE(linkora->WaitForNewApplication());
    EXPECT_GE(Clock::now() - start, 400ms);

    Member target(Zarvel::Test::TargetConnectId());
    EXPECT_TRUE(linkora->WaitForNewApplication());
}

TEST_F(LinkoraPeerTest, AMemberListAfterTheLimitStillCountsForTheNextCheck) {
    Zarvel::Test::RecordingRouter router;
    ASSERT_TRUE(router.IsListening());
    const auto linkora = Make({2000ms, 1500ms, 400ms});
    EXPECT_FALSE(linkora->CheckTargetRunning());
    // As the peer's thread would deliver a late answer.
    std::thread late([&] { EXPECT_TRUE(linkora->OnMembersReceived("someone," + Zarvel::Test::TargetConnectId())); });
    late.join();
    const auto start = Clock::now();
    EXPECT_TRUE(linkora->CheckTargetRunning());
    EXPECT_LT(Clock::now() - start, 1000ms) << "the member wait ends at once";
    EXPECT_TRUE(linkora->OnQueryResult("x", true, "y"));
}

TEST_F(LinkoraPeerTest, TasksAreAddressedByType) {
    Zarvel::Test::RecordingRouter router;
    ASSERT_TRUE(router.IsListening());
    const auto linkora = Make();
    const UniqueIPC::Task call = linkora->CreateTask(UniqueIPC::TaskDetails::Type::Call);
    EXPECT_EQ(call.GetAddressee(), Zarvel::Test::TargetConnectId());
    EXPECT_EQ(call.GetAddressee(), "zarvel_doxenta");
    const UniqueIPC::Task check = linkora->CreateTask(UniqueIPC::TaskDetails::Type::TargetCheck);
    EXPECT_EQ(check.GetAddressee(), "zarvel_linkora_0.2.0_linkora");
    for (const UniqueIPC::Task& task : {call, check}) {
        EXPECT_EQ(task.GetSender(), linkora->GetPeer().Identity());
        EXPECT_EQ(task.GetApiVersion(), Ipc::kTaskApiVersion);
        EXPECT_TRUE(task.GetFunctionName().empty());
    }
    EXPECT_EQ(linkora->GetPeer().Identity(), "zarvel_linkora_0.2.0_linkora");
}

TEST_F(LinkoraPeerTest, AnUnsafeSocketFolderFailsTheConstruction) {
    const QString folder = QString::fromStdString(UniqueIPC::SocketFolder());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(programs.path(), folder));
    LogCapture logs;
    EXPECT_THROW(Make(), std::exception);
    EXPECT_EQ(logs.count(google::GLOG_ERROR, "Failed to create peer: "), 1) << logs.dump();
    // The next cases of this process make their peers in a folder of their own again.
    EXPECT_TRUE(QFile::remove(folder));
}

}  // namespace
