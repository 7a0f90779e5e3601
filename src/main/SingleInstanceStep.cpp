#include "SingleInstanceStep.h"

#include "Constants.h"

#include <AppUtils/InstanceHandOver.h>
#include <AppUtils/OtherInstancesHandler.h>
#include <AppUtils/SingleInstance.h>
#include <Ipc/IpcConstants.h>

#include <glog/logging.h>

namespace Zarvel::PDF {

bool BecomeSingleInstance(App::SingleInstance& guard, const QString& instanceId, const QString& pipeName,
                          const QStringList& arguments, const App::PeerCheck& peerCheck) {
    if (guard.isOtherInstanceRunning()) {
        LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: Other instance of Zarvel Doxenta is already exists";
        // A start by the link forwarding program names no file: the running instance would try
        // to open the option as a path.
        const QLatin1String ipcStart(UniqueIPC::Constants::kStartedForActionPrefix);
        if (arguments.size() == 2 && !arguments.last().startsWith(ipcStart)) {
            LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: Try to pass arguments to existing instance";
            App::SendToRunningInstance(pipeName, arguments.last(), Constants::kSecondInstanceTimeoutMs, peerCheck);
            LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: Exiting from second instance";
            return false;
        }
    }
    App::OtherInstancesHandler handler(instanceId);
    handler.SetPeerCheck(peerCheck);
    if (guard.waitForOtherInstance(Constants::kFirstInstanceWaitMs)) {
        return true;
    }
    handler.processInstances(App::OtherInstancesHandler::ActivateRunning);
    if (handler.shouldTerminateApp()) {
        LOG(INFO) << "Zarvel::PDF::BecomeSingleInstance: the running instance came to the front; exiting";
        return false;
    }
    return guard.waitForOtherInstance(Constants::kFirstInstanceLongWaitMs);
}

}  // namespace Zarvel::PDF
