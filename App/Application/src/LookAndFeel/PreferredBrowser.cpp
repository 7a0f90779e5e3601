/*
 * Finds the executable of the configured browser and opens web links with it. FindPath tries the
 * running processes first, then the shell's name cache, then the registered internet clients.
 * URLHandler registers itself with Qt's desktop services for http and https, asks the browser
 * object for a path and starts that program with the link, falling back to the desktop's own
 * opener when there is no path or the start fails. The process map, the program starter and the
 * default opener can each be replaced through setters; the replacements are process-wide and
 * shared by all instances.
 */
#include <Application/LookAndFeel/PreferredBrowser.h>

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Foundation/Os.h>
#include <Settings/ISettingsManager.h>
#include <WinCompat/Processes.h>
#include <WinCompat/Registry.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <set>

namespace Zarvel::App {

namespace {

const QString kExe = ".exe";

// Function-local static, built on first use, so setting it does not depend on the initialization
// order of other globals. While it is empty, FindPath uses GetCurrentProcessMap.
PreferredBrowser::ProcessMapProvider& ProcessMapSource() {
    static PreferredBrowser::ProcessMapProvider source;
    return source;
}

URLHandler::ProcessStarter& Starter() {
    static URLHandler::ProcessStarter starter;
    return starter;
}

URLHandler::DefaultOpener& Opener() {
    static URLHandler::DefaultOpener opener;
    return opener;
}

// The shell's cache of application names holds value names that begin with an executable's
// path ("C:\...\firefox.exe.FriendlyAppName").
QString FindInMuiCache(const QString& name) {
    if (name.isEmpty()) {
        return {};
    }
    const WinCompat::Registry cache(
        R"(HKEY_CURRENT_USER\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\MuiCache)");
    // Several values can describe one executable; the set reduces them to one candidate, so each
    // path is checked on disk at most once.
    std::set<QString> candidates;
    for (const QString& key : cache.allKeys()) {
        // Searching from the end cuts at the last ".exe", so a folder name containing it does not
        // shorten the path. "C:\Apps\firefox.exe.FriendlyAppName" becomes "C:\Apps\firefox.exe".
        const int at = key.lastIndexOf(kExe, -1, Qt::CaseInsensitive);
        if (at >= 0) {
            candidates.insert(key.left(at) + kExe);
        }
    }
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        // Only the file name is lowered, so the caller's name must already be lower case to match.
        // The cache can outlive an uninstalled program, hence the check on disk.
        if (file.fileName().toLower() == name && file.exists()) {
            return candidate;
        }
    }
    return {};
}

// Browsers registered as internet clients, the current user's before the machine's. Only a
// command that is just the (quoted) executable names an existing file.
QString FindInStartMenuInternet(const QString& name) {
    for (const QString root : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
        const QString base = root + R"(\SOFTWARE\Clients\StartMenuInternet)";
        for (const QString& group : WinCompat::Registry(base).childGroups()) {
            const WinCompat::Registry command(base + "\\" + group + R"(\shell\open\command)");
            const QString path =
                QDir::toNativeSeparators(command.value(".", QString()).toString().remove('"'));
            // For "C:\Apps\Firefox.exe" the base name is lowered to "firefox", and adding ".exe"
            // gives "firefox.exe" to compare with the wanted name.
            if (!path.isEmpty() && QFile::exists(path) &&
                QFileInfo(path).baseName().toLower() + kExe == name) {
                return path;
            }
        }
    }
    return {};
}

}  // namespace

// Maps lower-case executable names to full paths. The filter sees the lower-case name, and it must
// be callable. When several processes share a name, the one enumerated last wins; a failed
// enumeration gives an empty map.
std::map<QString, QString> GetCurrentProcessMap(const std::function<bool(const QString&)>& filter) {
    std::map<QString, QString> processes;
    std::vector<WinCompat::ProcessId> ids;
    if (!WinCompat::EnumProcesses(ids)) {
        return processes;
    }
    for (const WinCompat::ProcessId id : ids) {
        const QString path = QString::fromStdString(Core::Os::GetProcessExecutable(id));
        // An empty path gives an empty key, which a filter has to reject if it does not want such
        // an entry.
        const QString key = QFileInfo(path).fileName().toLower();
        if (filter(key)) {
            processes[key] = path;
        }
    }
    return processes;
}

PreferredBrowser::PreferredBrowser(const std::shared_ptr<ILookAndFeelManager>& lookAndFeel,
                                   const std::shared_ptr<IProductSettingsManager>& productSettings,
                                   const std::shared_ptr<IInstallerSettingsManager>& installerSettings)
    : AbstractPreferredBrowser(productSettings),
      m_urlHandler(new URLHandler(QCoreApplication::instance(), *this)) {
    // The settings are read when the callback runs, not here, so later changes are picked up. The
    // captured shared pointers keep the managers alive as long as the callback; a null manager
    // leaves its fields at their defaults.
    SetContextCallback([lookAndFeel, productSettings, installerSettings] {
        PreferredBrowserContext context;
        if (lookAndFeel) {
            context.locale = QString::fromStdString(lookAndFeel->GetCurrentLocale());
        }
        if (installerSettings) {
            context.browser = QString::fromStdString(installerSettings->GetString("Browser", ""));
        }
        if (productSettings) {
            context.preferredBrowser =
                QString::fromStdString(productSettings->GetString("PreferredBrowser", ""));
        }
        return context;
    });
}

// Creates no URLHandler, so an object made this way does not take over http and https links.
PreferredBrowser::PreferredBrowser(const std::shared_ptr<IProductSettingsManager>& productSettings)
    : AbstractPreferredBrowser(productSettings) {}

PreferredBrowser::~PreferredBrowser() {
    // The handler is a child of the application object but holds a reference to this browser, so
    // it must not outlive it.
    delete m_urlHandler.data();
}

void PreferredBrowser::onStart() {}

void PreferredBrowser::SetProcessMapProvider(ProcessMapProvider provider) {
    ProcessMapSource() = std::move(provider);
}

QString PreferredBrowser::FindPath(const PreferredBrowserContext& context) {
    const QString& name = context.browser;
    if (name.isEmpty()) {
        return {};
    }
    const auto nonEmpty = [](const QString& key) { return !key.isEmpty(); };
    // The filter drops processes without a readable name. The map's keys are lower case, so the
    // configured name must be too.
    const auto processes =
        ProcessMapSource() ? ProcessMapSource()(nonEmpty) : GetCurrentProcessMap(nonEmpty);
    const auto running = processes.find(name);
    // A running browser's path is returned just as the map holds it; the fallbacks below are
    // consulted only when no such existing file is found.
    if (running != processes.end() && QFile::exists(running->second)) {
        return running->second;
    }
    QString path = FindInMuiCache(name);
    if (path.isEmpty()) {
        path = FindInStartMenuInternet(name);
    }
    return path.isEmpty() ? QString() : QDir::toNativeSeparators(path);
}

URLHandler::URLHandler(QObject* parent, PreferredBrowser& browser)
    : QObject(parent), m_browser(browser) {
    // Qt calls the slot by this string, so renaming the method breaks link opening without a
    // compile error.
    QDesktopServices::setUrlHandler("http", this, "OpenURLWithPreferredBrowser");
    QDesktopServices::setUrlHandler("https", this, "OpenURLWithPreferredBrowser");
}

// The desktop services drop the handlers of a destroyed receiver.
URLHandler::~URLHandler() = default;

void URLHandler::SetProcessStarter(ProcessStarter starter) {
    Starter() = std::move(starter);
}

void URLHandler::SetDefaultOpener(DefaultOpener opener) {
    Opener() = std::move(opener);
}

void URLHandler::OpenURLWithPreferredBrowser(const QUrl& url) {
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != "http" && scheme != "https")) {
        // Only web links may become the browser's argument.
        LOG(WARNING) << "Not opening a link with scheme [" << scheme.toStdString()
                     << "] in the browser";
        return;
    }
    // Called from inside this handler, openUrl goes to the desktop, not back here.
    const auto openByDesktop = [&url] {
        return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    };
    // Having no path is a normal outcome, and the link then goes to the desktop's default.
    const QString path = m_browser.Path();
    if (path.isEmpty()) {
        openByDesktop();
        return;
    }
    // Passed as a list element, the link stays a single argument and is not split at spaces.
    const QStringList arguments{url.toString()};
    const bool started = Starter() ? Starter()(path, arguments) : QProcess::startDetached(path, arguments);
    if (!started) {
        openByDesktop();
    }
}

}  // namespace Zarvel::App
