#pragma once

#include <Customization/ICustomizationManager.h>
#include <Ipc/Peer.h>
#include <Ipc/InvokerStorage.h>
#include <Ipc/Task.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace Zarvel {

// Linkora's peer at the local router: joins it, answers whether the target application is
// reachable and builds the tasks the link actions send. The router calls the handlers on the
// peer's own thread while the main thread waits.
class Linkora {
public:
    // How long each wait may take; only tests shorten them.
    struct WaitLimits {
        std::chrono::milliseconds connection{5000};
        std::chrono::milliseconds members{5000};
        std::chrono::milliseconds announcement{60000};
    };

    // Throws std::exception when the peer cannot be made.
    Linkora(const std::shared_ptr<App::ICustomizationManager>& customization, const std::string& targetId);
    Linkora(const std::shared_ptr<App::ICustomizationManager>& customization, const std::string& targetId,
            const WaitLimits& limits);
    ~Linkora();
    Linkora(const Linkora&) = delete;
    Linkora& operator=(const Linkora&) = delete;

    std::shared_ptr<App::ICustomizationManager> GetCustomizationManager() const;

    // Type 0 goes to the target, any other type to Linkora's own id.
    UniqueIPC::Task CreateTask(UniqueIPC::TaskDetails::Type type) const;
    // True when the peer has joined the router and the router lists the target.
    bool CheckTargetRunning();
    // True when the target has announced itself in time.
    bool WaitForNewApplication();

    // The peer that the actions send their tasks through.
    UniqueIPC::IPeer& GetPeer() const;

    bool OnMembersReceived(const std::string& members);
    bool OnQueryResult(const QString& text, bool flag, const std::string& details);
    bool OnNewApplication(const std::string& connectId);

private:
    std::string TargetConnectId() const;

    std::shared_ptr<App::ICustomizationManager> customization_;
    std::shared_ptr<UniqueIPC::IPeer> peer_;
    QString targetId_;
    std::mutex mutex_;  // guards both flags
    std::condition_variable condition_;
    bool targetIsMember_ = false;
    bool newApplication_ = false;
    std::shared_ptr<UniqueIPC::InvokerStorage> invokers_;
    WaitLimits limits_;
};

}  // namespace Zarvel
