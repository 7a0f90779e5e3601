#pragma once

#include <AppUtils/PeerCredentials.h>
#include <Foundation/DurationTimer.h>
#include <Ipc/InvokerStorage.h>
#include <Ipc/Task.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::UniqueIPC {

// One member of a router's domain.
class IPeer {
public:
    virtual ~IPeer() = default;

    // Hands the task to the router: true once its frame is written to the router connection.
    // A task that fails the checks, or comes while not joined, is dropped with a warning: false.
    virtual bool Send(const Task& task) = 0;
    // The peer id this peer joins under, its sender identity.
    virtual std::string Identity() const = 0;
    // True while joined to a router.
    virtual bool IsConnected() const = 0;
};

struct PeerOptions {
    // How long Create waits for the first join; zero returns at once.
    std::chrono::milliseconds joinWait{2000};
    // Pause between join attempts while not joined.
    std::chrono::milliseconds retryInterval{200};
    // Which process may be the router; the same user by default.
    App::PeerCheck routerCheck = App::IsSameUserPeer;
};

class Peer {
public:
    // Joins, under `id`, the first router of `routers` (name to endpoint, in map order) that
    // accepts it, and keeps trying in the background while not joined. Returns once joined or
    // when the join wait is over. Invokers run on the peer's own reader thread. Throws
    // std::runtime_error for an invalid id or an unsafe socket folder.
    static std::unique_ptr<IPeer> Create(const std::string& id, const std::map<std::string, std::string>& routers,
                                         const std::vector<ApiVersion>& versions,
                                         const std::shared_ptr<InvokerStorage>& invokers,
                                         const std::shared_ptr<Time::IDurationTimer>& timer);
    static std::unique_ptr<IPeer> Create(const std::string& id, const std::map<std::string, std::string>& routers,
                                         const std::vector<ApiVersion>& versions,
                                         const std::shared_ptr<InvokerStorage>& invokers,
                                         const std::shared_ptr<Time::IDurationTimer>& timer,
                                         const PeerOptions& options);
};

}  // namespace Zarvel::UniqueIPC
