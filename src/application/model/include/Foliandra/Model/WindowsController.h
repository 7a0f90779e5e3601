#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QQmlApplicationEngine;

namespace Zarvel::App {
class ICustomizationManager;
class ILookAndFeelManager;
}  // namespace Zarvel::App

namespace Zarvel::PDF {
class FilesModel;
class GuiController;
class IGSHelper;
class ModelController;
namespace Settings {
class SettingsController;
}
namespace Statistics {
class StatisticsController;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::UI {

class ApplicationWindow;
class ConvertWindowController;
class MergeWindowController;
struct TabData;

// Creates and owns every main window, keeps them in the order of their last activation,
// routes the model controller's document events to the window concerned, moves dragged tabs
// between windows, opens the convert and merge windows for the current document, asks for
// passwords, and reports when the last window has closed. Published to QML as
// "windowsController". GUI thread only.
class WindowsController : public QObject {
    Q_OBJECT
public:
    WindowsController(QQmlApplicationEngine* engine, const std::shared_ptr<MergeWindowController>& mergeWindowController,
                      const std::shared_ptr<ConvertWindowController>& convertWindowController,
                      const std::shared_ptr<ModelController>& modelController,
                      const std::shared_ptr<Settings::SettingsController>& settingsController,
                      const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
                      const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                      const std::shared_ptr<GuiController>& guiController, const FilesModel* recentFilesModel,
                      const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
                      const std::shared_ptr<const IGSHelper>& gsHelper, const std::function<bool()>& isSyncRunning,
                      QObject* parent = nullptr);
    ~WindowsController() override;

    // The most recently activated window that is not presenting (else the front one); null
    // when no window is open.
    QPointer<ApplicationWindow> GetLastActiveWindow() const;
    void OnActivateMainWindowRequested();

    Q_INVOKABLE int windowsCount();
    Q_INVOKABLE void showConvertWindowRequested();
    Q_INVOKABLE void showConvertWindowAndAppendFilesRequested(QList<QUrl> urls);
    Q_INVOKABLE void showMergeWindowRequested();
    Q_INVOKABLE void showMergeWindowAndAppendFilesRequested(QList<QUrl> urls);
    // Whether a tab of this window may show its dialogs: the active main window, or, when
    // none is active, the last active one.
    Q_INVOKABLE bool isDialogOwner(QObject* window);

signals:
    void AllWindowsClosed();
    void mergeWindowShown();
    void mergeWindowClosing();
    void convertWindowShown();
    void convertWindowClosing();

private:
    struct Impl;

    void ConnectWindow(ApplicationWindow* window);
    ApplicationWindow* CreateApplicationWindow(TabData tabData);
    ApplicationWindow* CreateApplicationWindowWithEmptyTab();
    ApplicationWindow* CreateFramelessApplicationWindowStaysOnTop(TabData tabData);
    // An ordinary new window: the sync test, shown, placed and registered.
    ApplicationWindow* ShowNewWindow(ApplicationWindow* window);
    ApplicationWindow* FindWindowWithDocument(int documentId) const;
    ApplicationWindow* GetIntersectedWindow(const ApplicationWindow* window) const;
    void OnWindowActivated(ApplicationWindow* window);
    void OnWindowClosed(ApplicationWindow* window);
    void OnWindowMoved(ApplicationWindow* window) const;
    void OnWindowReleased(ApplicationWindow* window);
    void OnPasswordRequested(const QUrl& filePath, bool afterWrongPassword);
    void SetUpWindowPosition(ApplicationWindow* window);
    void TryShowConvertWindow(const QList<QUrl>& urls);
    void TryShowMergeWindow();
    void ShowShortcutsWindow();

    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::UI
