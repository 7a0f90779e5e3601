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
#include <QTimer>

#include <algorithm>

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

// The mimeapps.list files in the order the desktop reads them: per folder, the desktop's own
// lists first.
QStringList MimeAppsLists() {
    QStringList prefixes;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts)) {
        prefixes << desktop.toLower() + '-';
    }
    prefixes << QString();
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders << data + QStringLiteral("/applications");
    }
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& prefix : prefixes) {
            lists << folder + '/' + prefix + QStringLiteral("mimeapps.list");
        }
    }
    return lists;
}

bool IsInstalledEntry(const QString& desktopFileName) {
    if (desktopFileName.isEmpty() || desktopFileName.contains('/')) {
        return false;
    }
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return std::any_of(folders.begin(), folders.end(), [&desktopFileName](const QString& folder) {
        return QFileInfo(folder + QStringLiteral("/applications/") + desktopFileName).isFile();
    });
}

// The entries a mimeapps.list names as the defaults of `mimeType`, in order.
QStringList DefaultsIn(const QString& list, const QString& mimeType) {
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    bool inDefaults = false;
    const QString prefix = mimeType + '=';
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inDefaults = line == QLatin1String("[Default Applications]");
        } else if (inDefaults && line.startsWith(prefix)) {
            return line.mid(prefix.size()).split(';', Qt::SkipEmptyParts);
        }
    }
    return {};
}

// The entry the user chose for `mimeType`: the first installed entry that the lists name, in
// their order; empty when none does.
QString ChosenDefault(const QString& mimeType) {
    for (const QString& list : MimeAppsLists()) {
        for (const QString& entry : DefaultsIn(list, mimeType)) {
            if (IsInstalledEntry(entry.trimmed())) {
                return entry.trimmed();
            }
        }
    }
    return {};
}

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

    bool IsAvailable() override { return !Tool().isEmpty(); }

    // Read from the desktop's own records, not asked of xdg-mime: its answer falls back on
    // whatever reader is installed when it cannot start the chosen entry's Exec line (a quoted
    // path), so it says nothing sure about the user's choice.
    bool IsDefault() override { return ChosenDefault(options_.mimeType) == options_.desktopFileName; }

    // Reading the lists takes no wait; the answer still comes from the event loop, never inside
    // the call, and not once the context is gone.
    void QueryIsDefault(QObject* context, std::function<void(bool)> answer) override {
        if (!context) {
            answer(false);
            return;
        }
        QTimer::singleShot(0, context, [answer = std::move(answer), isDefault = IsDefault()] { answer(isDefault); });
    }

    bool SetAsDefault() override { return Run({"default", options_.desktopFileName, options_.mimeType}, nullptr); }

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
    QString Tool() const { return QStandardPaths::findExecutable(QStringLiteral("xdg-mime")); }

    QString DesktopFilePath() const { return DesktopEntryFolder() + '/' + options_.desktopFileName; }

    // True when the tool ran and exited with 0 within the time limit.
    bool Run(const QStringList& arguments, QByteArray* output) const {
        const QString tool = Tool();
        if (tool.isEmpty()) {
            return false;
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(tool, arguments, QIODevice::ReadOnly);
        if (!process.waitForStarted(options_.timeoutMs) || !process.waitForFinished(options_.timeoutMs)) {
            LOG(WARNING) << "DefaultApp: xdg-mime did not answer in time";
            process.kill();
            process.waitForFinished(options_.timeoutMs);
            return false;
        }
        if (output) {
            *output = process.readAllStandardOutput();
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    InstallerOptions options_;
};

}  // namespace

void IAppAsDefaultInstaller::QueryIsDefault(QObject*, std::function<void(bool)> answer) { answer(IsDefault()); }

QString DesktopExecLine(const QString& programPath, const QString& fieldCode) {
    if (programPath.isEmpty() || (fieldCode != QLatin1String("%f") && fieldCode != QLatin1String("%u"))) {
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

QString DesktopEntryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

std::unique_ptr<IAppAsDefaultInstaller> CreateDefaultAppInstaller(const InstallerOptions& options) {
    return std::make_unique<XdgDefaultAppInstaller>(options);
}

}  // namespace Zarvel::DefaultApp
