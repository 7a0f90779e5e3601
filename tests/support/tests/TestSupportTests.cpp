/*
 * Exercises the test-support helpers themselves: the process-wide sandbox, temporary folders, log
 * capture, the modal dialog driver and the settings sandbox. Most cases use a scoped helper, look
 * at its effect while it lives, and then check what its destructor puts back or deletes. Values
 * needed after that point, such as a folder path or an old flag, are therefore copied into
 * variables outside the inner block. The sandbox folder is shared by the whole process, and one
 * test starts this same executable again to show that a child process uses it too.
 */
#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/Sandbox.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <Foundation/AppLocations.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <thread>

using namespace Zarvel::Test;

namespace {

// An unset variable gives a null QString, which compares as empty, so callers need no null check
// of their own.
QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

const char* const kSandboxVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                         "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

}  // namespace

TEST(Sandbox, VariablesPointIntoAFreshPrivateFolder) {
    const QString root = QString::fromStdString(Sandbox::Root());
    ASSERT_FALSE(root.isEmpty());
    for (const char* variable : kSandboxVariables) {
        SCOPED_TRACE(variable);
        const QString value = env(variable);
        // The added slash rejects siblings: with root /tmp/a, the path /tmp/ab/x would pass a bare
        // prefix test.
        EXPECT_TRUE(value.startsWith(root + "/")) << value.toStdString();
        EXPECT_TRUE(QFileInfo(value).isDir());
    }
    EXPECT_NE(QDir::homePath(), QString("/root"));
    // On Unix Qt takes this path from TMPDIR, so the check covers Qt's own lookup as well as the
    // raw variable.
    EXPECT_TRUE(QDir::tempPath().startsWith(root));

    struct stat info {};
    ASSERT_EQ(::stat(std::getenv("XDG_RUNTIME_DIR"), &info), 0);
    // The mask drops the file type bits from st_mode, leaving permissions: 0700 is full access for
    // the owner and none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(env("QT_QPA_PLATFORM"), "offscreen");
}

// Run again as a helper process by SharedWithHelperProcesses.
TEST(Sandbox, HelperPrintsFolders) {
    // A skipped test still exits with 0, so the parent can't rely on the exit code alone and also
    // checks the printed lines.
    if (!std::getenv("FOLVANE_SANDBOX_HELPER")) {
        GTEST_SKIP() << "runs only as a helper process";
    }
    std::printf("runtime=%s\ndata=%s\ninherited=%d\n", std::getenv("XDG_RUNTIME_DIR"),
                std::getenv("XDG_DATA_HOME"), Sandbox::IsInherited() ? 1 : 0);
}

TEST(Sandbox, SharedWithHelperProcesses) {
    QProcess helper;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Set only in the copy handed to the child, so this process never sees the marker and its own
    // run of the helper test skips.
    environment.insert("FOLVANE_SANDBOX_HELPER", "1");
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=Sandbox.HelperPrintsFolders"});
    ASSERT_TRUE(helper.waitForFinished(30000));
    ASSERT_EQ(helper.exitCode(), 0);
    const QString output = QString::fromLocal8Bit(helper.readAllStandardOutput());
    // The closing newline makes the match exact; without it, a longer path with the same beginning
    // would pass.
    EXPECT_TRUE(output.contains("runtime=" + env("XDG_RUNTIME_DIR") + "\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("data=" + env("XDG_DATA_HOME") + "\n"));
    EXPECT_TRUE(output.contains("inherited=1"));
    // The helper left the shared folder in place; this process removes it at exit.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Sandbox::Root())).isDir());
}

TEST(TempDirTest, WritesFilesAndFoldersInsideItself) {
    QString root;
    {
        TempDir dir;
        root = dir.path();
        const QString file = dir.writeFile("a/b/c.txt", "hello");
        EXPECT_TRUE(file.startsWith(root));
        QFile reader(file);
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        EXPECT_EQ(reader.readAll(), QByteArray("hello"));
        EXPECT_TRUE(QFileInfo(dir.makeDir("x/y")).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(LogCaptureTest, SeesMessagesWithSeverityFromAnyThread) {
    LogCapture capture;
    LOG(ERROR) << "something broke: 42";
    // Joining first guarantees the worker has logged before the checks below run.
    std::thread([] { LOG(WARNING) << "from a worker"; }).join();
    EXPECT_TRUE(capture.contains(google::GLOG_ERROR, "something broke: 42"));
    EXPECT_FALSE(capture.contains(google::GLOG_WARNING, "something broke"));
    EXPECT_EQ(capture.count(google::GLOG_WARNING, "worker"), 1);
    const auto errors = capture.entries(google::GLOG_ERROR);
    // Must be fatal, since errors[0] below would be out of range on an empty result.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "something broke: 42");
}

TEST(LogCaptureTest, ScopedVerbositySetsAndRestoresTheFlag) {
    const int before = FLAGS_v;
    {
        // VLOG(30) emits only while FLAGS_v is at least 30, so the level has to be raised before
        // the message is logged.
        ScopedVerbosity verbose(30);
        LogCapture capture;
        VLOG(30) << "detail";
        EXPECT_TRUE(capture.contains("detail"));
    }
    EXPECT_EQ(FLAGS_v, before);
}

TEST(ModalDialogDriverTest, ClicksAStandardButton) {
    ModalDialogDriver driver;
    // Has to be armed before exec(), which blocks until the dialog closes.
    driver.clickOnNext(QMessageBox::Cancel);
    QMessageBox box(QMessageBox::Question, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.exec(), QMessageBox::Cancel);
    EXPECT_TRUE(driver.handled());
}

namespace {

void waitForNoDialog() {
    // The driver is local so that its whole life, destructor included, falls inside the statement
    // checked by EXPECT_NONFATAL_FAILURE. The wait below keeps events running and ends early once
    // the driver times out.
    ModalDialogDriver driver(100);
    driver.clickOnNext(QMessageBox::Ok);
    (void)QTest::qWaitFor([&] { return driver.timedOut(); }, 5000);
}

}  // namespace

TEST(ModalDialogDriverTest, FailsWhenNoDialogComes) {
    // The macro passes only if exactly one non-fatal failure containing this text occurs. Its
    // statement can't use the test's local variables, hence the separate function.
    EXPECT_NONFATAL_FAILURE(waitForNoDialog(), "no modal dialog appeared");
}

TEST(SettingsSandboxTest, OwnProgramFolderAndSettingsFiles) {
    using Zarvel::Core::AppLocations;
    const Zarvel::ioPath binaryFolder = AppLocations::GetLocations().GetProgramFolder();
    QString settingsFolder;
    {
        SettingsSandbox sandbox("[Product]\nName=Sandboxed\n");
        const QString program = sandbox.programFolder();
        EXPECT_EQ(AppLocations::GetLocations().GetProgramFolder(), Zarvel::ioPath(program.toStdString()));
        EXPECT_TRUE(program.startsWith(QString::fromStdString(Sandbox::Root())));
        EXPECT_EQ(sandbox.customization()->GetProductName(), "Sandboxed");

        settingsFolder = sandbox.settingsFolder();
        // Generic because the managers may differ in type. It captures settingsFolder by
        // reference, and flushes before looking for the file so that the value has been written
        // out.
        const auto write = [&settingsFolder](auto& manager, const char* file) {
            manager.SetInt("written", 1);
            manager.Flush();
            EXPECT_TRUE(QFileInfo::exists(settingsFolder + "/" + file)) << file;
        };
        write(*sandbox.application(), "Application.ini");
        write(*sandbox.product(), "Product.ini");
        write(*sandbox.mail(), "Mail.ini");
        write(*sandbox.installer(), "Installer.ini");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(binaryFolder.utf8string()) + "/DoxentaCustom.ini"));
    }
    // Compared with the value saved before the sandbox existed, so a sandbox that failed to
    // restore the folder is caught here.
    EXPECT_EQ(AppLocations::GetLocations().GetProgramFolder(), binaryFolder);
    EXPECT_FALSE(QFileInfo::exists(settingsFolder));
}

TEST(SettingsSandboxTest, DefaultsWithoutIniText) {
    SettingsSandbox sandbox;
    EXPECT_EQ(sandbox.customization()->GetProductName(), "Folvane");
    EXPECT_FALSE(QFileInfo::exists(sandbox.programFolder() + "/DoxentaCustom.ini"));
    // This second sandbox is a temporary nested in the first and is destroyed at the end of the
    // statement, so the next check already sees the state it leaves behind.
    EXPECT_EQ(SettingsSandbox().product()->GetString("locale", "unknown"), "unknown") << "a fresh folder each";
    EXPECT_EQ(Zarvel::Core::AppLocations::GetLocations().GetProgramFolder(),
              Zarvel::ioPath(sandbox.programFolder().toStdString()))
        << "an inner sandbox gives the outer one's folder back";
}
