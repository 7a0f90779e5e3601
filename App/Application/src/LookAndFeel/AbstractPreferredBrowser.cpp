/*
 * Resolves which browser executable to use, stores it in the product settings and supplies a user
 * agent string to go with it. Init picks the path from a context, and Path runs Init again through
 * the context callback when the held path is empty or its file is gone. Name and UserAgent only
 * read the held path, so they reflect the last Init and start no search themselves.
 */
#include <Application/LookAndFeel/AbstractPreferredBrowser.h>

#include <Settings/ISettingsManager.h>

#include <QFile>
#include <QFileInfo>

namespace Zarvel::App {

namespace {

const std::string kPreferredBrowserKey = "PreferredBrowser";

}  // namespace

// Keys are matched exactly, case included, so "Chrome.exe" misses the "chrome.exe" entry. The
// first key in sort order, now "browser.exe", also serves as the fallback in UserAgent, so a new
// key that sorts before it changes the answer for unknown browsers.
const std::map<QString, QString> AbstractPreferredBrowser::m_UserAgentMap = {
    {"browser.exe",
     "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/30.0.1599.12785 YaBrowser/13.12.1599.12785 Safari/537.36"},
    {"chrome.exe",
     "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/41.0.2228.0 "
     "Safari/537.36"},
    {"firefox.exe", "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:40.0) Gecko/20100101 Firefox/40.1"},
    {"iexplore.exe", "Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; AS; rv:11.0) like Gecko"},
    {"launcher.exe", "Opera/9.80 (Windows NT 6.0) Presto/2.12.388 Version/12.14"},
    {"msedge.exe",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/96.0.4664.55 Safari/537.36 Edg/96.0.1054.43"},
    {"safari.exe",
     "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/533.20.25 (KHTML, like Gecko) "
     "Version/5.0.4 Safari/533.20.27"},
};

AbstractPreferredBrowser::AbstractPreferredBrowser(
    const std::shared_ptr<IProductSettingsManager>& productSettings)
    : m_productSettings(productSettings) {}

AbstractPreferredBrowser::~AbstractPreferredBrowser() = default;

void AbstractPreferredBrowser::Init(const PreferredBrowserContext& context) {
    const QString oldPath = m_path;
    // A browser named by the installer is searched for once a run; otherwise the remembered
    // path serves while its file exists.
    if (context.browser.isEmpty() && !context.preferredBrowser.isEmpty() &&
        QFile::exists(context.preferredBrowser)) {
        m_path = context.preferredBrowser;
    } else {
        m_path = FindPath(context);
    }
    // Settings are written only when the path moved. An empty search result counts as a move and
    // replaces a path stored earlier.
    if (m_path != oldPath && m_productSettings) {
        m_productSettings->SetString(kPreferredBrowserKey, m_path.toStdString());
    }
}

QString AbstractPreferredBrowser::Path() {
    // Without a callback the held path is returned even if its file has gone.
    if ((m_path.isEmpty() || !QFile::exists(m_path)) && m_contextCallback) {
        Init(m_contextCallback());
    }
    return m_path;
}

QString AbstractPreferredBrowser::Name() const {
    return QFileInfo(m_path).fileName();
}

QString AbstractPreferredBrowser::UserAgent() const {
    const auto found = m_UserAgentMap.find(QFileInfo(m_path).fileName());
    return found != m_UserAgentMap.end() ? found->second : m_UserAgentMap.begin()->second;
}

void AbstractPreferredBrowser::SetContextCallback(const ContextCallback& callback) {
    m_contextCallback = callback;
}

}  // namespace Zarvel::App
