#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace Zarvel::App {

class IProductSettingsManager;

// The executable of the user's preferred web browser: worked out lazily from a context of
// settings and remembered under the product setting "PreferredBrowser".
class AbstractPreferredBrowser {
public:
    struct PreferredBrowserContext {
        QString locale;            // the interface language
        QString browser;           // the installer's "Browser": an executable file name
        QString preferredBrowser;  // the path an earlier run remembered
    };
    using ContextCallback = std::function<PreferredBrowserContext()>;

    // The settings may be null; the path is then not remembered.
    explicit AbstractPreferredBrowser(const std::shared_ptr<IProductSettingsManager>& productSettings);
    AbstractPreferredBrowser(const AbstractPreferredBrowser& other) = default;
    AbstractPreferredBrowser& operator=(const AbstractPreferredBrowser& other) = default;
    virtual ~AbstractPreferredBrowser();

    // Works the path out from the context and remembers it when it changed.
    void Init(const PreferredBrowserContext& context);
    // The path; searched for first when it is empty or its file is gone and a callback is set.
    QString Path();
    // The file name of the current path; does not search.
    QString Name() const;
    // The user agent of the current browser; the first of the table for an unknown one.
    QString UserAgent() const;
    void SetContextCallback(const ContextCallback& callback);

    // Executable file name to user agent.
    static const std::map<QString, QString> m_UserAgentMap;

protected:
    // The executable's path for the context; empty when none is found.
    virtual QString FindPath(const PreferredBrowserContext& context) = 0;

private:
    QString m_path;
    ContextCallback m_contextCallback;
    std::shared_ptr<IProductSettingsManager> m_productSettings;
};

}  // namespace Zarvel::App
