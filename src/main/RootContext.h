#pragma once

#include <memory>

class QObject;
class QQmlApplicationEngine;

namespace Zarvel::App {
class ICustomizationManager;
}

namespace Zarvel::PDF {

class AccountGuiController;
class ApplicationController;
class CloudFilesController;
class DoxentaApplication;
class GuiController;
class ModelController;
class RecentFilesController;
struct ProgramParts;
namespace QML {
class GuiLogsController;
}
namespace Settings {
class SettingsController;
}
namespace Statistics {
class StatisticsController;
}

// What the QML root context publishes. A controller that was not made (the cloud's and the
// account's, when signing in is unavailable) is null and gets no property.
struct RootContextServices {
    GuiController* gui = nullptr;
    CloudFilesController* cloudFiles = nullptr;
    RecentFilesController* recentFiles = nullptr;
    ModelController* model = nullptr;
    QObject* convertation = nullptr;
    Statistics::StatisticsController* statistics = nullptr;
    Settings::SettingsController* settings = nullptr;
    QML::GuiLogsController* guiLogs = nullptr;
    std::shared_ptr<App::ICustomizationManager> customization;
    AccountGuiController* accountGui = nullptr;
    ApplicationController* application = nullptr;
    // Qt parent of the utility objects made here, and the sender of LanguageChanged.
    DoxentaApplication* app = nullptr;
};

// The services of a composed program.
RootContextServices RootContextServicesOf(const ProgramParts& parts);

// Fills the engine's root context before any QML document exists, and lets the engine
// retranslate on every language change.
void SetRootContextProperties(QQmlApplicationEngine& engine, const RootContextServices& services);

}  // namespace Zarvel::PDF
