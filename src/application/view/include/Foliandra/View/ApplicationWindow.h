#pragma once

#include <Foliandra/View/TabData.h>

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSet>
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

// One editor window: the menu bar, the tabs of its documents and start pages, the view state
// of every tab, and the close sequence. Only the windows controller creates windows.
class ApplicationWindow : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(int width READ width NOTIFY sizeChanged)
    Q_PROPERTY(int height READ height NOTIFY sizeChanged)
public:
    enum OpeningMode { OpenReadMode = 0, OpenEditMode = 1, OpenAnnotationMode = 2, OpenFSPPreviewMode = 3 };
    Q_ENUM(OpeningMode)

    // Where a window opens: the room on the screen of a point, frame allowed for, and a
    // window's geometry fitted into such a room (kept when it fits, else shrunk and centred).
    static QRect RoomFor(const QPoint& at);
    static QRect FittedInto(const QRect& window, const QRect& room);

    // Starts with one empty tab.
    ApplicationWindow(QQmlApplicationEngine* engine,
                      const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                      const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
                      const std::shared_ptr<ModelController>& modelController,
                      const std::shared_ptr<Settings::SettingsController>& settingsController,
                      QPointer<const FilesModel> recentFilesModel,
                      const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
                      const std::shared_ptr<const IGSHelper>& gsHelper,
                      const std::shared_ptr<GuiController>& guiController, int windowId,
                      QWidget* parent = nullptr);
    // Starts with the tab carried over from another window.
    ApplicationWindow(QQmlApplicationEngine* engine,
                      const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                      const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
                      const std::shared_ptr<ModelController>& modelController,
                      const std::shared_ptr<Settings::SettingsController>& settingsController,
                      QPointer<const FilesModel> recentFilesModel,
                      const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
                      const std::shared_ptr<const IGSHelper>& gsHelper,
                      const std::shared_ptr<GuiController>& guiController, int windowId, TabData tabData,
                      QWidget* parent = nullptr);
    ~ApplicationWindow() override;

    // Restores a minimized window, shows, raises and activates it; a modal dialog that is open
    // is raised over it.
    Q_INVOKABLE void activateWindow();
    // Gives the keyboard to the active tab's page view, as after a modal dialog closed.
    void FocusPageView();
    Q_INVOKABLE void switchToUnsavedDocumentTab();
    // Asks for the presentation of the active tab's document.
    Q_INVOKABLE void toggleFullScreen();
    // Opens the files; each opened document takes the mode unless it forbids editing.
    Q_INVOKABLE void openDocumentWithMode(QList<QUrl> urls, Zarvel::PDF::UI::ApplicationWindow::OpeningMode mode,
                                          QString source);
    // The same with the files chosen in the "Open File" dialog.
    Q_INVOKABLE void openDocumentWithMode(Zarvel::PDF::UI::ApplicationWindow::OpeningMode mode, QString source);
    Q_INVOKABLE bool isActiveWindow();

    // For the windows controller.
    void AddDocumentTab(int documentId);
    void CloseDocumentTab(int documentId);
    // The document's tab shows the document read again from its file; false without that tab.
    bool ShowReloadedDocument(int documentId, int reloadedId);
    void AppendTab(TabData tabData);
    // Only on a window that has a tab.
    TabData TakeActiveTab();
    // -1 when the active tab shows no document or there is no tab.
    int GetActiveDocumentId() const;
    QSet<int> GetOpenedDocumentIds() const;
    bool IsFramelessStaysOnTop() const;
    // The frameless window that follows the mouse while a tab is dragged out.
    void SetFramelessStaysOnTop(bool on);
    bool IsPresenting() const;
    // Hides the window while its document is presented full-screen.
    void SetPresenting(bool on);
    // Asked before the window closes: true while a cloud synchronisation runs.
    void SetSyncRunningCheck(std::function<bool()> check);

signals:
    void addImage();
    void addSignature();
    void closeWindowRequested();
    void copyPage();
    void deletePages();
    void extractPage();
    void openSearchMode();
    // The print key on a document that forbids printing: its tab answers as its toolbar does.
    void printProtected();
    void pastePage();
    void rotatePageLeft();
    void rotatePageRight();
    void rotatePage180();
    void savePageAsImage();
    void sizeChanged();
    void zoomIn();
    void zoomOut();
    void slidaraRequested(int documentId);
    void Focused();
    void FocusLost();
    void Moved(int windowId, QRect geometry);
    void Released(int windowId);
    void IsFramelessStaysOnTopChanged();
    void OpenCurrentTabIntoNewWindowRequested(Zarvel::PDF::UI::TabData tabData);
    void OpenTabIntoNewWindowRequested(Zarvel::PDF::UI::TabData tabData);
    void TabMovedFromWindow(Zarvel::PDF::UI::TabData tabData);
    void OpenNewWindowRequested();
    void ShowMergeWindowRequested();
    void ShowConvertWindowRequested();
    void copyByHotkey();
    void pasteByHotkey();

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Impl;

    // Construction steps around the first tab: the menu bar, the tab widget and the metatypes
    // before it; the window set-up and the actions after it.
    void BuildUserInterface(const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                            const FilesModel* recentFilesModel);
    void AddStartPageUnlessStartupFilesCome();
    void FinishConstruction();
    void SetUpWindow();
    void ConnectActions();
    QString MakeWindowTitle() const;
    void OnTabSwitchRequested(const QUrl& filePath);

    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::UI
