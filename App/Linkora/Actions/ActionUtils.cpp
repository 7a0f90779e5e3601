#include "Actions/ActionUtils.h"

#include "Linkora.h"

#include <Ipc/ApplicationProcess.h>

#include <glog/logging.h>

namespace Zarvel::App {

bool EnsureTargetAppRunning(Linkora* linkora, const QString& targetId, const std::vector<std::string>& startArguments) {
    const std::unique_ptr<IApplicationProcess> process = ApplicationProcessFactory::createInternalApplicationProcess(
        linkora->GetCustomizationManager(), targetId.toStdString(), startArguments);
    if (process->IsRunning()) {
        if (!linkora->CheckTargetRunning()) {
            LOG(ERROR) << "App is running, but not avaliable by ipc";
            return false;
        }
    } else {
        LOG(INFO) << "Target app is not started. Starting it...";
        if (!process->Start()) {
            LOG(ERROR) << "App can`t be started, shutting down Linkora";
            return false;
        }
    }
    if (linkora->CheckTargetRunning() || linkora->WaitForNewApplication()) {
        return true;
    }
    LOG(ERROR) << "App wasn`t started, shutting down Linkora";
    return false;
}

}  // namespace Zarvel::App
