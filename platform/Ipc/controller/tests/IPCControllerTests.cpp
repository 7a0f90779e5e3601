/*
 * Runs a real controller against a router inside the test process and follows a sign-in link from
 * a sending peer to HandleMagicLink. The controller queues the signal for the GUI thread, so a
 * test sees it only once its event loop runs: qWaitFor runs the loop, a wait on a condition
 * variable does not. Joining also happens in the background, so a link is sent only after the
 * router lists the controller as a member.
 */
#include "LinkoraCalls.h"

#include <IpcController/IPCController.h>

#include <Customization/CustomizationManager.h>
#include <Foundation/AppLocations.h>
#include <Ipc/AppManager.h>
#include <Ipc/IpcConstants.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <string>

using Controller = Zarvel::IPCController::IPCController;
using Zarvel::Test::LogCapture;
using Zarvel::Test::TestPeer;
using Zarvel::Test::InProcessRouter;
using Zarvel::Test::SendMagicLink;
namespace Ipc = Zarvel::UniqueIPC;

namespace {

// Tells a waiting test thread when a line arrives, without running the event loop.
class WaitableLogCapture : public LogCapture {
public:
    void send(google::LogSeverity severity, const char* fullFilename, const char* baseFilename, int line,
              const google::LogMessageTime& time, const char* message, size_t messageLength) override {
        // The line is stored before the waiter is woken. Taking the lock before notifying keeps
        // the wake-up from falling between the waiter's check and its sleep, where it would be
        // lost.
        LogCapture::send(severity, fullFilename, baseFilename, line, time, message, messageLength);
        const std::lock_guard<std::mutex> lock(waitMutex_);
        arrived_.notify_all();
    }

    bool WaitFor(const std::string& part, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(waitMutex_);
        // The condition is tested before sleeping, so a line that came before the call counts too.
        return arrived_.wait_for(lock, limit, [&] { return contains(part); });
    }

private:
    std::mutex waitMutex_;
    std::condition_variable arrived_;
};

// The controller over a router of the test's own. The program folder holds no router program,
// so only the test's router serves.
class ControllerTest : public ::testing::Test {
protected:
    // The locations object outlives the fixture, so the destructor clears the folder again. The
    // members are built before this body runs, so emptyFolder already has its path.
    ControllerTest() { Zarvel::Core::AppLocations::GetLocations().SetProgramFolder(Zarvel::ioPath(emptyFolder.path().toStdString())); }
    ~ControllerTest() override { Zarvel::Core::AppLocations::GetLocations().SetProgramFolder({}); }

    // The texts that reached HandleMagicLink, and whether each came on the GUI thread.
    void Record(Controller& controller) {
        QObject::connect(&controller, &Controller::HandleMagicLink, &receiver, [this](const QString& link) {
            links << link;
            onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        });
    }

    bool Joined(InProcessRouter& router) const {
        const std::vector<std::string> members = router.Router().Members();
        return std::find(members.begin(), members.end(), doxentaId) != members.end();
    }

    std::unique_ptr<Controller> MakeJoinedController(InProcessRouter& router) {
        auto controller = std::make_unique<Controller>(customization);
        // An ASSERT cannot be used in a function that returns a value; a failed wait is recorded
        // and the test goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Joined(router); }, 10000));
        return controller;
    }

    Zarvel::Test::TempDir emptyFolder;
    const std::shared_ptr<Zarvel::App::ICustomizationManager> customization =
        std::make_shared<Zarvel::App::CustomizationManager>(Zarvel::ioPath("DoxentaCustom.ini"));
    // Worked out from the same inputs as in the controller's constructor, so it serves both as the
    // address for links and as the name to find among the members. It needs customization, which
    // must stay declared above it.
    const std::string doxentaId =
        Zarvel::App::AppManager::GetCurrentConnectId(customization, Ipc::Constants::kTargetAppId).toStdString();
    QObject receiver;
    QStringList links;
    std::vector<bool> onGuiThread;
};

TEST_F(ControllerTest, OnlyLinkorasSignInLinkIsEmittedOnceOnTheGuiThreadUnchanged) {
    // Once the router has passed a task on, it reaches the controller before any later one.
    std::mutex routedMutex;
    // Filled by the observer under routedMutex. Both are declared before the router so that they
    // are destroyed after it.
    std::vector<std::string> routedSenders;
    Ipc::RouterOptions options;
    options.taskObserver = [&](const Ipc::Task& task) {
        const std::lock_guard<std::mutex> lock(routedMutex);
        routedSenders.push_back(task.GetSender());
    };
    InProcessRouter router(options);
    ASSERT_TRUE(router.Listening());
    auto controller = MakeJoinedController(router);
    Record(*controller);
    TestPeer linkora(Ipc::Constants::kLinkoraPeerId);
    TestPeer other("zarvel_other_peer");
    ASSERT_TRUE(linkora.Peer().IsConnected() && other.Peer().IsConnected());
    LogCapture log;

    // The ampersand, the space and the non-ASCII letter would show any decoding or re-encoding on
    // the way.
    const std::string link = "magiclink/?code=ABC&näme=x y";
    SendMagicLink(linkora, doxentaId, link);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !links.isEmpty(); }, 10000));
    EXPECT_EQ(links, QStringList{QString::fromStdString(link)});
    EXPECT_EQ(onGuiThread, std::vector<bool>{true});
    EXPECT_EQ(log.count(google::GLOG_INFO, "sign-in link received"), 1) << log.dump();

    // The same task from another peer, even one that claims to be Linkora: the router stamps it.
    SendMagicLink(other, doxentaId, "magiclink/?code=EVIL", Ipc::Constants::kLinkoraPeerId);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard<std::mutex> lock(routedMutex);
            return routedSenders.size() == 2;
        },
        10000));
    EXPECT_EQ(routedSenders.back(), "zarvel_other_peer");
    // A dropped link gives no event to wait for, so a permitted one is sent after it. Had the
    // second link been accepted, links would hold EVIL last at size 2, or reach size 3.
    SendMagicLink(linkora, doxentaId, "magiclink/?code=DEF");
    ASSERT_TRUE(QTest::qWaitFor([&] { return links.size() == 2; }, 10000));
    EXPECT_EQ(links.last(), "magiclink/?code=DEF") << "nothing came from the other peer in between";
    EXPECT_EQ(log.count(google::GLOG_WARNING, "zarvel_other_peer"), 1) << log.dump();
    // The codes must stay out of the log; a dropped link is logged by its action and sender only.
    EXPECT_FALSE(log.contains("ABC") || log.contains("EVIL") || log.contains("DEF")) << log.dump();
}

TEST_F(ControllerTest, AControllerMadeWithoutARouterJoinsOnceOneAppears) {
    LogCapture log;
    Controller controller(customization);  // returns at once: no wait for a router
    Record(controller);
    // Made after the controller, whose first attempt to join may therefore find no router; its
    // peer has to keep trying.
    InProcessRouter router;
    ASSERT_TRUE(router.Listening());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Joined(router); }, 10000));
    TestPeer linkora(Ipc::Constants::kLinkoraPeerId);
    SendMagicLink(linkora, doxentaId, "magiclink/?code=ABC");
    EXPECT_TRUE(QTest::qWaitFor([&] { return links.size() == 1; }, 10000));
}

TEST_F(ControllerTest, AfterItsDestructionNothingIsEmittedAndItsPeerHasLeft) {
    InProcessRouter router;
    ASSERT_TRUE(router.Listening());
    auto controller = MakeJoinedController(router);
    Record(*controller);
    TestPeer linkora(Ipc::Constants::kLinkoraPeerId);
    // qWaitFor would deliver the link while waiting and leave nothing pending for the destruction
    // below.
    WaitableLogCapture log;
    SendMagicLink(linkora, doxentaId, "magiclink/?code=ABC");
    // Received and posted to the GUI thread, which has not run since.
    ASSERT_TRUE(log.WaitFor("sign-in link received", std::chrono::seconds(10))) << log.dump();
    // The queued call has the controller as its context object, so Qt discards it here and the
    // event processing below finds nothing to emit.
    controller.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Joined(router); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(links.isEmpty());
}

}  // namespace
