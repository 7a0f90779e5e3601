#pragma once

#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/TabsController.h>

#include <QPointer>

#include <functional>
#include <memory>

namespace Zarvel::PDF {
class MenuController;
class SaveDialogStrategy;
namespace Util {
class ShortcutProvider;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::UI {

class MenuBar;
class TabPagesModel;
class TabWidget;

// The window's state, shared by the window's and its actions' sources.
struct ApplicationWindow::Impl {
    Impl(ApplicationWindow* window, QQmlApplicationEngine* engine,
         const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
         const std::shared_ptr<ModelController>& modelController,
         const std::shared_ptr<Settings::SettingsController>& settingsController,
         const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
         const std::shared_ptr<const IGSHelper>& gsHelper, const std::shared_ptr<GuiController>& guiController,
         int windowId);
    ~Impl();

    // The active tab's view state gets the value; nothing when no row is active.
    void SetActiveRole(int role, const QVariant& value) const;

    std::shared_ptr<Util::ShortcutProvider> shortcutProvider;
    std::shared_ptr<const App::ICustomizationManager> customizationManager;
    std::shared_ptr<ModelController> modelController;
    std::shared_ptr<Settings::SettingsController> settingsController;
    std::shared_ptr<Statistics::StatisticsController> statisticsController;
    std::shared_ptr<GuiController> guiController;
    std::shared_ptr<MenuController> menuController;
    QPointer<TabPagesModel> tabPagesModel;
    std::shared_ptr<SaveDialogStrategy> saveStrategy;
    TabsController tabsController;
    std::function<bool()> syncRunningCheck;
    MenuBar* menuBar = nullptr;
    QPointer<TabWidget> tabWidget;
    int windowId;
    bool framelessStaysOnTop = false;
    bool presenting = false;
    // The tabs have gone after their saves answered; the next close event ends the window.
    bool closeApproved = false;
    bool closed = false;  // a close event was accepted
    OpeningMode pendingOpeningMode = OpenReadMode;
};

}  // namespace Zarvel::PDF::UI
