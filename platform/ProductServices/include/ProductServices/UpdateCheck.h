#pragma once

#include <ProductServices/UpdateManager.h>

#include <functional>
#include <memory>

class QWidget;

namespace Zarvel::ExternalStimulus {
class IGateway;
}

namespace Zarvel::App {
class ICustomizationManager;
class ILinksManager;
class ILookAndFeelManager;
class IProductSettingsManager;
}  // namespace Zarvel::App

namespace Zarvel::App::UpdateManager {

// What an update check runs with.
struct Initializer {
    QWidget* parent = nullptr;  // the window its message belongs to
    SilentMode silentMode = NotSilent;
    std::function<void()> callback;  // run once the check is over; may be empty
    std::shared_ptr<ExternalStimulus::IGateway> gateway;
    std::shared_ptr<ICustomizationManager> customization;
    std::shared_ptr<IProductSettingsManager> productSettings;
    std::shared_ptr<ILinksManager> links;
    std::shared_ptr<ILookAndFeelManager> lookAndFeel;
};

// Updates of this build come through the system's package manager, so the check only reports:
// a silent check does nothing, a user's check says where updates come from. It never uses
// the network and never downloads or runs anything.
void CheckForUpdates(const Initializer& initializer);

}  // namespace Zarvel::App::UpdateManager
