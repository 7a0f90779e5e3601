#pragma once

#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabPageState.h>

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QShortcut;

namespace Zarvel::PDF {
class PagesModel;
}

namespace Zarvel::PDF::UI {

// Every menu and item of the bar by object name, and the language group.
struct MenuBarForm {
    std::map<QString, QMenu*> menus;
    std::map<QString, QAction*> items;
    QActionGroup* languagesGroup = nullptr;

    QMenu* Menu(const QString& name) const { return menus.at(name); }
    QAction* Item(const QString& name) const { return items.at(name); }
};

// What the item states depend on, read afresh for every update.
struct MenuInputs {
    PagesModel* model = nullptr;  // the active tab's document; null without one
    TabPageState::EditMode editMode = TabPageState::EditMode::None;
    TabPageState::PreviewMode previewMode = TabPageState::PreviewMode::None;
    TabPageState::ZoomMode zoomMode = TabPageState::ZoomMode::FreeSize;
    bool anyPageSelected = false;
    bool allPagesSelected = false;
    int tabCount = 0;
    bool pagesClipboardEmpty = true;
    bool recentEmpty = true;
    bool autoUpdate = true;
    bool sendStatistics = true;
};

class MenuBar::Impl : public QObject {
public:
    // A menu item bound to a key, with the action id it answers to.
    struct Binding {
        QAction* item;
        QString actionId;
    };

    Impl(MenuBar* bar, ApplicationWindow* window, std::shared_ptr<ModelController> modelController,
         std::shared_ptr<Settings::SettingsController> settingsController,
         std::shared_ptr<Statistics::StatisticsController> statisticsController,
         std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
         std::shared_ptr<const App::ICustomizationManager> customization, const FilesModel* recentFiles,
         TabPagesModel* tabPagesModel, std::shared_ptr<Util::ShortcutProvider> shortcutProvider);

    void SetupMenus();
    void ConnectMenus();
    void Retranslate();
    void FillLanguageMenu();
    void UpdateRecentFilesSubMenu();
    // The window's keys for the bound items, and the listener that catches unhandled presses.
    void BuildShortcuts(QWidget* window);

    // Item states (their own source file).
    int ActiveDocumentId() const;
    MenuInputs ReadInputs() const;
    void UpdateFileMenu(const MenuInputs& in);
    void UpdateEditMenu(const MenuInputs& in);
    void UpdateSignatureMenu(const MenuInputs& in);
    void UpdateManagePagesMenu(const MenuInputs& in);
    void UpdateViewMenu(const MenuInputs& in);
    void UpdateTabMenu(const MenuInputs& in);
    void UpdateWindowMenu(const MenuInputs& in);
    void UpdateSettingsMenu(const MenuInputs& in);
    void UpdateMenus();
    // The menu's update, then the statistics event of the visible bar's menus.
    void OnMenuAboutToShow(const QString& menuName);

    void SetEnabled(const QString& itemName, bool enabled);
    void UpdateControls(QObject* object) const;

    MenuBar* bar;
    MenuBarForm form;
    ApplicationWindow* window;
    std::shared_ptr<ModelController> modelController;
    std::shared_ptr<Settings::SettingsController> settingsController;
    std::shared_ptr<Statistics::StatisticsController> statisticsController;
    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel;
    std::shared_ptr<const App::ICustomizationManager> customization;
    QPointer<const FilesModel> recentFiles;
    QPointer<TabPagesModel> tabPagesModel;
    std::shared_ptr<Util::ShortcutProvider> shortcutProvider;
    std::vector<Binding> bindings;
};

}  // namespace Zarvel::PDF::UI
