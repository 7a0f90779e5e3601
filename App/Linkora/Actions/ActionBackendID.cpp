#include "Actions/ActionBackendID.h"

#include "Linkora.h"

#include <Ipc/ApplicationProcess.h>
#include <Ipc/IpcConstants.h>

#include <glog/logging.h>

namespace Zarvel::App {

namespace Ipc = UniqueIPC::Constants;

ActionBackendID::ActionBackendID(Linkora* linkora, const QString& targetId) : linkora_(linkora), targetId_(targetId) {}

bool ActionBackendID::Execute(const QUrl& link) {
    LOG(INFO) << "Check if target app is running";
    const std::unique_ptr<IApplicationProcess> process = ApplicationProcessFactory::createInternalApplicationProcess(
        linkora_->GetCustomizationManager(), targetId_.toStdString(), {});
    if (process->IsRunning() && linkora_->CheckTargetRunning()) {
        UniqueIPC::Task task = linkora_->CreateTask(UniqueIPC::TaskDetails::Type::Call);
        task.SetFunction(Ipc::kBackendIDAction, {Ipc::kStdStringType}, {link.toString().toStdString()});
        if (linkora_->GetPeer().Send(task)) {
            LOG(INFO) << "Backend.id request successfully sent to app";
            return true;
        }
        LOG(ERROR) << "The backend.id request was not sent to the app";
        return false;
    }
    LOG(ERROR) << "Can't send backend.id request, target app is not running";
    return false;
}

}  // namespace Zarvel::App
