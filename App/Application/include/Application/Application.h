#pragma once

#include <Application/ICrashTracker.h>
#include <Application/ITopManager.h>
#include <Foundation/NotNull.h>
#include <Foundation/URLKeys.h>
#include <ProductServices/ILaunchTypeProcessor.h>

#include <QApplication>

#include <chrono>
#include <memory>

namespace Zarvel::App {

class ISplash;

// The program's QApplication and, at the same time, its service context.
class Application : public QApplication, public ITopManager {
    Q_OBJECT
public:
    // Selects the constructor without the application mutex.
    struct DisableAppMutexT {};
    static const DisableAppMutexT DISABLE_APP_MUTEX;

    Application(int& argc, char** argv, const NotNull<std::shared_ptr<ILifetimeManager>>& lifetime);
    Application(int& argc, char** argv, const NotNull<std::shared_ptr<ILifetimeManager>>& lifetime,
                DisableAppMutexT);
    ~Application() override;

    std::shared_ptr<ICustomizationManager> GetCustomizationManager() const;
    std::shared_ptr<ILookAndFeelManager> GetLookAndFeel() const;
    std::shared_ptr<IApplicationSettingsManager> GetSettingsManager() const;
    std::shared_ptr<IProductSettingsManager> GetProductSettingsManager() const;
    std::shared_ptr<IMailSettingsManager> GetMailSettingsManager() const;
    std::shared_ptr<IInstallerSettingsManager> GetInstallerSettingsManager() const;
    std::shared_ptr<ILaunchTypeProcessor> GetLaunchTypeProcessor() const;
    // Builds the default links manager when none was set; throws when one of its required
    // services is missing.
    std::shared_ptr<ILinksManager> GetLinksManager();
    std::shared_ptr<ICrashTracker> GetCrashTracker() const;
    std::shared_ptr<ExternalStimulus::IGateway> GetExternalStimulusGateway() const;

    void SetCustomizationManager(const std::shared_ptr<ICustomizationManager>& manager);
    void SetLookAndFeel(const std::shared_ptr<ILookAndFeelManager>& manager);
    void SetLaunchTypeProcessor(const std::shared_ptr<ILaunchTypeProcessor>& processor);
    void SetLinksManager(const std::shared_ptr<ILinksManager>& manager);
    void SetCrashTracker(const std::shared_ptr<ICrashTracker>& tracker);
    void SetExternalStimulusGateway(const std::shared_ptr<ExternalStimulus::IGateway>& gateway);

    // The splash until the program has started; empty after.
    std::shared_ptr<ISplash> GetSplash() const;
    // Ignored once the program has started.
    void SetSplash(const std::shared_ptr<ISplash>& splash);

    virtual QString GetUrl(const URLKeys& key);

    // Whole days since "DateOfFirstStart" of the product settings; 0 when it is unreadable.
    int GetDaysPassed() const;

    // True when the product's installer has held its mutex for all of `wait`.
    static bool CheckRunnedInstaller(std::chrono::milliseconds wait = std::chrono::milliseconds(500));

protected:
    // Logs and rethrows standard exceptions that escape an event handler.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Application(int& argc, char** argv, const NotNull<std::shared_ptr<ILifetimeManager>>& lifetime,
                bool withAppMutex);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
