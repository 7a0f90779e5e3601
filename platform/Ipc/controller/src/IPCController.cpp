#include <IpcController/IPCController.h>

#include <Foundation/AppLocations.h>
#include <Foundation/DurationTimer.h>
#include <Ipc/AppManager.h>
#include <Ipc/ApplicationProcess.h>
#include <Ipc/IpcConstants.h>
#include <Ipc/Peer.h>

#include <QMetaObject>
#include <QStringList>
#include <QThreadPool>

#include <glog/logging.h>

namespace Zarvel::IPCController {

namespace Ipc = UniqueIPC;

struct IPCController::Impl {
    explicit Impl(IPCController* owner) : owner(owner) {}

    // On the peer's reader thread. Only Linkora may send sign-in links: the router stamps every
    // task's sender with the id its connection joined under.
    bool OnMagicLinkAction(const Ipc::Task& task, const QString& link) {
        if (task.GetSender() != Ipc::Constants::kLinkoraPeerId) {
            LOG(WARNING) << "Zarvel::IPCController::IPCController: dropped " << Ipc::Constants::kMagicLinkAction
                         << " from " << task.GetSender();
            return false;
        }
        LOG(INFO) << "Zarvel::IPCController::IPCController: sign-in link received";
        // Qt drops the call when the controller is gone by then.
        IPCController* controller = owner;
        QMetaObject::invokeMethod(
            controller, [controller, link] { emit controller->HandleMagicLink(link); }, Qt::QueuedConnection);
        return true;
    }

    IPCController* owner;
    std::shared_ptr<Ipc::InvokerStorage> invokers = std::make_shared<Ipc::InvokerStorage>();
    std::unique_ptr<Ipc::IPeer> peer;
};

namespace {

// When a router already serves this user, the new one ends at once, so the result is not
// looked at. Started from a pool thread: starting a process waits for its exec, which the
// start-up need not, since the peer joins in the background.
void StartRouterProgram() {
    const QString program = QString::fromStdString(
        (Core::AppLocations::GetLocations().GetProgramFolder() / Ipc::Constants::kRouterProgramName).utf8string());
    QThreadPool::globalInstance()->start([program] { App::StartDetachedWithoutStreams(program, QStringList()); });
}

}  // namespace

IPCController::IPCController(const std::shared_ptr<App::ICustomizationManager>& customization)
    : impl_(std::make_unique<Impl>(this)) {
    impl_->invokers->RegisterInvoker(Ipc::Constants::kTaskApiVersion, Ipc::Constants::kMagicLinkAction, impl_.get(),
                                     &Impl::OnMagicLinkAction);
    StartRouterProgram();
    const std::string id =
        App::AppManager::GetCurrentConnectId(customization, Ipc::Constants::kTargetAppId).toStdString();
    Ipc::PeerOptions options;
    options.joinWait = std::chrono::milliseconds(0);  // joins in the background
    impl_->peer = Ipc::Peer::Create(id, Ipc::Constants::kRouterTable, {Ipc::Constants::kOfferedApiVersion},
                                    impl_->invokers, Time::Boost::Factory().CreateDurationTimer(), options);
}

IPCController::~IPCController() { impl_->peer.reset(); }

}  // namespace Zarvel::IPCController
