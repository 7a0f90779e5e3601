#include "Constants.h"
#include "Program.h"

#include <AppUtils/Logging.h>
#include <AppUtils/StartupTrace.h>
#include <Application/Application.h>
#include <Application/DisplaySettings.h>
#include <Crashwell/CrashFilter.h>
#include <Customization/CustomizationManager.h>
#include <Foundation/CallStack.h>

#include <QStandardPaths>

#include <memory>

int main(int argc, char** argv) {
    using namespace Zarvel;
    App::MarkStartupStep("main");
    if (App::Application::CheckRunnedInstaller()) {
        return 0;
    }
    StackDebugInfo::Descr scope(__FILE__, "main");
    App::HighDpiFix();
    const std::string crashFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/" +
        PDF::Constants::kCrashFolder;
    const auto crashFilter = Core::CrashFilter::Install(crashFolder);
    auto customization = std::make_shared<App::CustomizationManager>(ioPath(PDF::Constants::kCustomizationFile));
    App::InitGlog(customization->GetProductSettingsId());
    App::SetLogBufLevel(-1);
    return PDF::RunProgram(argc, argv, std::move(customization), crashFolder);
}
