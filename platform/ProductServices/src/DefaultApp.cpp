#include <ProductServices/DefaultApp.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <memory>

namespace Zarvel::DefaultApp {
namespace {

// No value of a desktop entry carries control characters.
bool HasControlCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

QString XdgMime() { return QStandardPaths::findExecutable(QStringLiteral("xdg-mime")); }

// True when the desktop tool ran and exited with 0 within the time limit.
bool RunTool(const QString& name, const QStringList& arguments, int timeoutMs, QByteArray* output) {
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty()) {
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(tool, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs) || !process.waitForFinished(timeoutMs)) {
        LOG(WARNING) << "DefaultApp: " << name.toStdString() << " did not answer in time";
        process.kill();
        process.waitForFinished(timeoutMs);
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The entry that xdg-mime's answer to "query default" names.
QString AnsweredEntry(const QByteArray& answer) { return QString::fromUtf8(answer).section('\n', 0, 0).trimmed(); }

class XdgDefaultAppInstaller final : public IAppAsDefaultInstaller {
public:
    explicit XdgDefaultAppInstaller(InstallerOptions options) : options_(std::move(options)) {
        if (options_.programPath.isEmpty()) {
            options_.programPath = QCoreApplication::applicationFilePath();
        }
        if (options_.displayName.isEmpty()) {
            options_.displayName = QGuiApplication::applicationDisplayName();
        }
    }

    bool IsAvailable() override { return !XdgMime().isEmpty(); }

    // What xdg-mime answers is what xdg-open starts: it passes over a chosen entry whose program it
    // cannot find, so the lists alone may name a default that never opens a file.
    bool IsDefault() override { return QueryDefault(options_.mimeType, options_.timeoutMs) == options_.desktopFileName; }

    // The same question without a wait: xdg-mime runs on a thread of its own, which also keeps
    // its time limit, so a busy event loop neither waits for it nor makes it late. The answer
    // comes queued to the context's thread, never inside the call, and not once the context is gone.
    void QueryIsDefault(QObject* context, std::function<void(bool)> answer) override {
        if (!context) {
            answer(false);
            return;
        }
        auto isDefault = std::make_shared<bool>(false);
        QThread* query = QThread::create([isDefault, mimeType = options_.mimeType, timeoutMs = options_.timeoutMs,
                                          name = options_.desktopFileName] {
            *isDefault = QueryDefault(mimeType, timeoutMs) == name;
        });
        // The thread's end is queued to the context; the thread object goes once it has ended.
        QObject::connect(query, &QThread::finished, context,
                         [isDefault, answer = std::move(answer)] { answer(*isDefault); });
        QObject::connect(query, &QThread::finished, query, &QObject::deleteLater);
        query->start();
    }

    // Done only once xdg-mime answers with this entry: a choice it cannot start is no default.
    bool SetAsDefault() override {
        if (!SetDefault(options_.desktopFileName, options_.mimeType, options_.timeoutMs)) {
            return false;
        }
        if (!IsDefault()) {
            LOG(WARNING) << "DefaultApp::SetAsDefault: xdg-mime passes over " << options_.desktopFileName.toStdString()
                         << " for " << options_.mimeType.toStdString() << "; it cannot start the entry's program";
            return false;
        }
        return true;
    }

    bool IsPrepared() override { return QFile::exists(DesktopFilePath()); }

    bool Prepare() override {
        const QString exec = DesktopExecLine(options_.programPath, options_.fieldCode);
        if (exec.isEmpty()) {
            LOG(ERROR) << "DefaultApp::Prepare: the program path cannot be written into a desktop entry";
            return false;
        }
        const QString path = DesktopFilePath();
        if (!QDir().mkpath(QFileInfo(path).path())) {
            return false;
        }
        QString name = options_.displayName;
        name.replace('\n', ' ').replace('\r', ' ');
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            return false;
        }
        QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                       "MimeType=%3;\nTerminal=false\n")
                            .arg(name, exec, options_.mimeType);
        if (!options_.iconPath.isEmpty()) {
            if (HasControlCharacters(options_.iconPath)) {
                LOG(ERROR) << "DefaultApp::Prepare: the icon path cannot be written into a desktop entry";
                return false;
            }
            entry += QStringLiteral("Icon=%1\n").arg(options_.iconPath);
        }
        if (!options_.visible) {
            entry += QStringLiteral("NoDisplay=true\n");
        }
        file.write(entry.toUtf8());
        return file.commit();
    }

private:
    QString DesktopFilePath() const { return DesktopEntryFolder() + '/' + options_.desktopFileName; }

    InstallerOptions options_;
};

}  // namespace

void IAppAsDefaultInstaller::QueryIsDefault(QObject*, std::function<void(bool)> answer) { answer(IsDefault()); }

QString DesktopExecLine(const QString& programPath, const QString& fieldCode) {
    static const QStringList fieldCodes{QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                        QStringLiteral("%U")};
    if (programPath.isEmpty() || !fieldCodes.contains(fieldCode)) {
        return {};
    }
    if (HasControlCharacters(programPath)) {
        return {};
    }
    // A path without reserved characters goes unquoted: xdg-open without a desktop
    // environment takes the Exec line's first word as it stands, quotes included.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::any_of(programPath.begin(), programPath.end(),
                                         [](QChar c) { return reserved.contains(c); });
    QString quoted;
    for (const QChar c : programPath) {
        // Inside double quotes, these four are escaped with a backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    // A value of a desktop entry escapes its backslashes once more; "%" stands for itself as "%%".
    quoted.replace('\\', QStringLiteral("\\\\"));
    quoted.replace('%', QStringLiteral("%%"));
    return (needsQuotes ? '"' + quoted + '"' : quoted) + ' ' + fieldCode;
}

std::optional<QString> QueryDefault(const QString& mimeType, int timeoutMs) {
    QByteArray answer;
    if (!RunTool(QStringLiteral("xdg-mime"), {"query", "default", mimeType}, timeoutMs, &answer)) {
        return std::nullopt;
    }
    return AnsweredEntry(answer);
}

bool SetDefault(const QString& desktopFileName, const QString& mimeType, int timeoutMs) {
    return RunTool(QStringLiteral("xdg-mime"), {"default", desktopFileName, mimeType}, timeoutMs, nullptr);
}

bool RefreshDesktopDatabase(int timeoutMs) {
    if (QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty()) {
        return true;
    }
    return RunTool(QStringLiteral("update-desktop-database"), {QStringLiteral("-q"), DesktopEntryFolder()}, timeoutMs,
                   nullptr);
}

QString DesktopEntryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

std::unique_ptr<IAppAsDefaultInstaller> CreateDefaultAppInstaller(const InstallerOptions& options) {
    return std::make_unique<XdgDefaultAppInstaller>(options);
}

}  // namespace Zarvel::DefaultApp
