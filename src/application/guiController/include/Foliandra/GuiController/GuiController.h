#pragma once

#include <Foliandra/QML/FontListModel.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QQmlContext;

namespace Zarvel::App {
class ICustomizationManager;
class ILinksManager;
class ILookAndFeelManager;
}  // namespace Zarvel::App

namespace Zarvel::PDF {

class IFontProvider;
class MenuController;

// The QML side's service object ("guiController"): custom cursors of the page view, shortcut
// texts, the fonts model, the home page link, and QML and menu requests passed on as signals.
class GuiController : public QObject {
    Q_OBJECT
public:
    GuiController(const std::shared_ptr<App::ILinksManager>& links,
                  const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                  const std::shared_ptr<App::ICustomizationManager>& customization,
                  const std::shared_ptr<IFontProvider>& fontProvider, QObject* parent = nullptr);
    ~GuiController() override;

    // Publishes "menuController", "guiController" and "fontsModel", in this order.
    void AttachToQmlContext(QQmlContext* context);
    std::shared_ptr<MenuController> GetMenuController();
    // Fills the fonts model from the provider's families and styles, once.
    void SetSystemFontProvider(const std::shared_ptr<IFontProvider>& fontProvider);

    Q_INVOKABLE void setCustomCursor(QString name, int rotateAngle);
    Q_INVOKABLE void setCustomCursor(QString name);
    Q_INVOKABLE void restoreDefaultCursor();
    Q_INVOKABLE bool isCustomCursorSet();
    Q_INVOKABLE QString getShortcutText(int key);
    Q_INVOKABLE QString getShortcutText(QString keySequence);
    Q_INVOKABLE void homepageLinkActivated();
    Q_INVOKABLE void clearRecentClicked();
    Q_INVOKABLE void removeRecentFiles(QStringList filePaths);
    Q_INVOKABLE void renameRecentFiles(QStringList oldFilepaths, QString newFilename);
    Q_INVOKABLE void retrieveFilesListFromCloud();
    Q_INVOKABLE void reloadStyleSheet();

signals:
    void LocaleChanged(int index);
    void OpenGettingStarted();
    void CheckForUpdates();
    void ClearRecentClicked();
    void RemoveRecentFilesRequested(QStringList filePaths);
    void RenameRecentFilesRequested(QStringList oldFilepaths, QString newFilename);
    void RetrieveFilesListFromCloudRequested();

private:
    std::shared_ptr<App::ILinksManager> links_;
    std::shared_ptr<IFontProvider> fontProvider_;
    std::shared_ptr<MenuController> menuController_;
    bool customCursorSet_ = false;
    QML::FontListModel fontsModel_;
};

}  // namespace Zarvel::PDF
