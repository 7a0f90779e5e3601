/*
 * Lets a test run a real router inside its own process and talk to it as a joined peer. The router
 * serves on a background thread from construction until destruction. Answers reach the peer on its
 * reader thread, so the received list and the answered flag are shared with the waiting test
 * thread under one mutex. Waiting is a cycle: ask, let the event loop run, look at the list, and
 * ask again when an answer lacked the id or none came.
 */
#include "IpcTestPeers.h"

#include <Foundation/DurationTimer.h>
#include <Ipc/IpcConstants.h>

#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>

namespace Zarvel::Test {

namespace Ipc = UniqueIPC;

TestRouter::TestRouter(Ipc::RouterOptions options) : router_(std::move(options)) {
    listening_ = router_.Listen() == Ipc::Router::ListenResult::Listening;
    if (listening_) {
        thread_ = std::thread([this] { router_.Run(); });
    }
}

TestRouter::~TestRouter() {
    // Run returns only after a stop, so the join below would block for ever without this line. The
    // thread exists only if listening succeeded, hence the joinable test.
    router_.Stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool TestRouter::HasMember(const std::string& id) const {
    const std::vector<std::string> members = router_.Members();
    return std::find(members.begin(), members.end(), id) != members.end();
}

TestPeer::TestPeer(const std::string& id) : invokers_(std::make_shared<Ipc::InvokerStorage>()) {
    invokers_->RegisterInvoker(Ipc::Constants::kTaskApiVersion, Ipc::Constants::kOnMembersReceived, this,
                               &TestPeer::OnMembersReceived);
    peer_ = Ipc::Peer::Create(id, Ipc::Constants::kRouterTable, {Ipc::Constants::kOfferedApiVersion}, invokers_,
                              Time::Boost::Factory().CreateDurationTimer());
}

// The peer goes before the list and mutex that its invoker writes to.
TestPeer::~TestPeer() { peer_.reset(); }

void TestPeer::SendText(const std::string& addressee, const std::string& function, const std::string& value,
                        const std::string& claimedSender) {
    // The router replaces the sender with the id this connection joined under, so a claimed sender
    // shows in the frame sent, not in the task delivered.
    Ipc::Task task(Ipc::TaskDetails::Type::Call, claimedSender.empty() ? peer_->Identity() : claimedSender,
                   addressee, Ipc::Constants::kTaskApiVersion);
    task.SetFunction(function, {Ipc::Constants::kQStringType}, {value});
    peer_->Send(task);
}

bool TestPeer::OnMembersReceived(const std::string& members) {
    const std::lock_guard<std::mutex> lock(mutex_);
    members_.clear();
    for (const QString& member : QString::fromStdString(members).split(',', Qt::SkipEmptyParts)) {
        members_.push_back(member.toStdString());
    }
    answered_ = true;
    return true;
}

void TestPeer::AskForMembers() {
    Ipc::Task task(Ipc::TaskDetails::Type::TargetCheck, peer_->Identity(), peer_->Identity(),
                   Ipc::Constants::kTaskApiVersion);
    task.SetFunction(Ipc::Constants::kCheckTargetRunning, {}, {});
    peer_->Send(task);
    asked_.start();
}

bool TestPeer::WaitForMember(const std::string& id, int ms) {
    return QTest::qWaitFor(
        [&] {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (std::find(members_.begin(), members_.end(), id) != members_.end()) {
                    return true;
                }
                // A new question once the last is answered, or lost while not joined.
                if (asked_.isValid() && !answered_ && asked_.elapsed() < 500) {
                    // A question younger than 500 ms is still open: asking on each turn of the
                    // wait would flood the router.
                    return false;
                }
                // Cleared under the lock and before asking, so an answer that arrives right after
                // the send is not wiped out.
                answered_ = false;
            }
            AskForMembers();
            return false;
        },
        ms);
}

}  // namespace Zarvel::Test
