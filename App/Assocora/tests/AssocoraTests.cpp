/*
 * Runs the built Assocora as a child process and checks what it leaves behind: the machine hive,
 * the two desktop entries and the answers that xdg-mime, gio and xdg-open give afterwards. The
 * fixture empties the hive and the entry folder before each test, and the tests read expected
 * paths from the folder of the program under test. Environment variables set in a test reach the
 * program because the child inherits them. Hive, entries and mimeapps.list are shared by all the
 * tests, so two of them must not run at once on the same profile.
 */
#include "LinkoraTestKit.h"

#include <ProductServices/DefaultApp.h>
#include <TestSupport/ScopedEnvironment.h>
#include <TestSupport/TempDir.h>
#include <WinCompat/Registry.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using Zarvel::WinCompat::Registry;

namespace {

// The program resolves its own file to a canonical path, while absolutePath leaves symbolic links
// as they are: the expected paths match only where the build folder is reached without links.
const QString kProgramFolder = QFileInfo(ASSOCORA_PROGRAM).absolutePath();
const QString kDoxenta = kProgramFolder + "/Doxenta";
const QString kIcon = kDoxenta + ",0";
// For a program folder /opt/app this is "/opt/app/Doxenta" "%1" with the quotes included: they
// keep a path with spaces one argument, and %1 stays literal for whoever runs the command.
const QString kCommand = "\"" + kDoxenta + "\" \"%1\"";
const QString kClient = R"(HKEY_LOCAL_MACHINE\SOFTWARE\Clients\Documents\Folvane 2022)";

struct RunResult {
    // Stays outside the codes the tests expect (0, 1 and 2), so a crashed run can never pass for a
    // finished one.
    int exitCode = -1;
    QString error;
    QString output;
};

// Runs the program to its end. The 30 seconds leave room for the 10 that the program itself grants
// xdg-mime, so its own time-out is seen as exit code 1 and not as a hung child. Without a folder
// the child starts in the test's own.
RunResult RunAssocora(const QString& program, const QStringList& arguments = {}, const QString& folder = {}) {
    QProcess process;
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    // After a crash exitCode() means nothing, hence the -1. The braces fill RunResult in member
    // order: standard error comes before standard output.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError()), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

// The first argument is the tool, so the list must not be empty. Both output streams are joined,
// which puts a tool's complaint into the failure message; a test that expects "" thereby also
// demands that the tool complained of nothing.
QString Tool(const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(arguments.first(), arguments.mid(1));
    EXPECT_TRUE(process.waitForFinished(30000));
    if (exitCode) {
        *exitCode = process.exitCode();
    }
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// A file that cannot be opened reads as empty, so two missing files would compare equal: check for
// content before comparing.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This name is the one main leaves to the default of InstallerOptions; the link entry's name below
// is set by main itself.
QString DesktopEntry() { return Zarvel::DefaultApp::DesktopEntryFolder() + "/zarvel-doxenta.desktop"; }
QString LinkEntry() { return Zarvel::DefaultApp::DesktopEntryFolder() + "/zarvel-linkora.desktop"; }

class AssocoraTest : public ::testing::Test {
protected:
    // Tests with several rows call this again by hand, since the framework runs it once per test.
    // It leaves mimeapps.list alone, so a test that depends on the user's choice removes that
    // itself. QFile::remove deletes files only, not a folder standing at the hive's path.
    void SetUp() override {
        QFile::remove(Registry::HiveFile("HKLM"));
        QDir(Zarvel::DefaultApp::DesktopEntryFolder()).removeRecursively();
    }

    // The seven groups, value by value.
    static void ExpectRegistered() {
        // Nine values in all, because the Capabilities group holds three. Each row is key, value
        // name and value; "." names a key's default value.
        const std::vector<std::tuple<QString, QString, QString>> expected = {
            {R"(HKEY_LOCAL_MACHINE\SOFTWARE\Classes\Zarvel.Doxenta.22\DefaultIcon)", ".", kIcon},
            {R"(HKEY_LOCAL_MACHINE\SOFTWARE\Classes\Zarvel.Doxenta.22\shell\open\command)", ".", kCommand},
            {kClient + R"(\Capabilities)", "ApplicationDescription", "Read, edit and convert PDF documents."},
            {kClient + R"(\Capabilities)", "ApplicationIcon", kIcon},
            {kClient + R"(\Capabilities)", "ApplicationName", "Folvane 2022"},
            {kClient + R"(\Capabilities\FileAssociations)", ".pdf", "Zarvel.Doxenta.22"},
            {kClient + R"(\DefaultIcon)", ".", kIcon},
            {kClient + R"(\shell\open\command)", ".", kCommand},
            {R"(HKEY_LOCAL_MACHINE\SOFTWARE\RegisteredApplications)", "Folvane 2022",
             R"(SOFTWARE\Clients\Documents\Folvane 2022\Capabilities)"},
        };
        for (const auto& [key, name, value] : expected) {
            EXPECT_EQ(Registry(key).value(name).toString(), value) << key.toStdString() << " " << name.toStdString();
        }
        // The list must hold exactly this one group: a .pdf group beside it would mean that the
        // extension's own handler had been touched.
        EXPECT_EQ(Registry(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Classes)").childGroups(), QStringList{"Zarvel.Doxenta.22"})
            << "nothing is written to the .pdf key";
    }
};

TEST_F(AssocoraTest, RegistersTheDoxentaBesideItWhateverTheWayItWasStarted) {
    // For /b/bin/Assocora this gives bin/Assocora as seen from /b, which is also the working
    // folder of the runs below. The third start passes a path that must have no influence on what
    // is registered.
    const QString relative = QDir(kProgramFolder + "/..").relativeFilePath(ASSOCORA_PROGRAM);
    const std::vector<std::pair<QString, QStringList>> starts = {
        {ASSOCORA_PROGRAM, {}},
        {"./" + relative, {}},
        {ASSOCORA_PROGRAM, {"/elsewhere/Doxenta"}},
    };
    for (const auto& [program, arguments] : starts) {
        // Without a clean start, the values of the first run would satisfy the checks of the later
        // ones.
        SetUp();
        const RunResult run = RunAssocora(program, arguments, kProgramFolder + "/..");
        ASSERT_EQ(run.exitCode, 0) << program.toStdString() << ": " << run.error.toStdString();
        ExpectRegistered();
    }
}

// The desktop's defaults as a fresh profile sees them: no choice of the user's, and the system's
// caches name the PDF reader. Registering leaves that reader the default and offers ours beside
// it; the program's own check answers as xdg-mime does, before and after the user chooses ours.
TEST_F(AssocoraTest, TheDesktopEntryIsOfferedForPdfAndTheDefaultStaysWhatItWas) {
    Zarvel::Test::TempDir system;
    ASSERT_TRUE(QDir().mkpath(system.filePath("applications")));
    QFile other(system.filePath("applications/other-reader.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // xdg-mime passes over an entry whose program it cannot find: the other reader's exists.
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\nMimeType=application/pdf;\n");
    other.close();
    int updated = -1;
    // This writes the folder's mimeinfo.cache, where the lookup finds a reader when the user has
    // chosen none.
    Tool({"update-desktop-database", system.filePath("applications")}, &updated);
    ASSERT_EQ(updated, 0);

    // xdg-mime's own lookup, as without a desktop environment.
    const Zarvel::Test::ScopedEnvironment noDesktop("XDG_CURRENT_DESKTOP", {});
    const struct {
        const char* name;
        QString dataDirs;  // XDG_DATA_DIRS; empty: the machine's own, where mupdf is installed
    } systems[] = {{"the machine's system folders", {}}, {"a system folder with another reader", system.path()}};
    for (const auto& row : systems) {
        SCOPED_TRACE(row.name);
        SetUp();
        // The previous row ends with ours as the user's choice. Left in place, that choice would
        // be the answer to the first query of this row.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list");
        const Zarvel::Test::ScopedEnvironment dataDirs("XDG_DATA_DIRS", row.dataDirs);
        const auto query = [] { return Tool({"xdg-mime", "query", "default", "application/pdf"}).trimmed(); };
        const QString before = query();
        ASSERT_FALSE(before.isEmpty()) << "no PDF reader is installed";
        // If ours were the default already, the check after the run could not tell "unchanged"
        // from "taken over".
        ASSERT_NE(before, "zarvel-doxenta.desktop");
        // Built without options, it relies on the same default entry name and type that main uses
        // for the PDF entry.
        const auto installer = Zarvel::DefaultApp::CreateDefaultAppInstaller();
        EXPECT_FALSE(installer->IsDefault());

        const RunResult run = RunAssocora(ASSOCORA_PROGRAM);
        ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
        EXPECT_EQ(query(), before) << "registering chose nothing for the user";
        EXPECT_FALSE(installer->IsDefault());
        const QString offered = Tool({"gio", "mime", "application/pdf"});
        // The middle group skips other tab-indented entries, so the position of ours does not
        // matter. A line without a tab ends the match, so an entry found only under a later
        // heading does not count.
        EXPECT_TRUE(offered.contains(QRegularExpression("Registered applications:\n(\t[^\n]*\n)*"
                                                        "\tzarvel-doxenta.desktop\n")))
            << offered.toStdString();

        // The user makes it the default: xdg-mime and the program's check say so alike.
        Tool({"xdg-mime", "default", "zarvel-doxenta.desktop", "application/pdf"});
        EXPECT_EQ(query(), "zarvel-doxenta.desktop");
        EXPECT_TRUE(installer->IsDefault());
    }

    // SetUp has not run since the last row, so the entry read here is the one that row's run
    // wrote.
    int valid = -1;
    const QString report = Tool({"desktop-file-validate", DesktopEntry()}, &valid);
    EXPECT_EQ(valid, 0) << report.toStdString();
    const QString entry = QString::fromUtf8(Contents(DesktopEntry()));
    EXPECT_TRUE(entry.contains("\nName=Folvane 2022\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=application/pdf;\n")) << entry.toStdString();
    // %F lets the desktop pass several files at once; Linkora's entry has %u instead, for a single
    // link.
    EXPECT_TRUE(entry.contains("\nExec=" + kProgramFolder + "/Doxenta %F\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=" + kProgramFolder + "/resources/icons/doxenta.png\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("NoDisplay"));
    // The entry may name an icon that is not there, so the file itself is checked too.
    EXPECT_TRUE(QFileInfo(kProgramFolder + "/resources/icons/doxenta.png").isFile());
}

// Offered, the program may become what the desktop falls back on. Where xdg-mime cannot tell
// the default (it fails, or takes longer than its time), nothing is registered and the default
// stays; where it answers that none is set, the program is registered and says that the desktop
// now opens PDF files with it.
TEST_F(AssocoraTest, NothingIsRegisteredWhereTheDefaultCannotBeTold) {
    const Zarvel::Test::ScopedEnvironment noDesktop("XDG_CURRENT_DESKTOP", {});
    Zarvel::Test::TempDir system;  // no PDF reader installed
    const Zarvel::Test::ScopedEnvironment dataDirs("XDG_DATA_DIRS", system.path());
    const auto query = [] { return Tool({"/usr/bin/xdg-mime", "query", "default", "application/pdf"}).trimmed(); };
    ASSERT_EQ(query(), "");
    // Stands in for xdg-mime's question for PDF files; everything else goes to the real tool.
    const auto standIn = [](const char* answer) {
        // The words of the call are joined with spaces and compared. On a match "exit 4" fails at
        // once, "exec sleep 60" outlasts the program's 10 seconds, and "true" falls through to the
        // real tool, which finds no reader. The real tool is named by its full path, or the script
        // would find itself on PATH.
        return QByteArray("#!/bin/sh\n"
                          "[ \"$*\" = \"query default application/pdf\" ] && ") +
               answer + "\nexec /usr/bin/xdg-mime \"$@\"\n";
    };
    const struct {
        const char* name;
        QByteArray tool;
        int exitCode;
    } rows[] = {
        {"xdg-mime fails", standIn("exit 4"), 1},
        {"xdg-mime does not answer in time", standIn("exec sleep 60"), 1},
        {"xdg-mime answers that no application is the default", standIn("true"), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list");
        Zarvel::Test::TempDir tools;
        const QString tool = tools.writeFile("xdg-mime", row.tool);
        // A PATH search passes over a file that is not executable, and the real xdg-mime would
        // answer instead.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const Zarvel::Test::ScopedEnvironment path("PATH", tools.path() + ":" + qEnvironmentVariable("PATH"));

        const RunResult run = RunAssocora(ASSOCORA_PROGRAM);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.error.toStdString();
        if (row.exitCode != 0) {
            EXPECT_TRUE(run.error.contains("xdg-mime cannot tell which application opens PDF files"))
                << run.error.toStdString();
            // The program asks for the default before its first write, so neither hive nor entry
            // may exist after a failure.
            EXPECT_EQ(query(), "") << "nothing was made the default";
            EXPECT_FALSE(QFileInfo::exists(DesktopEntry()));
            EXPECT_FALSE(QFileInfo::exists(Registry::HiveFile("HKLM")));
        } else {
            // Ours is now the sole reader on offer, so the desktop falls back on it although no
            // choice was recorded.
            EXPECT_EQ(query(), "zarvel-doxenta.desktop");
            EXPECT_TRUE(run.output.contains("no application opened PDF files; the desktop now opens them with "
                                            "Folvane 2022"))
                << run.output.toStdString();
            ExpectRegistered();
        }
    }
}

TEST_F(AssocoraTest, LinkoraHandlesTheProductsLinks) {
    ASSERT_EQ(RunAssocora(ASSOCORA_PROGRAM).exitCode, 0);
    EXPECT_EQ(Tool({"xdg-mime", "query", "default", "x-scheme-handler/doxenta"}).trimmed(), "zarvel-linkora.desktop");
    int valid = -1;
    const QString report = Tool({"desktop-file-validate", LinkEntry()}, &valid);
    EXPECT_EQ(valid, 0) << report.toStdString();
    const QString entry = QString::fromUtf8(Contents(LinkEntry()));
    EXPECT_TRUE(entry.contains("\nExec=" + kProgramFolder + "/Linkora %u\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/doxenta;\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nNoDisplay=true\n")) << entry.toStdString();

    // A link opened on the desktop reaches a running Doxenta through Linkora.
    const Zarvel::Test::RecordingRouter router;
    // Both ends must be up before the link is opened, or it would have nowhere to arrive.
    ASSERT_TRUE(router.IsListening());
    Zarvel::Test::RecordingTarget target;
    ASSERT_TRUE(target.IsConnected());
    QProcess open;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", ":folvane-test");  // xdg-open asks the scheme's handler only with a display
    // Should xdg-open turn to a browser instead of the handler, this one fails, and the exit code
    // shows it.
    environment.insert("BROWSER", "false");
    open.setProcessEnvironment(environment);
    open.start("xdg-open", {"doxenta://magiclink/?code=ABC"});
    ASSERT_TRUE(open.waitForFinished(30000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().toStdString();
    EXPECT_EQ(target.WaitForValue("magiclink/?code=ABC").function, "MagicLinkAction");
    EXPECT_TRUE(Zarvel::Test::LinkoraLogsHold("Successfully sent magic link to app"));
}

TEST_F(AssocoraTest, ASecondRunChangesNothing) {
    ASSERT_EQ(RunAssocora(ASSOCORA_PROGRAM).exitCode, 0);
    const QByteArray hive = Contents(Registry::HiveFile("HKLM"));
    const QByteArray entry = Contents(DesktopEntry());
    // Contents gives nothing for a missing file, and two such reads would agree.
    ASSERT_FALSE(hive.isEmpty());
    ASSERT_EQ(RunAssocora(ASSOCORA_PROGRAM).exitCode, 0);
    EXPECT_EQ(Contents(Registry::HiveFile("HKLM")), hive);
    EXPECT_EQ(Contents(DesktopEntry()), entry);
}

TEST_F(AssocoraTest, HelpAndUnknownOptionsPrintTheUsageAndRegisterNothing) {
    const std::pair<QStringList, int> rows[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"--bogus"}, 2}};
    for (const auto& [arguments, exitCode] : rows) {
        QProcess process;
        process.start(ASSOCORA_PROGRAM, arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), exitCode) << arguments.join(' ').toStdString();
        // Help that was asked for goes to standard output with code 0; after an unknown option the
        // same usage goes to standard error with code 2.
        const QByteArray usage = exitCode == 0 ? process.readAllStandardOutput() : process.readAllStandardError();
        EXPECT_TRUE(usage.contains("Usage: Assocora\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(Registry::HiveFile("HKLM")));
    EXPECT_FALSE(QFileInfo::exists(Zarvel::DefaultApp::DesktopEntryFolder()));
}

TEST_F(AssocoraTest, FailuresEndWithOneAndAMessage) {
    // A copy without Doxenta beside it writes nothing.
    Zarvel::Test::TempDir alone;
    const QString copy = alone.filePath("Assocora");
    ASSERT_TRUE(QFile::copy(ASSOCORA_PROGRAM, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RunResult run = RunAssocora(copy);
    EXPECT_EQ(run.exitCode, 1);
    // The copy looks in its own folder, not in that of the program it was copied from. Doxenta is
    // checked before Linkora, so it is the one named.
    EXPECT_TRUE(run.error.contains("no executable " + alone.filePath("Doxenta"))) << run.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Registry::HiveFile("HKLM")));
    EXPECT_FALSE(QFileInfo::exists(DesktopEntry()));

    // An unwritable machine hive.
    ASSERT_TRUE(QDir().mkpath(Registry::HiveFile("HKLM")));
    // A folder now stands where the hive file belongs. It cannot be opened for writing even by
    // root, whom file permissions would not stop.
    run = RunAssocora(ASSOCORA_PROGRAM);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.error.contains("cannot write the registry key")) << run.error.toStdString();
    // SetUp cannot delete a folder at this path, so leaving it would make later tests fail.
    QDir(Registry::HiveFile("HKLM")).removeRecursively();
}

}  // namespace
