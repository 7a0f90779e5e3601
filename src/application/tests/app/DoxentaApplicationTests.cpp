// The application object; each case builds its own, as the program's main does.
#include <Foliandra/App/DoxentaApplication.h>

#include <Application/LifetimeManager.h>
#include <Application/ISplash.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

namespace {

using Zarvel::PDF::DoxentaApplication;

// QApplication takes argc by reference and keeps using argc and argv, so they must outlive each
// application object. Globals do; the array ends with a null pointer as main's does.
int g_argc = 1;
char g_program[] = "FoliandraAppObjectTests";
char* g_argv[] = {g_program, nullptr};

// There can be one application object at a time. Gtest destroys a fixture before it builds the
// next, so having it as a member keeps to that.
class DoxentaApplicationTest : public ::testing::Test {
protected:
    void SendFileOpen(const QString& path) {
        QFileOpenEvent event(path);
        // sendEvent delivers before it returns, so a test can check the outcome on the next line.
        QCoreApplication::sendEvent(&app, &event);
    }
    void InstallRecorder() {
        app.SetOpenFileCallback([this](const QString& path) { opened.append(path); });
    }

    // Declared before the application, whose constructor takes it.
    std::shared_ptr<Zarvel::App::LifetimeManager> lifetime = std::make_shared<Zarvel::App::LifetimeManager>();
    DoxentaApplication app{g_argc, g_argv, lifetime};
    QStringList opened;
};

TEST_F(DoxentaApplicationTest, ShowsTheSplashAndLeavesQuittingToTheLifetimeManager) {
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    ASSERT_NE(app.GetSplash(), nullptr);
    lifetime->start();
    // Deferred deletions normally wait for the event loop, which does not run here, so they are
    // delivered by hand before the splash is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.GetSplash(), nullptr) << "released when the program starts";
}

TEST_F(DoxentaApplicationTest, FilesBeforeTheCallbackWaitForTheStartAndGoInOneHandOver) {
    Zarvel::Test::ScopedVerbosity verbosity(30);
    Zarvel::Test::LogCapture log;
    SendFileOpen("/docs/first.pdf");
    SendFileOpen("/docs/second.pdf");
    EXPECT_TRUE(log.contains("Attempt to open file from context menu without valid callback"));

    // The test emits the start signal itself. Without a callback the two files are kept, not lost,
    // and a later start signal can still deliver them.
    emit app.ApplicationStarted();
    EXPECT_TRUE(opened.isEmpty()) << "no callback yet: the files stay pending";

    InstallRecorder();
    EXPECT_TRUE(opened.isEmpty()) << "installing the callback does not hand over";
    // The callback and the start signal are both needed. The files then go out in the order they
    // arrived.
    emit app.ApplicationStarted();
    EXPECT_EQ(opened, QStringList({"/docs/first.pdf", "/docs/second.pdf"}));
    EXPECT_TRUE(log.contains("Attempt to open file(s): 2")) << log.dump();
    EXPECT_FALSE(app.IsOpenWithUsed()) << "a hand-over does not count as opened-with";

    emit app.ApplicationStarted();
    EXPECT_EQ(opened.size(), 2) << "the pending list is empty after the hand-over";
}

TEST_F(DoxentaApplicationTest, AFileAfterTheCallbackGoesAtOnceAndSetsTheFlag) {
    InstallRecorder();
    EXPECT_FALSE(app.IsOpenWithUsed());
    SendFileOpen("/docs/ünïcode.pdf");
    EXPECT_EQ(opened, QStringList({"/docs/ünïcode.pdf"}));
    EXPECT_TRUE(app.IsOpenWithUsed());

    // Removing the callback and sending another file must leave the flag as the first file set it.
    app.SetOpenFileCallback(nullptr);
    SendFileOpen("/docs/later.pdf");
    EXPECT_TRUE(app.IsOpenWithUsed()) << "the flag is never cleared";
}

TEST_F(DoxentaApplicationTest, LanguageChangeIsSignalledAndStillReachesTheWidgets) {
    struct Window : QWidget {
        int changes = 0;
        void changeEvent(QEvent* event) override {
            // The comparison adds 1 for a language change and 0 for other events.
            changes += event->type() == QEvent::LanguageChange;
            QWidget::changeEvent(event);
        }
    } window;
    QSignalSpy changed(&app, &DoxentaApplication::LanguageChanged);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&app, &change);
    EXPECT_EQ(changed.count(), 1);
    // The signal comes during sendEvent, but QApplication posts the change to its top-level
    // widgets. Sending the posted events delivers it to the window, which need not be visible.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(window.changes, 1) << "QApplication::event passes the change on to the windows";
}

TEST_F(DoxentaApplicationTest, CustomizationNamesTheApplicationWithItsMajorVersion) {
    // From version 7.1.0 just the 7 is used, so "Reader" becomes "Reader7".
    Zarvel::Test::SettingsSandbox sandbox("[Product]\nApplicationName=Reader\nVersion=7.1.0\n");
    app.SetCustomizationManager(sandbox.customization());
    EXPECT_EQ(QCoreApplication::applicationName(), "Reader7");
    EXPECT_EQ(app.GetCustomizationManager(), sandbox.customization());
}

}  // namespace
