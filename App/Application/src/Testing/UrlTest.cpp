/*
 * Collects the program's web links for a list of locales, writes them to a CSV file and can open
 * them at intervals; separately, it can divert opened http and https links to a log. OnStart reads
 * the options and begins either job or both. Collecting switches the locale of the look and feel
 * and customization managers, so the one in use is saved first and put back at the end. Openings
 * are only scheduled, and they run after the dump has returned.
 */
#include "UrlTest.h"

#include "DummytTestLocales.h"
#include "TestOptions.h"

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Customization/ICustomizationManager.h>
#include <Customization/ILinksManager.h>
#include <Foundation/NotNull.h>
#include <Foundation/URLKeys.h>
#include <QtUtils/AlertBox.h>

#include <glog/logging.h>

#include <QCommandLineParser>
#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <fstream>

namespace Zarvel::App {

namespace {

// Ordinary fields stay as they are; one that would split or end its line is quoted, inner
// quotes doubled, so every line reads back as four fields.
std::string DumpField(const std::string& field) {
    // The semicolon separates fields, so it forces quoting just as quotes and line breaks do.
    if (field.find_first_of(";\"\r\n") == std::string::npos) {
        return field;
    }
    // For example, a;b"c becomes "a;b""c": the outer quotes protect the semicolon and the inner
    // quote is written twice.
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += c;
        }
    }
    return quoted + '"';
}

}  // namespace

// WriteOnly alone truncates, so a log from an earlier run is replaced. On failure the pointer
// becomes null, the state that isLogging and logUrls test.
LogURLHandler::LogURLHandler(QObject* parent, const QString& path) : QObject(parent), file_(new QFile(path)) {
    if (!file_->open(QIODevice::WriteOnly)) {
        delete file_;
        file_ = nullptr;
    }
}

LogURLHandler::~LogURLHandler() { delete file_; }

// QDesktopServices calls this by name with the URL, so it must stay invokable and keep its single
// QUrl parameter.
void LogURLHandler::logUrls(const QUrl& url) {
    if (!file_) {
        return;
    }
    QTextStream stream(file_);
    stream << url.url() << '\n';
    // Leaves no line waiting in a buffer, so the log is current even if the program ends abruptly.
    stream.flush();
}

struct UrlTest::Impl {
    Impl(const std::shared_ptr<ICustomizationManager>& customization,
         const std::shared_ptr<ILookAndFeelManager>& lookAndFeel, const std::shared_ptr<ILinksManager>& links,
         Testing::Scheduler scheduler)
        : customization(customization), lookAndFeel(lookAndFeel), links(links), scheduler(std::move(scheduler)) {}

    NotNull<std::shared_ptr<ICustomizationManager>> customization;
    NotNull<std::shared_ptr<ILookAndFeelManager>> lookAndFeel;
    NotNull<std::shared_ptr<ILinksManager>> links;
    // Owned here because QDesktopServices does not take ownership of a handler.
    std::unique_ptr<LogURLHandler> logHandler;
    DummytTestLocales locales;
    Testing::Scheduler scheduler;
    // Pending openings die with it, so a test that is gone opens nothing.
    QObject openings;
    // The openings of every run follow one another.
    int nextOpeningMs = 10000;

    // Both managers get the same locale, so that neither still serves the preceding one while
    // links are read.
    void SetLocale(const std::string& locale) {
        lookAndFeel->SetLocale(locale);
        customization->SetCurrentLocale(locale);
    }
};

UrlTest::UrlTest(const std::shared_ptr<ICustomizationManager>& customization,
                 const std::shared_ptr<ILookAndFeelManager>& lookAndFeel, const std::shared_ptr<ILinksManager>& links,
                 Testing::Scheduler scheduler)
    : impl_(std::make_unique<Impl>(customization, lookAndFeel, links, std::move(scheduler))) {}

UrlTest::~UrlTest() = default;

QList<QCommandLineOption> UrlTest::Options() const {
    return QList<QCommandLineOption>{TestOptions::DumpUrls, TestOptions::OpenUrls, TestOptions::LogUrls,
                                     TestOptions::OpenUrlsDelay} +
           impl_->locales.Options();
}

void UrlTest::OnStart(QCommandLineParser& parser) {
    const bool dump = parser.isSet(TestOptions::DumpUrls);
    const bool open = parser.isSet(TestOptions::OpenUrls);
    // Opening without dumping still writes the file, since the rows to open come from the dump.
    if (dump || open) {
        const ioPath folder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString());
        const ioPath path = folder / (impl_->customization->GetModuleName() + "-url-dump.csv");
        // Text that is not a number gives 0, which makes all openings of the run fall due at the
        // same moment.
        const int delayMs = parser.value(TestOptions::OpenUrlsDelay).toInt();
        DumpUrls(path, impl_->locales.GetTestLocales(parser, impl_->lookAndFeel), open, delayMs);
    }
    if (parser.isSet(TestOptions::LogUrls)) {
        const QString logPath = parser.value(TestOptions::LogUrls);
        auto handler = std::make_unique<LogURLHandler>(nullptr, logPath);
        if (!handler->isLogging()) {
            // Links keep reaching the handler that was there before rather than vanishing.
            LOG(WARNING) << "Zarvel::App::UrlTest::OnStart: cannot open the URL log file " << logPath.toStdString()
                         << "; links are opened as before";
            return;
        }
        impl_->logHandler = std::move(handler);
        // The method is given as a string, so renaming logUrls would still compile but break the
        // call at run time.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), impl_->logHandler.get(), "logUrls");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), impl_->logHandler.get(), "logUrls");
    }
}

void UrlTest::DumpUrls(const ioPath& path, const std::list<std::string>& locales, bool open, int delayMs) {
    const ioPath folder = path.parent_path();
    if (!folder.empty() && !folder.exists()) {
        ioPath::create_directories(folder);
    }
    std::ofstream file(path.utf8string(), std::ios::out | std::ios::trunc);
    // Without a file nothing is opened either: the method returns before the locale is touched or
    // a row collected.
    if (!file.is_open()) {
        Util::AlertBox box(Util::AlertBox::Critical, QStringLiteral("Config test error"),
                           QStringLiteral("Can't open file to dump: ") + QString::fromStdString(path.utf8string()),
                           QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box.Exec();
        return;
    }

    // Must be read before the first SetLocale, or the restore would bring back a locale of the
    // dump.
    const std::string kept = impl_->lookAndFeel->GetCurrentLocale();
    const std::string module = impl_->customization->GetModuleName();
    try {
        std::vector<Row> rows;
        for (const std::string& locale : locales) {
            impl_->SetLocale(locale);
            // The rows pile up over all locales, and this index marks where the current one
            // begins. If the first locale yields 3 links and the second 2, the second starts at 3
            // and writes rows 3 and 4.
            const size_t first = rows.size();
            for (const auto& [key, name] : URLKeyNames) {
                const std::string url = impl_->links->GetUrl(key).toUtf8().toStdString();
                // A key without a URL is logged and gets no line, so locales may have different
                // numbers of lines.
                if (url.empty()) {
                    LOG(WARNING) << "Zarvel::App::UrlTest::DumpUrls: Cannot find url " << name << "for module "
                                 << module;
                    continue;
                }
                rows.emplace_back(name, url);
            }
            for (size_t row = first; row < rows.size(); ++row) {
                file << DumpField(locale) << ';' << DumpField(rows[row].first) << ';' << DumpField(rows[row].second)
                     << ";\n";
            }
        }
        // Comes after the loop, so no opening is scheduled unless every locale was collected
        // without an exception.
        if (open) {
            OpenUrls(rows, delayMs);
        }
    } catch (...) {
        impl_->SetLocale(kept);
        throw;
    }
    impl_->SetLocale(kept);
}

void UrlTest::OpenUrls(const std::vector<Row>& rows, int delayMs) {
    for (const Row& row : rows) {
        // The closure shares ownership of the links manager, keeping it alive until the timer
        // fires. The URL is already resolved, so restoring the locale does not alter it.
        const std::shared_ptr<ILinksManager> links = impl_->links.get();
        const QString url = QString::fromUtf8(row.second.c_str(), static_cast<int>(row.second.size()));
        impl_->scheduler(impl_->nextOpeningMs, &impl_->openings, [links, url] { links->OpenUrl(url); });
        // With a delay of 1000, three rows fall due at 10000, 11000 and 12000 ms, and a following
        // run begins its count at 13000.
        impl_->nextOpeningMs += delayMs;
    }
}

}  // namespace Zarvel::App
