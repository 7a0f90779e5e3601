#pragma once

#include <AppUtils/InstanceHandOver.h>
#include <ProductServices/DefaultApp.h>
#include <ProductServices/UpdateManager.h>

#include <QObject>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace Zarvel::App {
class ICustomizationManager;
class ILifetimeManager;
class ILookAndFeelManager;
class IProductSettingsManager;
}  // namespace Zarvel::App

namespace Zarvel::PDF {

class IApplication;
class IGSHelper;

namespace Settings {
class SettingsController;
}

// The product's application-level controller ("applicationController"): files from other
// instances and from the desktop, the getting-started document, the default-application
// prompt, interface languages, update requests and the end of the program.
class ApplicationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentLocaleIndex READ getCurrentLocaleIndex WRITE setCurrentLocaleIndex NOTIFY
                   currentLocaleIndexChanged)
public:
    // Without an installer, the desktop's one is made.
    ApplicationController(const std::shared_ptr<IGSHelper>& gettingStarted,
                          const std::shared_ptr<App::ICustomizationManager>& customization,
                          const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                          const std::shared_ptr<App::IProductSettingsManager>& productSettings,
                          const std::shared_ptr<Settings::SettingsController>& settingsController,
                          const std::shared_ptr<App::ILifetimeManager>& lifetimeManager,
                          const std::shared_ptr<IApplication>& application,
                          std::unique_ptr<DefaultApp::IAppAsDefaultInstaller> installer = nullptr);
    ~ApplicationController() override;

    // Serves the single-instance server from now on, on a thread of its own, the connections it
    // holds first. Each is read on its own; a whole path is answered as taken and joins the open
    // queue in its order, whatever the GUI thread is doing.
    void ServeOtherInstances(std::unique_ptr<QLocalServer> server);
    // The server goes; a start from now on hears nothing from this run.
    void StopServingOtherInstances();
    void OpenFileFromContextMenu(const QString& path);
    void HandleFirstStart();
    void OnApplicationStarted();
    void OnCheckDefaultApp();

    // Limits of one hand-over: the bytes of its path and how long its connection may take.
    void SetHandOverLimits(int maxBytes, int timeoutMs);

    Q_INVOKABLE void showGettingStarted();
    Q_INVOKABLE QStringList getLanguagesList() const;
    Q_INVOKABLE void checkForUpdates(bool silent);
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE bool setDefaultApp();
    Q_INVOKABLE void hideDefaultAppDialog(bool hide);
    Q_INVOKABLE void handleClosingProgram();

    int getCurrentLocaleIndex() const;
    void setCurrentLocaleIndex(int index);

signals:
    void currentLocaleIndexChanged(int index);
    void showDefaultAppDialog();
    void errorDialogRequested(QString text);
    void addToRecent(QString filePath);
    void openDocument(QString path);
    void openDocument(QString path, QString method);
    void checkForUpdateRequested(Zarvel::App::UpdateManager::SilentMode mode);

private:
    bool DefaultAppPromptMayShow() const;
    // The user's copy of the getting-started document, made when missing; empty on failure.
    QString GettingStartedCopy(const char* caller);

    std::shared_ptr<IApplication> application_;
    std::unique_ptr<DefaultApp::IAppAsDefaultInstaller> installer_;
    std::shared_ptr<Settings::SettingsController> settingsController_;
    std::shared_ptr<App::ILifetimeManager> lifetimeManager_;
    std::shared_ptr<IGSHelper> gettingStarted_;
    QStringList languageNames_;
    std::vector<std::string> localeCodes_;
    std::shared_ptr<App::ICustomizationManager> customization_;
    std::shared_ptr<App::ILookAndFeelManager> lookAndFeel_;
    std::shared_ptr<App::IProductSettingsManager> productSettings_;
    App::HandOverReceiver handOvers_;
};

}  // namespace Zarvel::PDF
