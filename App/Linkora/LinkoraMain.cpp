#include "LinkoraMain.h"

#include "Actions/ActionBackendID.h"
#include "Actions/ActionMagicLink.h"
#include "ArgumentDump.h"
#include "Linkora.h"

#include <AppUtils/CommandLine.h>
#include <AppUtils/Logging.h>
#include <AppUtils/SingleInstance.h>
#include <Customization/CustomizationManager.h>
#include <Ipc/IpcConstants.h>

#include <QCoreApplication>

#include <glog/logging.h>

#include <functional>
#include <utility>
#include <vector>

namespace Zarvel {

namespace {

namespace Ipc = UniqueIPC::Constants;

constexpr char kLogName[] = "Linkora";
const QString kUsage = QStringLiteral(
    "Usage: Linkora LINK\n"
    "Hands a doxenta: link (a sign-in link from the browser) to Folvane, starting it when it\n"
    "does not run. Exits 0 once the link was handed over, 1 when it was not.\n"
    "\n"
    "  -h, --help  show this help and exit\n");
constexpr char kInstanceIdSuffix[] = "_Linkora";
constexpr char kBackendIdKey[] = "backend.id";
constexpr char kMagicLinkKey[] = "magiclink";

// The longest action (5 + 5 + 60 s of waits) and the start of the target.
constexpr std::chrono::milliseconds kGuardWait{80000};

using ActionFactory = std::function<std::unique_ptr<App::IAction>()>;

}  // namespace

std::unique_ptr<App::IAction> MakeLinkAction(const QUrl& link, Linkora* linkora) {
    // Sign-in links have no user part; one that has is no action of ours, and it is not logged.
    const QString authority = link.authority(QUrl::PrettyDecoded | QUrl::RemoveUserInfo);
    const bool withUser = !link.userInfo().isEmpty();
    const QString targetId = QString::fromUtf8(Ipc::kTargetAppId);
    const std::vector<std::pair<QString, ActionFactory>> actions = {
        {QString::fromUtf8(kBackendIdKey),
         [linkora, &targetId] { return std::make_unique<App::ActionBackendID>(linkora, targetId); }},
        {QString::fromUtf8(kMagicLinkKey),
         [linkora, &targetId] { return std::make_unique<App::ActionMagicLink>(linkora, targetId); }},
    };
    const ActionFactory unknown = [&authority]() -> std::unique_ptr<App::IAction> {
        LOG(ERROR) << "Unknown link action: " << ForLog(authority).toUtf8().constData();
        return nullptr;
    };
    for (const auto& [key, factory] : actions) {
        if (key == authority && !withUser) {
            return factory();
        }
    }
    return unknown();
}

QString LinkoraInstanceId(const App::ICustomizationManager& customization) {
    return QString::fromStdString(customization.GetProductNameWithOrgVersioned() + kInstanceIdSuffix);
}

bool WaitForLinkoraGuard(App::SingleInstance& guard, std::chrono::milliseconds limit) {
    if (!guard.isOtherInstanceRunning()) {
        return true;
    }
    // One link at a time: this one goes once the other Linkora has finished.
    LOG(INFO) << "Other Linkora instance is already running";
    if (!guard.waitForOtherInstance(static_cast<int>(limit.count()))) {
        LOG(ERROR) << "Other Linkora instance did not finish";
        return false;
    }
    return true;
}

int LinkoraMain(int argc, char** argv) {
    // Before the log, the lock or the router: "--help" and an unknown option change nothing.
    const App::CommandLine commandLine = App::ParseCommandLine(App::ArgumentsOf(argc, argv).mid(1));
    if (const int exitCode = App::AnswerCommandLine(commandLine, QStringLiteral("Linkora"), kUsage);
        exitCode >= 0) {
        return exitCode;
    }
    App::InitGlog(kLogName);
    App::SetLogBufLevel(-1);
    App::StartLogFile();
    const std::shared_ptr<App::ICustomizationManager> customization =
        std::make_shared<App::CustomizationManager>(ioPath(App::kCustomizationFileName));
    const QString instanceId = LinkoraInstanceId(*customization);
    App::SingleInstance guard(instanceId, App::SingleInstance::Kind::LockOnly);
    if (!WaitForLinkoraGuard(guard, kGuardWait)) {
        return 1;
    }

    QCoreApplication application(argc, argv);  // for the arguments; never run
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        DumpArguments(arguments);
        return 1;
    }

    LOG(INFO) << " Creating Zarvel::Linkora";
    std::unique_ptr<Linkora> linkora;
    try {
        linkora = std::make_unique<Linkora>(customization, Ipc::kTargetAppId);
    } catch (const std::exception& error) {
        LOG(ERROR) << "Failed to create Linkora: " << error.what();
        return 1;
    }

    const QUrl link(arguments[1], QUrl::TolerantMode);
    try {
        const std::unique_ptr<App::IAction> action = MakeLinkAction(link, linkora.get());
        if (action && action->Execute(link)) {
            return 0;
        }
    } catch (const std::exception& error) {
        LOG(ERROR) << "Link action failed: " << error.what();
    }
    DumpArguments(arguments);
    return 1;
}

}  // namespace Zarvel
