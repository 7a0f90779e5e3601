#pragma once

#include <Application/Extensions/AutoUpdateRequester.h>
#include <Application/Extensions/EmailCollector.h>
#include <Application/Extensions/ExtensionManager.h>
#include <Application/Extensions/InstallerUpdater.h>
#include <Application/Extensions/InstanciaUpdater.h>
#include <Application/LookAndFeel/PreferredBrowser.h>

namespace Zarvel::PDF {

// The program's start-up extensions, each with its collaborators in constructor order.
using StartupExtensionManager = App::ExtensionManager<
    App::Helpers::Creator<App::PreferredBrowser, App::ILookAndFeelManager, App::IProductSettingsManager,
                          App::IInstallerSettingsManager>,
    App::Helpers::Creator<App::InstanciaUpdater, App::IProductSettingsManager>,
    App::Helpers::Creator<App::InstallerUpdater, App::IProductSettingsManager>,
    App::Helpers::Creator<App::EmailCollector, App::ICustomizationManager, App::ILinksManager,
                          App::IMailSettingsManager, App::ILaunchTypeProcessor, ExternalStimulus::IGateway>,
    App::Helpers::Creator<App::AutoUpdateRequester, App::ICustomizationManager, App::IProductSettingsManager>>;

}  // namespace Zarvel::PDF
