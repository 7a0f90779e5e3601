#pragma once

#include <Ipc/Peer.h>
#include <Ipc/Router.h>

#include <QElapsedTimer>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zarvel::Test {

// A router of the test's own on the sockets of the test's sandbox, served on a thread of the
// test process until it is destroyed.
class TestRouter {
public:
    explicit TestRouter(UniqueIPC::RouterOptions options = {});
    ~TestRouter();
    TestRouter(const TestRouter&) = delete;
    TestRouter& operator=(const TestRouter&) = delete;

    bool Listening() const { return listening_; }
    bool HasMember(const std::string& id) const;

private:
    UniqueIPC::Router router_;
    bool listening_ = false;
    std::thread thread_;
};

// A peer joined under an id of the test's choosing: sends calls and asks the router for its
// members, wherever the router runs.
class TestPeer {
public:
    explicit TestPeer(const std::string& id);
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    bool IsConnected() const { return peer_->IsConnected(); }
    // A call of `function` with one QString value, the way the link forwarding program sends it;
    // `claimedSender` replaces this peer's identity in the task.
    void SendText(const std::string& addressee, const std::string& function, const std::string& value,
                  const std::string& claimedSender = {});
    // Asks the router for its members, running the event loop meanwhile, until `id` is among
    // them (true) or `ms` have passed.
    bool WaitForMember(const std::string& id, int ms = 20000);

private:
    bool OnMembersReceived(const std::string& members);
    void AskForMembers();

    mutable std::mutex mutex_;
    std::vector<std::string> members_;
    bool answered_ = false;
    QElapsedTimer asked_;
    std::shared_ptr<UniqueIPC::InvokerStorage> invokers_;
    std::unique_ptr<UniqueIPC::IPeer> peer_;
};

}  // namespace Zarvel::Test
