/*
 * Extends QApplication with a registry of the program's managers: services go in through Set and
 * come out through Get, and the named setters and getters are thin wrappers around these two.
 * Construction builds Impl first, which registers itself as an observer, and then stores the
 * lifetime manager and a default stimulus gateway. Impl copies the data of a new customization
 * manager into Qt's global application data and drops the splash controller once the start is
 * announced. Events pass through notify, which follows the mouse to hold back some timers and logs
 * exceptions on their way out.
 */
#include <Application/Application.h>

#include "BuildInfo.h"
#include "NamedMutexFactory.h"
#include "XcbRaceFilter.h"

#include <Application/DirectCallGateway.h>
#include <Application/ISplash.h>
#include <Application/SplashController.h>
#include <Customization/LinksManager.h>
#include <QtUtils/AppInfo.h>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <QDateTime>
#include <QEvent>
#include <QMetaEnum>
#include <QPointer>

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <typeinfo>
#include <vector>

namespace Zarvel::App {
namespace {

// Mouse state of the whole process, seen by notify on the GUI thread.
bool g_buttonDown = false;
// True from the first move with a button down until a release. A press alone does not set it, so a
// plain click holds back no timers.
bool g_dragging = false;

const std::vector<std::string>& BuildInformationLines() {
    static const std::vector<std::string> lines = {
        std::string("Build commit: ") + BuildInfo::Commit,
    };
    return lines;
}

// Gives the readable name of a type, or the raw mangled name when demangling reports an error.
std::string Demangled(const std::type_info& type) {
    int status = 0;
    // Given no buffer, __cxa_demangle allocates one with malloc, so the text is copied into result
    // and the buffer then goes to std::free, which also accepts the null of a failed call.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

// A static inside a function exists from its first use on, whichever source file asks first. The
// reference is writable, which lets SetNamedMutexWatcher replace the content.
std::function<void(const std::string&)>& NamedMutexWatcher() {
    static std::function<void(const std::string&)> watcher;
    return watcher;
}

}  // namespace

// A watcher hears the name before the mutex object is built. An empty std::function tests false,
// so without a watcher the mutex is simply made.
std::unique_ptr<Core::NamedMutex> MakeNamedMutex(const std::string& name) {
    if (const auto& watcher = NamedMutexWatcher()) {
        watcher(name);
    }
    return std::make_unique<Core::NamedMutex>(name);
}

// Replaces the former watcher; an empty function turns the watching off.
void SetNamedMutexWatcher(std::function<void(const std::string& name)> watcher) {
    NamedMutexWatcher() = std::move(watcher);
}

const Application::DisableAppMutexT Application::DISABLE_APP_MUTEX{};

struct Application::Impl : TopManagerObserver {
    Impl(Application* application, const std::shared_ptr<ILifetimeManager>& lifetime, bool withMutex)
        : application(application),
          appMutex(withMutex ? MakeNamedMutex(BuildInfo::ApplicationMutexName) : nullptr),
          splashController(new SplashController(application, lifetime, nullptr)) {
        // Impl is built in the initializer list of Application, so this observer is in place
        // before the constructor body puts in the first service.
        application->RegisterEventHandler(this);
        application->installNativeEventFilter(&xcbRaces);
        // The application may be gone before the start.
        lifetime->addOnStartCallback([app = QPointer<Application>(application)] {
            // QPointer becomes null when the application object is destroyed, and impl_ is null
            // once it has been reset, so both are tested before the controller is touched.
            Impl* self = app ? app->impl_.get() : nullptr;
            if (self && self->splashController) {
                // The deletion is left to the event loop, but the pointer is cleared at once: from
                // here on GetSplash returns null and SetSplash does nothing.
                self->splashController->deleteLater();
                self->splashController = nullptr;
            }
        });
    }

    ~Impl() override {
        // The filter and the observer were handed over as raw pointers into this object, so both
        // are withdrawn before its members are destroyed.
        application->removeNativeEventFilter(&xcbRaces);
        application->UnregisterEventHandler(this);
    }

    using TopManagerObserver::OnComponentChanged;
    // Copies the product's identity into Qt's global application data and then logs the version
    // and build lines. A null manager leaves the earlier values in place.
    void OnComponentChanged(const std::shared_ptr<ICustomizationManager>& current,
                            const std::shared_ptr<ICustomizationManager>&) override {
        if (!current) {
            return;
        }
        // Qt derives AppLocalDataLocation, which CrashTracker::SessionFilePath builds on, from the
        // application and organization names, so a path asked for before these calls can differ
        // from one asked for later.
        QCoreApplication::setApplicationName(QString::fromStdString(current->GetProductName()));
        QCoreApplication::setApplicationVersion(
            Util::GenerateApplicationVisibleVersion(current->GetProductVersion()));
        QCoreApplication::setOrganizationName(QString::fromStdString(current->GetOrganizationName()));
        LOG(INFO) << "Product Version: " << QCoreApplication::applicationVersion().toStdString();
        for (const std::string& line : BuildInformationLines()) {
            LOG(INFO) << line;
        }
        if (FLAGS_v >= 1) {
            LOG(INFO) << "Verbose logging enabled. Level=" << FLAGS_v;
        }
    }

    Application* application;
    // Kept as long as Impl lives; null when the application was constructed with
    // DISABLE_APP_MUTEX.
    std::unique_ptr<Core::NamedMutex> appMutex;
    SplashController* splashController;  // a Qt child of the application
    XcbRaceFilter xcbRaces;
};

Application::Application(int& argc, char** argv, const NotNull<std::shared_ptr<ILifetimeManager>>& lifetime)
    : Application(argc, argv, lifetime, true) {}

// The tag only selects this overload, which passes false on, so no mutex is made under
// ApplicationMutexName.
Application::Application(int& argc, char** argv, const NotNull<std::shared_ptr<ILifetimeManager>>& lifetime,
                         DisableAppMutexT)
    : Application(argc, argv, lifetime, false) {}

Application::Application(int& argc, char** argv, const NotNull<std::shared_ptr<ILifetimeManager>>& lifetime,
                         bool withAppMutex)
    : QApplication(argc, argv), impl_(std::make_unique<Impl>(this, lifetime, withAppMutex)) {
    Set<ILifetimeManager>(lifetime);
    // A default that runs actions at once, so a gateway is present until
    // SetExternalStimulusGateway puts another in its place.
    Set<ExternalStimulus::IGateway>(std::make_shared<ExternalStimulus::DirectCallGateway>());
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
}

// Destroys Impl while the QApplication base still exists, because ~Impl calls back into the
// application to remove its filter and its registration.
Application::~Application() { impl_.reset(); }

// This getter and the ones after it hand out what the registry holds. The result can be empty, as
// the tests in GetLinksManager and GetDaysPassed show, so callers have to check it.
std::shared_ptr<ICustomizationManager> Application::GetCustomizationManager() const {
    return Get<ICustomizationManager>();
}
std::shared_ptr<ILookAndFeelManager> Application::GetLookAndFeel() const { return Get<ILookAndFeelManager>(); }
std::shared_ptr<IApplicationSettingsManager> Application::GetSettingsManager() const {
    return Get<IApplicationSettingsManager>();
}
std::shared_ptr<IProductSettingsManager> Application::GetProductSettingsManager() const {
    return Get<IProductSettingsManager>();
}
std::shared_ptr<IMailSettingsManager> Application::GetMailSettingsManager() const {
    return Get<IMailSettingsManager>();
}
std::shared_ptr<IInstallerSettingsManager> Application::GetInstallerSettingsManager() const {
    return Get<IInstallerSettingsManager>();
}
std::shared_ptr<ILaunchTypeProcessor> Application::GetLaunchTypeProcessor() const {
    return Get<ILaunchTypeProcessor>();
}
std::shared_ptr<ICrashTracker> Application::GetCrashTracker() const { return Get<ICrashTracker>(); }
std::shared_ptr<ExternalStimulus::IGateway> Application::GetExternalStimulusGateway() const {
    return Get<ExternalStimulus::IGateway>();
}

// Returns the stored links manager or, when there is none, logs an error, builds one from the
// other managers and stores it, so later calls find it. That store is why this getter is not
// const.
std::shared_ptr<ILinksManager> Application::GetLinksManager() {
    if (std::shared_ptr<ILinksManager> links = Get<ILinksManager>()) {
        return links;
    }
    const std::string border(63, '#');
    LOG(ERROR) << border;
    LOG(ERROR) << "### Deprecated. SetLinksManager before use GetLinksManager! ###";
    LOG(ERROR) << border;
    // One after another, so the first missing service is always the one named here first.
    const std::shared_ptr<IInstallerSettingsManager> installer = Get<IInstallerSettingsManager>();
    // C++ does not fix the order in which function arguments are evaluated, hence named locals
    // instead of Get calls inside make_shared. The installer manager above stays a plain pointer
    // and is passed on even when null.
    const NotNull<std::shared_ptr<IProductSettingsManager>> product = Get<IProductSettingsManager>();
    const NotNull<std::shared_ptr<IMailSettingsManager>> mail = Get<IMailSettingsManager>();
    const NotNull<std::shared_ptr<ILookAndFeelManager>> lookAndFeel = Get<ILookAndFeelManager>();
    const NotNull<std::shared_ptr<ICustomizationManager>> customization = Get<ICustomizationManager>();
    Set<ILinksManager>(std::make_shared<LinksManager>(customization, lookAndFeel, mail, product, installer));
    return Get<ILinksManager>();
}

void Application::SetCustomizationManager(const std::shared_ptr<ICustomizationManager>& manager) {
    Set(manager);
}
void Application::SetLookAndFeel(const std::shared_ptr<ILookAndFeelManager>& manager) { Set(manager); }
void Application::SetLaunchTypeProcessor(const std::shared_ptr<ILaunchTypeProcessor>& processor) {
    Set(processor);
}
void Application::SetLinksManager(const std::shared_ptr<ILinksManager>& manager) { Set(manager); }
void Application::SetCrashTracker(const std::shared_ptr<ICrashTracker>& tracker) { Set(tracker); }
void Application::SetExternalStimulusGateway(const std::shared_ptr<ExternalStimulus::IGateway>& gateway) {
    Set(gateway);
}

std::shared_ptr<ISplash> Application::GetSplash() const {
    return impl_->splashController ? impl_->splashController->GetSplash() : nullptr;
}

void Application::SetSplash(const std::shared_ptr<ISplash>& splash) {
    if (impl_->splashController) {
        impl_->splashController->SetSplash(splash);
    }
}

// Goes through GetLinksManager, so the first lookup may build the default links manager.
QString Application::GetUrl(const URLKeys& key) { return GetLinksManager()->GetUrl(key); }

// Counts calendar days, not spans of 24 hours: a first start at 23:50 and a call at 00:10 the next
// day give 1. Without product settings the result is 0.
int Application::GetDaysPassed() const {
    const std::shared_ptr<IProductSettingsManager> product = Get<IProductSettingsManager>();
    if (!product) {
        return 0;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // With no stored date the default is the current time, written in the same format that is
    // parsed below, which gives 0 days. A text that cannot be parsed gives an invalid date, for
    // which daysTo also returns 0.
    const std::string stored = product->GetString("DateOfFirstStart", now.toString(Qt::TextDate).toStdString());
    const QDateTime firstStart = QDateTime::fromString(QString::fromStdString(stored), Qt::TextDate);
    return static_cast<int>(firstStart.daysTo(now));
}

// Returns true when the installer still holds its mutex after the wait. It blocks the calling
// thread and polls with pauses of a millisecond or more: with a wait of 50 ms and a mutex freed
// after 20 ms, it returns false at about 20 ms.
bool Application::CheckRunnedInstaller(std::chrono::milliseconds wait) {
    // Looked at, never taken: starts checking at once would otherwise see each other as the installer.
    const std::unique_ptr<Core::NamedMutex> installer = MakeNamedMutex(BuildInfo::InstallerMutexName);
    if (!installer->IsHeld()) {
        return false;
    }
    // A monotonic clock: a wall clock set back while waiting would hold start-up that long.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!(std::chrono::steady_clock::now() > deadline)) {
        if (!installer->IsHeld()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::Timer:
        // Timers of a web view starve a drag; hold them back until the button is released.
        if (g_dragging && receiver &&
            std::strcmp(receiver->metaObject()->className(), "WebCore::SharedTimerQt") == 0) {
            // The event is dropped, not stored. A Qt timer keeps firing until it is killed, so the
            // first tick after the release gets through again.
            return false;
        }
        break;
    case QEvent::MouseButtonPress:
    // For widgets Qt sends a double click in place of the second press, so it has to count as a
    // press or a drag begun with it would go unnoticed.
    case QEvent::MouseButtonDblClick:
        g_buttonDown = true;
        break;
    case QEvent::MouseButtonRelease:
        g_dragging = false;
        g_buttonDown = false;
        break;
    case QEvent::MouseMove:
        if (g_buttonDown) {
            g_dragging = true;
        }
        break;
    default:
        break;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // valueToKey returns null for a number without an enumerator, such as a custom type
        // registered above QEvent::User, which is why the output below falls back to an empty
        // text.
        const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        // typeid on a dereferenced pointer gives the dynamic class, which is what helps in a log,
        // but throws std::bad_typeid for null, so the receiver is tested first.
        LOG(ERROR) << "Exception has been caught in event processing\n"
                   << "\tReceiver: " << (receiver ? Demangled(typeid(*receiver)) : std::string("<NULL>")) << "\n"
                   << "\tEvent class: " << Demangled(typeid(*event)) << ". Event type: QEvent::" << (key ? key : "")
                   << "\n"
                   << "\tException details: " << boost::diagnostic_information(e, true);
        // Passes the same exception on; this handler only adds the event's context to the log.
        throw;
    }
}

}  // namespace Zarvel::App
