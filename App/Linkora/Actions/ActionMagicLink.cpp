#include "Actions/ActionMagicLink.h"

#include "Actions/ActionUtils.h"
#include "Linkora.h"

#include <Ipc/IpcConstants.h>
#include <Ipc/ArgToString.h>

#include <glog/logging.h>

namespace Zarvel::App {

namespace Ipc = UniqueIPC::Constants;

ActionMagicLink::ActionMagicLink(Linkora* linkora, const QString& targetId) : linkora_(linkora), targetId_(targetId) {}

bool ActionMagicLink::Execute(const QUrl& link) {
    // "doxenta://magiclink/?code=…" becomes "magiclink/?code=…".
    const QString text = link.toString(QUrl::RemoveScheme | QUrl::PrettyDecoded).mid(2);
    if (!EnsureTargetAppRunning(linkora_, targetId_, {Ipc::kMagicLinkStartArgument})) {
        return false;
    }
    UniqueIPC::Task task = linkora_->CreateTask(UniqueIPC::TaskDetails::Type::Call);
    task.SetFunction(Ipc::kMagicLinkAction, {Ipc::kQStringType}, {UniqueIPC::details::ArgToString(text)});
    if (!linkora_->GetPeer().Send(task)) {
        LOG(ERROR) << "The magic link was not sent to the app";
        return false;
    }
    LOG(INFO) << "Successfully sent magic link to app";
    return true;
}

}  // namespace Zarvel::App
