#pragma once

#include <memory>

class QObject;
class QQmlApplicationEngine;

namespace Zarvel::App {
class ICustomizationManager;
}

namespace Zarvel::PDF {

class ApplicationController;
class DoxentaApplication;
class GuiController;
class ModelController;
class RecentFilesController;
namespace QML {
class GuiLogsController;
}
namespace Settings {
class SettingsController;
}
namespace Statistics {
class StatisticsController;
}

// What the QML root context publishes. Controllers of subsystems that are not built yet are
// null and get no property.
struct RootContextServices {
    GuiController* gui = nullptr;
    RecentFilesController* recentFiles = nullptr;
    ModelController* model = nullptr;
    QObject* convertation = nullptr;
    Statistics::StatisticsController* statistics = nullptr;
    Settings::SettingsController* settings = nullptr;
    QML::GuiLogsController* guiLogs = nullptr;
    std::shared_ptr<App::ICustomizationManager> customization;
    QObject* accountGui = nullptr;
    ApplicationController* application = nullptr;
    // Qt parent of the utility objects made here, and the sender of LanguageChanged.
    DoxentaApplication* app = nullptr;
};

// Fills the engine's root context before any QML document exists, and lets the engine
// retranslate on every language change.
void SetRootContextProperties(QQmlApplicationEngine& engine, const RootContextServices& services);

}  // namespace Zarvel::PDF
