#pragma once

#include <AppUtils/PeerCredentials.h>
#include <Ipc/Task.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::UniqueIPC {

struct RouterOptions {
    // A connection must say hello this soon.
    std::chrono::milliseconds helloLimit{5000};
    // The router ends this long after its last joined peer left, or after starting with none;
    // connections that never join do not count.
    std::chrono::milliseconds idleLimit{30000};
    // Joined peers, and apart from them connections that have not joined yet.
    std::size_t maxPeers = 64;
    std::size_t maxJoining = 16;
    // Which process may join; the same user by default.
    App::PeerCheck peerCheck = App::IsSameUserPeer;
    // Sees every task a peer sent, sender stamped, before it is routed (on the router's thread).
    std::function<void(const Task&)> taskObserver;
};

// One routing domain over the sockets of the router table, served on the thread that calls Run.
class Router {
public:
    enum class ListenResult {
        Listening,
        AlreadyRunning,  // another router serves this user's sockets
        Failed,          // no safe socket folder, or a socket could not be bound
    };

    explicit Router(RouterOptions options = {});
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    ListenResult Listen();
    // Serves until the idle limit, until a socket path no longer names this router's socket,
    // or until Stop. Removes its own sockets on the way out.
    void Run();
    // From any thread.
    void Stop();

    // The joined peer ids, in the order they joined; from any thread.
    std::vector<std::string> Members() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The router program: listens and serves; 0 also when another router runs.
int RouterApplicationMain();

}  // namespace Zarvel::UniqueIPC
