// Registers Doxenta, which lies beside this program, as an application for PDF documents:
// the registry groups of its programmatic identifier, capabilities and registered-application
// entry, and the desktop's own entry. Linkora, also beside it, becomes the handler of the
// product's own "doxenta:" links (sign-in links from the browser). Every path comes from this
// program's own file, never from the command line, so no other program can be registered by a
// relative start.
#include <AppUtils/CommandLine.h>
#include <ProductServices/DefaultApp.h>
#include <WinCompat/Registry.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Zarvel::WinCompat::Registry;

const QString kIdentifier = QStringLiteral("Zarvel.Doxenta.22");
const QString kApplicationName = QStringLiteral("Folvane 2022");
const QString kProgramFile = QStringLiteral("Doxenta");
const QString kLinkProgramFile = QStringLiteral("Linkora");
const QString kLinkEntry = QStringLiteral("zarvel-linkora.desktop");
const QString kLinkScheme = QStringLiteral("x-scheme-handler/doxenta");
const QString kDescription = QStringLiteral("Read, edit and convert PDF documents.");
const QString kExtension = QStringLiteral(".pdf");
const QString kPdfType = QStringLiteral("application/pdf");
// How long xdg-mime may take to answer: the installer can wait, a wrong answer costs the user's choice.
constexpr int kToolTimeMs = 10000;

const QString kClasses = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\");
const QString kClients = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\Documents\\");
const QString kRegisteredApplications = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications\\");
const QString kDefaultIcon = QStringLiteral("\\DefaultIcon");
const QString kOpenCommand = QStringLiteral("\\shell\\open\\command");
const QString kCapabilities = QStringLiteral("\\Capabilities");
const QString kFileAssociations = QStringLiteral("\\FileAssociations");
const QString kDefaultValue = QStringLiteral(".");

const QString kUsage = QStringLiteral(
    "Usage: Assocora\n"
    "Registers Folvane, which lies beside this program, as an application that opens PDF\n"
    "documents (the default one for them stays what it is) and as the handler of doxenta:\n"
    "links. Takes no arguments.\n"
    "\n"
    "  -h, --help  show this help and exit\n");

int Fail(const QString& message) {
    std::fprintf(stderr, "Assocora: %s\n", message.toLocal8Bit().constData());
    return 1;
}

bool IsProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

using Values = std::vector<std::pair<QString, QString>>;

// One group, written in order; false when a write did not reach the hive.
bool WriteGroup(const QString& key, const Values& values) {
    Registry group(key);
    for (const auto& [name, value] : values) {
        group.setValue(name, value);
    }
    return group.isValid() && group.status();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is written: "--help" and an unknown option register nothing.
    const Zarvel::App::CommandLine commandLine =
        Zarvel::App::ParseCommandLine(Zarvel::App::ArgumentsOf(argc, argv).mid(1));
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, QStringLiteral("Assocora"), kUsage);
        exitCode >= 0) {
        return exitCode;
    }
    QCoreApplication application(argc, argv);  // for the desktop tools' QProcess; never run

    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.isEmpty() || !QFileInfo(self).isAbsolute()) {
        return Fail(QStringLiteral("cannot find this program's own file"));
    }
    const QString folder = QFileInfo(self).absolutePath();
    const QString program = QDir(folder).filePath(kProgramFile);
    const QString linkProgram = QDir(folder).filePath(kLinkProgramFile);
    for (const QString& path : {program, linkProgram}) {
        if (!IsProgram(path)) {
            return Fail(QStringLiteral("no executable %1 beside this program").arg(path));
        }
    }

    // What opens PDF files before this program is offered for them, asked before anything is
    // written: offered, the program may become what the desktop falls back on, so where that
    // cannot be told, nothing is registered.
    const std::optional<QString> pdfDefault = Zarvel::DefaultApp::QueryDefault(kPdfType, kToolTimeMs);
    if (!pdfDefault) {
        return Fail(QStringLiteral("xdg-mime cannot tell which application opens PDF files (it failed or did not "
                                   "answer in time); nothing was registered, so their default stays as it is"));
    }

    const QString nativeProgram = QDir::toNativeSeparators(program);
    const QString icon = nativeProgram + QStringLiteral(",0");
    const QString command = QStringLiteral("\"%1\" \"%2\"").arg(nativeProgram, QStringLiteral("%1"));
    const QString client = kClients + kApplicationName;

    const std::vector<std::pair<QString, Values>> groups = {
        {kClasses + kIdentifier + kDefaultIcon, {{kDefaultValue, icon}}},
        {kClasses + kIdentifier + kOpenCommand, {{kDefaultValue, command}}},
        {client + kCapabilities,
         {{QStringLiteral("ApplicationDescription"), kDescription},
          {QStringLiteral("ApplicationIcon"), icon},
          {QStringLiteral("ApplicationName"), kApplicationName}}},
        {client + kCapabilities + kFileAssociations, {{kExtension, kIdentifier}}},
        {client + kDefaultIcon, {{kDefaultValue, icon}}},
        {client + kOpenCommand, {{kDefaultValue, command}}},
        {kRegisteredApplications,
         {{kApplicationName, QStringLiteral("SOFTWARE\\Clients\\Documents\\") + kApplicationName + kCapabilities}}},
    };
    for (const auto& [key, values] : groups) {
        if (!WriteGroup(key, values)) {
            return Fail(QStringLiteral("cannot write the registry key %1").arg(key));
        }
    }

    Zarvel::DefaultApp::InstallerOptions options;
    options.programPath = program;
    options.displayName = kApplicationName;
    options.visible = true;
    options.iconPath = QDir(folder).filePath(QStringLiteral("resources/icons/doxenta.png"));
    if (!Zarvel::DefaultApp::CreateDefaultAppInstaller(options)->Prepare()) {
        return Fail(QStringLiteral("cannot write the desktop entry in %1").arg(Zarvel::DefaultApp::DesktopEntryFolder()));
    }

    // The scheme is the product's own, so making Linkora its default overrides no choice of the user.
    Zarvel::DefaultApp::InstallerOptions linkOptions;
    linkOptions.desktopFileName = kLinkEntry;
    linkOptions.programPath = linkProgram;
    linkOptions.displayName = kApplicationName;
    linkOptions.mimeType = kLinkScheme;
    linkOptions.fieldCode = QStringLiteral("%u");
    linkOptions.timeoutMs = kToolTimeMs;
    const auto linkInstaller = Zarvel::DefaultApp::CreateDefaultAppInstaller(linkOptions);
    if (!linkInstaller->Prepare()) {
        return Fail(QStringLiteral("cannot write the desktop entry in %1").arg(Zarvel::DefaultApp::DesktopEntryFolder()));
    }
    if (!linkInstaller->SetAsDefault()) {
        return Fail(QStringLiteral("xdg-mime could not make %1 the handler of %2").arg(kLinkEntry, kLinkScheme));
    }

    // The desktop's "Open with" lists the program from the folder's database. Where the user has
    // recorded no choice, the defaults fall back on that database, which names this program first:
    // the default that was in force is recorded as the user's choice, so it stays.
    if (!Zarvel::DefaultApp::RefreshDesktopDatabase()) {
        return Fail(QStringLiteral("update-desktop-database failed"));
    }
    if (pdfDefault->isEmpty()) {
        // No application opened PDF files: there is no choice to keep, and the desktop may now
        // fall back on this one. The user hears of it.
        if (Zarvel::DefaultApp::QueryDefault(kPdfType, kToolTimeMs) == options.desktopFileName) {
            std::printf("Assocora: no application opened PDF files; the desktop now opens them with %s\n",
                        kApplicationName.toLocal8Bit().constData());
        }
        return 0;
    }
    if (Zarvel::DefaultApp::QueryDefault(kPdfType, kToolTimeMs) != pdfDefault &&
        (!Zarvel::DefaultApp::SetDefault(*pdfDefault, kPdfType, kToolTimeMs) ||
         Zarvel::DefaultApp::QueryDefault(kPdfType, kToolTimeMs) != pdfDefault)) {
        return Fail(QStringLiteral("%1 could not stay the default application for PDF files").arg(*pdfDefault));
    }
    return 0;
}
