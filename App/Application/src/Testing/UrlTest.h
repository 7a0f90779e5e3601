#pragma once

#include <Application/Testing/Testing.h>
#include <Foundation/ioPath.h>

#include <QObject>
#include <QUrl>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFile;

namespace Zarvel::App {

class ICustomizationManager;
class ILinksManager;
class ILookAndFeelManager;

// Writes every http and https URL the program opens to a file instead of opening it.
class LogURLHandler : public QObject {
    Q_OBJECT
public:
    LogURLHandler(QObject* parent, const QString& path);
    ~LogURLHandler() override;

    // False when the file could not be opened; such a handler writes nothing.
    bool isLogging() const { return file_ != nullptr; }

    Q_INVOKABLE void logUrls(const QUrl& url);

private:
    QFile* file_ = nullptr;
};

// Checks the program's web links: dumps them per locale, opens them one after another, or logs
// the URLs the program opens.
class UrlTest : public virtual ITest {
public:
    // A link's key name and its URL, in UTF-8.
    using Row = std::pair<std::string, std::string>;

    UrlTest(const std::shared_ptr<ICustomizationManager>& customization,
            const std::shared_ptr<ILookAndFeelManager>& lookAndFeel, const std::shared_ptr<ILinksManager>& links,
            Testing::Scheduler scheduler);
    ~UrlTest() override;

    void ApplyOptions(QCommandLineParser&) override {}
    void OnStart(QCommandLineParser& parser) override;
    QList<QCommandLineOption> Options() const override;

    // Writes the links of every locale to `path`, "locale;key;url;" a line; opens them when
    // `open` is set. The locale in use is back afterwards, also when a step throws.
    void DumpUrls(const ioPath& path, const std::list<std::string>& locales, bool open, int delayMs);
    // Opens the rows one after another: the first 10 s after the first run, then every `delayMs`.
    void OpenUrls(const std::vector<Row>& rows, int delayMs);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
