#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace Zarvel::DefaultApp {

// Makes the program the desktop's default application for a MIME type (PDF files unless the
// options say otherwise). Every answer is false when the desktop's tool fails or does not
// answer in time.
class IAppAsDefaultInstaller {
public:
    virtual ~IAppAsDefaultInstaller() = default;
    virtual bool IsAvailable() = 0;
    virtual bool IsDefault() = 0;
    // IsDefault for the start-up: `answer` runs on the calling thread's event loop, never after
    // `context` is gone. The default answers at once.
    virtual void QueryIsDefault(QObject* context, std::function<void(bool)> answer);
    virtual bool SetAsDefault() = 0;
    // Whether the program's desktop entry is installed.
    virtual bool IsPrepared() = 0;
    // Writes the desktop entry.
    virtual bool Prepare() = 0;
};

struct InstallerOptions {
    // File name of the desktop entry under the user's "applications" data folder.
    QString desktopFileName = QStringLiteral("zarvel-doxenta.desktop");
    // The program the entry starts; empty takes this process's program.
    QString programPath;
    // Name shown by the desktop; empty takes the application's display name.
    QString displayName;
    // Whether the desktop lists the entry among its applications.
    bool visible = false;
    // The entry's icon file; none when empty.
    QString iconPath;
    // The type the entry opens and is made the default for: a MIME type or a URL scheme's
    // "x-scheme-handler/<scheme>".
    QString mimeType = QStringLiteral("application/pdf");
    // What the entry's Exec line passes the program: "%F" the files (one program for all the
    // files a file manager opens at once), "%f" one file, "%u" one URL, "%U" the URLs.
    QString fieldCode = QStringLiteral("%F");
    int timeoutMs = 3000;
};

// The user's folder of desktop entries.
QString DesktopEntryFolder();

// The desktop entry that opens `mimeType` as xdg-mime answers (what xdg-open starts): empty when
// xdg-mime answers that none does, nullopt when the default is unknown (the tool is missing,
// fails or does not answer in time).
std::optional<QString> QueryDefault(const QString& mimeType, int timeoutMs = 3000);
// Makes `desktopFileName` the user's choice for `mimeType`; false when xdg-mime fails.
bool SetDefault(const QString& desktopFileName, const QString& mimeType, int timeoutMs = 3000);
// Lists the user's desktop entries by type for the desktop's "Open with" (the folder's
// mimeinfo.cache); true also where the desktop has no such tool.
bool RefreshDesktopDatabase(int timeoutMs = 10000);

// Backed by xdg-mime, run with argument lists.
std::unique_ptr<IAppAsDefaultInstaller> CreateDefaultAppInstaller(const InstallerOptions& options = {});

// The Exec value of a desktop entry that starts the program with its files or URLs: the path
// quoted and escaped as desktop entries require, then the field code; empty for any other code.
QString DesktopExecLine(const QString& programPath, const QString& fieldCode = QStringLiteral("%F"));

}  // namespace Zarvel::DefaultApp
