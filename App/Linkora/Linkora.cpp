#include "Linkora.h"

#include <Foundation/AppLocations.h>
#include <Foundation/DurationTimer.h>
#include <Ipc/AppManager.h>
#include <Ipc/ApplicationProcess.h>
#include <Ipc/IpcConstants.h>
#include <Ipc/Peer.h>

#include <QStringList>

#include <glog/logging.h>

namespace Zarvel {

namespace Ipc = UniqueIPC::Constants;

Linkora::Linkora(const std::shared_ptr<App::ICustomizationManager>& customization, const std::string& targetId)
    : Linkora(customization, targetId, WaitLimits()) {}

Linkora::Linkora(const std::shared_ptr<App::ICustomizationManager>& customization, const std::string& targetId,
                 const WaitLimits& limits)
    : customization_(customization),
      targetId_(QString::fromStdString(targetId)),
      invokers_(std::make_shared<UniqueIPC::InvokerStorage>()),
      limits_(limits) {
    invokers_->RegisterInvoker(Ipc::kTaskApiVersion, Ipc::kOnMembersReceived, this, &Linkora::OnMembersReceived);
    invokers_->RegisterInvoker(Ipc::kTaskApiVersion, Ipc::kOnQueryResult, this, &Linkora::OnQueryResult);
    invokers_->RegisterInvoker(Ipc::kTaskApiVersion, Ipc::kOnNewApplication, this, &Linkora::OnNewApplication);

    // Whatever router answers is joined; a second router exits at once.
    const ioPath router = Core::AppLocations::GetLocations().GetProgramFolder() / ioPath(Ipc::kRouterProgramName);
    App::StartDetachedWithoutStreams(QString::fromStdString(router.utf8string()), QStringList());

    try {
        const std::shared_ptr<Time::IDurationTimer> timer =
            Time::Boost::Factory(std::shared_ptr<Time::Boost::IServiceProvider>()).CreateDurationTimer();
        peer_ = UniqueIPC::Peer::Create(Ipc::kLinkoraPeerId, Ipc::kRouterTable, {Ipc::kOfferedApiVersion}, invokers_,
                                        timer);
    } catch (const std::exception& error) {
        LOG(ERROR) << "Failed to create peer: " << error.what();
        throw;
    }
}

Linkora::~Linkora() {
    // The peer's threads call the handlers: they end before the state the handlers use.
    peer_.reset();
}

std::shared_ptr<App::ICustomizationManager> Linkora::GetCustomizationManager() const { return customization_; }

UniqueIPC::IPeer& Linkora::GetPeer() const { return *peer_; }

std::string Linkora::TargetConnectId() const {
    return App::AppManager::GetCurrentConnectId(customization_, targetId_).toStdString();
}

UniqueIPC::Task Linkora::CreateTask(UniqueIPC::TaskDetails::Type type) const {
    const std::string addressee =
        type == UniqueIPC::TaskDetails::Type::Call ? TargetConnectId() : std::string(Ipc::kLinkoraPeerId);
    const std::string sender = peer_->Identity();
    return UniqueIPC::Task(type, sender, addressee, Ipc::kTaskApiVersion);
}

bool Linkora::CheckTargetRunning() {
    {
        // Nothing wakes this wait when the connection comes up: it is seen at a wake-up or at the end.
        std::unique_lock<std::mutex> lock(mutex_);
        if (!condition_.wait_for(lock, limits_.connection, [this] { return peer_->IsConnected(); })) {
            LOG(ERROR) << "Cannot conect to router";
            return false;
        }
    }
    UniqueIPC::Task task = CreateTask(UniqueIPC::TaskDetails::Type::TargetCheck);
    task.SetFunction(Ipc::kCheckTargetRunning, {}, {});
    if (!peer_->Send(task)) {
        return false;
    }

    std::unique_lock<std::mutex> lock(mutex_);
    return condition_.wait_for(lock, limits_.members, [this] { return targetIsMember_; });
}

bool Linkora::WaitForNewApplication() {
    std::unique_lock<std::mutex> lock(mutex_);
    return condition_.wait_for(lock, limits_.announcement, [this] { return newApplication_; });
}

bool Linkora::OnMembersReceived(const std::string& members) {
    // Whole ids only: an id that merely contains the target's is another peer.
    const QString target = QString::fromStdString(TargetConnectId());
    if (QString::fromStdString(members).split(',').contains(target)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            targetIsMember_ = true;
        }
        condition_.notify_one();
    }
    return true;
}

bool Linkora::OnQueryResult(const QString&, bool, const std::string&) { return true; }

bool Linkora::OnNewApplication(const std::string& connectId) {
    if (connectId == TargetConnectId()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            newApplication_ = true;
        }
        condition_.notify_one();
    }
    return true;
}

}  // namespace Zarvel
