#pragma once

#include <Application/Extensions/IExtension.h>
#include <Application/LookAndFeel/AbstractPreferredBrowser.h>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace Zarvel::App {

class ILookAndFeelManager;
class IInstallerSettingsManager;
class URLHandler;

// Running processes: lower-cased executable file name to its path, for the names the filter
// accepts. A later process of the same name replaces an earlier one.
std::map<QString, QString> GetCurrentProcessMap(const std::function<bool(const QString&)>& filter);

// Finds the installer's browser among the running processes, the shell's application-name
// cache and the registered internet clients, and opens every http and https link of the
// program with it.
class PreferredBrowser : public AbstractPreferredBrowser, public virtual Extension {
public:
    using ProcessMapProvider =
        std::function<std::map<QString, QString>(const std::function<bool(const QString&)>&)>;

    // Registers the URL handler with the application object as its parent.
    PreferredBrowser(const std::shared_ptr<ILookAndFeelManager>& lookAndFeel,
                     const std::shared_ptr<IProductSettingsManager>& productSettings,
                     const std::shared_ptr<IInstallerSettingsManager>& installerSettings);
    // No URL handler and no context: the path changes only through Init.
    explicit PreferredBrowser(const std::shared_ptr<IProductSettingsManager>& productSettings);
    ~PreferredBrowser() override;
    PreferredBrowser(const PreferredBrowser&) = delete;
    PreferredBrowser& operator=(const PreferredBrowser&) = delete;

    void onStart() override;

    // Where the running processes come from; empty restores GetCurrentProcessMap.
    static void SetProcessMapProvider(ProcessMapProvider provider);

protected:
    QString FindPath(const PreferredBrowserContext& context) override;

private:
    // Owned, but also a child of the application, which may delete it first.
    QPointer<URLHandler> m_urlHandler;
};

// The desktop services' handler of http and https links.
class URLHandler : public QObject {
    Q_OBJECT
public:
    using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
    using DefaultOpener = std::function<bool(const QUrl& url)>;

    URLHandler(QObject* parent, PreferredBrowser& browser);
    ~URLHandler() override;

    // How the browser is started and how the desktop opens a link; empty restores
    // QProcess::startDetached and QDesktopServices::openUrl.
    static void SetProcessStarter(ProcessStarter starter);
    static void SetDefaultOpener(DefaultOpener opener);

public slots:
    // Starts the preferred browser with a web link, or lets the desktop open it.
    void OpenURLWithPreferredBrowser(const QUrl& url);

private:
    PreferredBrowser& m_browser;
};

}  // namespace Zarvel::App
