#pragma once

#include <ProductServices/UpdateCheck.h>

#include <Foliandra/App/IApplication.h>
#include <Foliandra/Statistics/ICrashTracker.h>
#include <Foundation/ioPath.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <list>
#include <memory>
#include <vector>

namespace Zarvel::App {
class ICrashTracker;
class ICustomizationManager;
class ILinksManager;
class ILookAndFeelManager;
class IProductSettingsManager;
class ISecureStorage;
class ISettingsManager;
}  // namespace Zarvel::App

namespace Zarvel::ExternalStimulus {
class IGateway;
}

namespace Zarvel::PDF {
namespace Cloud {
class ZarvelCloudProtocolProxy;
}

class AbstractFileManager;
class DoxentaApplication;
class IFileSystem;
class IHashCalculator;
class ModelController;
namespace Web {
class IAccount;
}

// A new hash calculator and file system, for one consumer alone.
struct FileServices {
    std::shared_ptr<IHashCalculator> hash;
    std::shared_ptr<IFileSystem> fileSystem;
};
FileServices NewFileServices();
// Reads the files' hashes into the program's cache off the GUI thread.
void PrefetchHashes(std::vector<ioPath> paths);
// Ends that reading at once, the file being read left unhashed; later prefetches do nothing.
void StopPrefetchingHashes();
// Tests watch every pair that is made; an empty function stops watching.
void SetFileServicesWatcher(std::function<void(const FileServices&)> watcher);

// The user account (signing in); tests replace the maker, an empty function restores it.
using AccountMaker = std::function<std::shared_ptr<Web::IAccount>(
    const std::shared_ptr<const App::ILinksManager>&, const std::shared_ptr<const App::ICustomizationManager>&)>;
// The account's store, being opened in the background; none (an invalid future) while a test's
// maker makes the account.
std::future<std::unique_ptr<App::ISecureStorage>> OpenAccountStore(const App::ICustomizationManager& customization);
// With the store that OpenAccountStore opens; a maker of tests ignores it.
std::shared_ptr<Web::IAccount> MakeAccount(const std::shared_ptr<const App::ILinksManager>& links,
                                           const std::shared_ptr<const App::ICustomizationManager>& customization,
                                           std::future<std::unique_ptr<App::ISecureStorage>> store);
void SetAccountMaker(AccountMaker maker);

class IIPCController;

// The receiving end of links forwarded over the local IPC, or empty when it cannot be made
// (both logged); the program goes on without it.
std::shared_ptr<IIPCController> CreateIpcController(const std::shared_ptr<App::ICustomizationManager>& customization);
// Tests replace what CreateIpcController constructs; an empty function restores it.
using IpcControllerMaker =
    std::function<std::shared_ptr<IIPCController>(const std::shared_ptr<App::ICustomizationManager>&)>;
void SetIpcControllerMaker(IpcControllerMaker maker);

// The application controller's view of the application object; harmless once it is gone.
class ApplicationProxy : public IApplication {
public:
    explicit ApplicationProxy(DoxentaApplication* application);
    bool IsOpenWithUsed() const override;
    void Quit() override;

private:
    QPointer<DoxentaApplication> application_;
};

// Statistics' view of the application core's crash tracker, which may be absent.
class ProxyCrashTracker : public ICrashTracker {
public:
    explicit ProxyCrashTracker(std::shared_ptr<App::ICrashTracker> tracker);
    std::string SessionId() const override;
    std::deque<std::string> BadSessionsList() const override;

private:
    std::shared_ptr<App::ICrashTracker> tracker_;
};

// Starts the update check of the update layer with the services it needs.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    using CheckFunction = std::function<void(const App::UpdateManager::Initializer&)>;

    UpdateChecker(std::shared_ptr<ExternalStimulus::IGateway> gateway,
                  std::shared_ptr<App::ICustomizationManager> customization,
                  std::shared_ptr<App::IProductSettingsManager> productSettings,
                  std::shared_ptr<App::ILinksManager> links, std::shared_ptr<App::ILookAndFeelManager> lookAndFeel);

    void RunUpdateCheck(App::UpdateManager::SilentMode mode);
    // The check that runs; the update layer's CheckForUpdates unless replaced.
    void SetCheckFunction(CheckFunction check);

private:
    std::shared_ptr<ExternalStimulus::IGateway> gateway_;
    std::shared_ptr<App::ICustomizationManager> customization_;
    std::shared_ptr<App::IProductSettingsManager> productSettings_;
    std::shared_ptr<App::ILinksManager> links_;
    std::shared_ptr<App::ILookAndFeelManager> lookAndFeel_;
    CheckFunction check_;
};

// The look-and-feel manager over the program folder, with the program's translation modules.
std::shared_ptr<App::ILookAndFeelManager> CreateLookAndFeelManager();

// The translation modules, in the order the look-and-feel manager loads them.
const std::list<std::string>& TranslationModules();

// The recent documents, kept in the application settings, with previews from the model
// controller. `modelController` must outlive the manager.
std::shared_ptr<AbstractFileManager> CreateRecentDocumentsManager(
    const std::shared_ptr<App::ISettingsManager>& applicationSettings,
    const std::shared_ptr<ModelController>& modelController);

// The cloud protocol over the cloud host of the links, with the program's authentication record.
// Its previews of uploaded documents are the model controller's, fitted into the asked box;
// `modelController` must outlive the proxy.
std::shared_ptr<Cloud::ZarvelCloudProtocolProxy> CreateCloudProtocolProxy(
    const std::shared_ptr<const App::ILinksManager>& links, const std::shared_ptr<ModelController>& modelController);

// The command line's files (`operands`, in order) as absolute, clean paths, those that lead to
// no readable file included: opening them tells the user why.
QStringList FindStartupFiles(const QStringList& operands);

// Hands a file-open event for each path, in order, to `application` once `intervalMs` have
// passed in the event loop, then calls `then`.
void PostStartupFileOpen(int intervalMs, QObject* application, const QStringList& paths,
                         const std::function<void()>& then = {});

}  // namespace Zarvel::PDF
