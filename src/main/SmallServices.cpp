/*
 * Supplies the small adapters and factory functions from which the program is put together. The
 * factories connect services to each other, such as previews from the model controller to the
 * recent documents and the cloud protocol. The hash cache, the file services watcher and the
 * makers for the account and the IPC controller are function-local statics, shared by the whole
 * process and created on first use. A replacement maker or watcher affects the calls made after it
 * is set, so it has to be in place before the program is composed.
 */
#include "SmallServices.h"

#include "Constants.h"
#include "SingleInstanceStep.h"

#include <Application/ICrashTracker.h>
#include <Application/LookAndFeel/LookAndFeelManager.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Foliandra/App/DoxentaApplication.h>
#include <Docfila/CachingHashCalculator.h>
#include <Docfila/Md5HashCalculator.h>
#include <Foliandra/Model/ModelController.h>
#include <Foundation/AppLocations.h>
#include <Foundation/Clock.h>
#include <IpcController/IPCController.h>
#include <QtUtils/SpontaneousDialog.h>
#include <Recentia/ImagedFileManager.h>
#include <SecureStorage/SecureStorageWrapper.h>
#include <Customization/ILinksManager.h>
#include <ZarvelCloud/ZarvelCloudProtocolProxy.h>
#include <ZarvelAccount/ZarvelAccount.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMainWindow>
#include <QTimer>

#include <glog/logging.h>

namespace Zarvel::PDF {

// The QPointer becomes null when the application object is destroyed; from then on IsOpenWithUsed
// answers false and Quit does nothing.
ApplicationProxy::ApplicationProxy(DoxentaApplication* application) : application_(application) {}

bool ApplicationProxy::IsOpenWithUsed() const { return application_ && application_->IsOpenWithUsed(); }

void ApplicationProxy::Quit() {
    if (application_) {
        QCoreApplication::quit();
    }
}

ProxyCrashTracker::ProxyCrashTracker(std::shared_ptr<App::ICrashTracker> tracker) : tracker_(std::move(tracker)) {}

// Without a tracker, the session id is an empty string and the list of bad sessions is empty, so
// callers need no check of their own.
std::string ProxyCrashTracker::SessionId() const { return tracker_ ? tracker_->SessionId() : std::string(); }

std::deque<std::string> ProxyCrashTracker::BadSessionsList() const {
    return tracker_ ? tracker_->BadSessionsList() : std::deque<std::string>();
}

UpdateChecker::UpdateChecker(std::shared_ptr<ExternalStimulus::IGateway> gateway,
                             std::shared_ptr<App::ICustomizationManager> customization,
                             std::shared_ptr<App::IProductSettingsManager> productSettings,
                             std::shared_ptr<App::ILinksManager> links,
                             std::shared_ptr<App::ILookAndFeelManager> lookAndFeel)
    : gateway_(std::move(gateway)),
      customization_(std::move(customization)),
      productSettings_(std::move(productSettings)),
      links_(std::move(links)),
      lookAndFeel_(std::move(lookAndFeel)),
      check_(&App::UpdateManager::CheckForUpdates) {}

// Fills a new initializer for each run, so the main window is looked up at the time of the check
// and may have been made after this object. The check function receives a reference to a local and
// must copy whatever it needs after it returns.
void UpdateChecker::RunUpdateCheck(App::UpdateManager::SilentMode mode) {
    App::UpdateManager::Initializer initializer;
    initializer.parent = Util::SpontaneousDialog::GetMainWindow();
    initializer.silentMode = mode;
    initializer.callback = nullptr;
    initializer.gateway = gateway_;
    initializer.customization = customization_;
    initializer.productSettings = productSettings_;
    initializer.links = links_;
    initializer.lookAndFeel = lookAndFeel_;
    check_(initializer);
}

// The function must be callable: an empty one does not bring back the default here, and the next
// run would throw std::bad_function_call.
void UpdateChecker::SetCheckFunction(CheckFunction check) { check_ = std::move(check); }

const std::list<std::string>& TranslationModules() {
    static const std::list<std::string> modules{"Application", "AppUtils", "Customization", "EmailDialog",
                                                "AboutBox",    "ZQtUi",    "ZQtMediaUi",    "ZQtUtil",
                                                "UpdateCheck", "Doxenta",  "qt"};
    return modules;
}

std::shared_ptr<App::ILookAndFeelManager> CreateLookAndFeelManager() {
    LOG(INFO) << "Zarvel::PDF::CreateLookAndFeelManager: Initializing LAF manager";
    const std::list<std::string> folders{Constants::kResourceFolder};
    return std::make_shared<App::LookAndFeelManager>(Core::AppLocations::GetLocations().GetProgramFolder(),
                                                     Constants::kThemeDescriptionFile, TranslationModules(), folders);
}

namespace {

std::function<void(const FileServices&)>& FileServicesWatcher() {
    static std::function<void(const FileServices&)> watcher;
    return watcher;
}

}  // namespace

namespace {

// The hashes the program remembers, which every consumer's calculator shares: each list refresh
// asks for the hashes of all local copies.
CachingHashCalculator& RememberedHashes() {
    // Created by the first caller. NewFileServices hands out shares of this one object, so what
    // PrefetchHashes reads ahead serves the calculators made there.
    static CachingHashCalculator hashes(std::make_shared<Md5HashCalculator>());
    return hashes;
}

}  // namespace

void PrefetchHashes(std::vector<ioPath> paths) { RememberedHashes().Prefetch(std::move(paths)); }

void StopPrefetchingHashes() { RememberedHashes().StopPrefetch(); }

// The file system is a new object on each call, while the calculator is a share of the common
// cache. A watcher sees the pair before the caller does.
FileServices NewFileServices() {
    FileServices services{RememberedHashes().Share(), std::make_shared<FSOnIOTypes>()};
    if (FileServicesWatcher()) {
        FileServicesWatcher()(services);
    }
    return services;
}

void SetFileServicesWatcher(std::function<void(const FileServices&)> watcher) {
    FileServicesWatcher() = std::move(watcher);
}

namespace {

AccountMaker& CurrentAccountMaker() {
    static AccountMaker maker;
    return maker;
}

}  // namespace

// The choice made here has to match the one in MakeAccount, so a test sets its maker before this
// call; otherwise the real store is opened for nothing.
std::future<std::unique_ptr<App::ISecureStorage>> OpenAccountStore(const App::ICustomizationManager& customization) {
    if (CurrentAccountMaker()) {
        return {};
    }
    return Web::ZarvelAccount::OpenStoreInBackground(customization);
}

std::shared_ptr<Web::IAccount> MakeAccount(const std::shared_ptr<const App::ILinksManager>& links,
                                           const std::shared_ptr<const App::ICustomizationManager>& customization,
                                           std::future<std::unique_ptr<App::ISecureStorage>> store) {
    if (CurrentAccountMaker()) {
        return CurrentAccountMaker()(links, customization);
    }
    // Calling get() on a future without a state is not allowed, so this case uses the constructor
    // that takes no store.
    if (!store.valid()) {
        return std::make_shared<Web::ZarvelAccount>(links, customization);
    }
    // Waits here until the background opening has finished. An exception thrown by that opening
    // comes out of get() and is not caught in this function.
    return std::make_shared<Web::ZarvelAccount>(links, customization, store.get(), Time::ClockFactory().GetSystemClock());
}

void SetAccountMaker(AccountMaker maker) { CurrentAccountMaker() = std::move(maker); }

namespace {

IpcControllerMaker& CurrentIpcControllerMaker() {
    static IpcControllerMaker maker;
    return maker;
}

}  // namespace

// The replacement maker runs inside the try as well, so a test can throw from it to exercise the
// path without a controller. Callers must check the result for null.
std::shared_ptr<IIPCController> CreateIpcController(const std::shared_ptr<App::ICustomizationManager>& customization) {
    try {
        if (CurrentIpcControllerMaker()) {
            return CurrentIpcControllerMaker()(customization);
        }
        return std::make_shared<IPCController::IPCController>(customization);
    } catch (const std::exception& error) {
        LOG(ERROR) << "Zarvel::PDF::CreateIpcController: Couldn't create IPCController - " << error.what();
    } catch (...) {
        LOG(ERROR) << "Zarvel::PDF::CreateIpcController: Couldn't create IPCController";
    }
    return nullptr;
}

void SetIpcControllerMaker(IpcControllerMaker maker) { CurrentIpcControllerMaker() = std::move(maker); }

std::shared_ptr<AbstractFileManager> CreateRecentDocumentsManager(
    const std::shared_ptr<App::ISettingsManager>& applicationSettings,
    const std::shared_ptr<ModelController>& modelController) {
    const FileServices files = NewFileServices();
    auto manager = std::make_shared<ImagedFileManager>(applicationSettings, files.hash, files.fileSystem,
                                                       Constants::kRecentDocumentsLimit);
    // The callback holds a plain pointer, so the manager does not keep the controller alive.
    // ProgramParts declares the model before the recent documents, and they are therefore
    // destroyed first.
    ModelController* model = modelController.get();
    // Drawn on the engine's pool: opening a file does not wait for its preview.
    manager->SetPreviewRequest([model](const QString& path, std::function<void(QImage)> done) {
        model->RequestDocumentPreview(path, std::move(done));
    });
    return manager;
}

namespace {

// The cloud protocol's authentication record; the protocol sends none of it.
const Social::OAuth2::AuthInfo kCloudAuthInfo{Constants::kCloudAuthUnused, Constants::kCloudAuthUnused,
                                              Constants::kCloudAuthUnused, Constants::kCloudAuthUnused,
                                              QString(), QString()};

}  // namespace

std::shared_ptr<Cloud::ZarvelCloudProtocolProxy> CreateCloudProtocolProxy(
    const std::shared_ptr<const App::ILinksManager>& links, const std::shared_ptr<ModelController>& modelController) {
    // The host is read once; the proxy is built with this string, so a link that changes later
    // does not reach it through here.
    const std::string host = links->GetUrl(static_cast<URLKeys>(Constants::kCloudHostLinkKey)).toStdString();
    auto proxy = std::make_shared<Cloud::ZarvelCloudProtocolProxy>(kCloudAuthInfo, host);
    ModelController* model = modelController.get();
    // Returns the image itself, so the caller waits for it, unlike the request for the recent
    // documents above, which delivers through a callback.
    proxy->SetPreviewRenderer([model](const QString& path, const QSize& box) {
        const QImage preview = model->GetDocumentPreview(path);
        // A null image is passed on as it is, which tells the caller that there is no preview.
        // Others are scaled, up or down, to the largest size that fits: 600 by 800 in a box of 300
        // by 300 becomes 225 by 300.
        return preview.isNull() ? preview : preview.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
    return proxy;
}

// Relative names are resolved against the current directory at the time of the call: in /home/u,
// "docs/../a.pdf" becomes "/home/u/a.pdf". Symbolic links are not followed, and a file named twice
// stays in the list twice.
QStringList FindStartupFiles(const QStringList& operands) {
    QStringList files;
    for (const QString& operand : operands) {
        // Absolute and clean: the model, the recent list and the settings keys know a file by one name.
        // A name that leads to no file is kept too: opening it tells the user why.
        files << QDir::cleanPath(QFileInfo(operand).absoluteFilePath());
    }
    return files;
}

void PostStartupFileOpen(int intervalMs, QObject* application, const QStringList& paths,
                         const std::function<void()>& then) {
    // The application is the timer's context: if it is destroyed first, neither the events nor
    // `then` happen. The paths and `then` are captured by copy, so the caller's own may be gone by
    // that time.
    QTimer::singleShot(intervalMs, application, [application, paths, then] {
        // Delivered within the timer: a posted event would wait behind timers that fall due
        // at the same moment, such as the default-application check.
        for (const QString& path : paths) {
            // sendEvent returns after the event has been handled, so it can live on the stack and
            // one file is dealt with before the next is sent.
            QFileOpenEvent event(path);
            QCoreApplication::sendEvent(application, &event);
        }
        // Runs even when there were no paths, so work that must follow startup can rely on it.
        if (then) {
            then();
        }
    });
}

}  // namespace Zarvel::PDF
