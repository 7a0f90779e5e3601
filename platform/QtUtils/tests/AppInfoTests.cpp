/*
 * Tests the version text, word size and process check of the application info functions, then the
 * choice of main window in SpontaneousDialog. The window tests depend on which windows are alive
 * and visible at each step, so the order of their declarations and show() calls matters.
 */
#include <QtUtils/AppInfo.h>
#include <QtUtils/SpontaneousDialog.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace Zarvel;

namespace {

TEST(AppInfoTest, VisibleVersionLeavesMissingPartsOut) {
    const struct {
        Core::Version version;
        const char* text;
    } cases[] = {
        {Core::Version(22, 1, 0, 7), "22.1.0"},
        {Core::Version(22, 1), "22.1"},
        {Core::Version(3), "3"},
        {Core::Version(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::GenerateApplicationVisibleVersion(c.version), c.text) << c.text;
    }
}

TEST(AppInfoTest, AppBitsIsTheWordSize) {
    EXPECT_EQ(Util::AppBits(), sizeof(void*) == 8 ? "64" : "32");
}

// A live process id is not enough; the program file has to match as well.
TEST(AppInfoTest, ProcessRunningComparesTheProgramFile) {
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(Util::IsProcessRunning(self, QCoreApplication::applicationFilePath()));
    EXPECT_FALSE(Util::IsProcessRunning(self, "/bin/sh"));
    // This id is above the highest Linux hands out, so no process can have it.
    EXPECT_FALSE(Util::IsProcessRunning(99999999, QCoreApplication::applicationFilePath()));

    QProcess other;
    other.start("sleep", {"30"});
    // The process id is only valid once the child has started.
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_FALSE(Util::IsProcessRunning(other.processId(), QCoreApplication::applicationFilePath()));
    // Ends the sleep now instead of leaving it for its 30 seconds.
    other.kill();
    other.waitForFinished();
}

TEST(SpontaneousDialogTest, PrefersTheActiveMainWindow) {
    EXPECT_EQ(Util::SpontaneousDialog::GetMainWindow(), nullptr);

    // Neither a main window that is not shown nor a visible plain widget counts.
    QMainWindow hidden;
    QWidget plain;
    plain.show();
    EXPECT_EQ(Util::SpontaneousDialog::GetMainWindow(), nullptr);

    QMainWindow visible;
    visible.show();
    EXPECT_EQ(Util::SpontaneousDialog::GetMainWindow(), &visible);

    QMainWindow active;
    active.show();
    QApplication::setActiveWindow(&active);
    // Activation arrives through the event loop, so it has to be waited for before the active
    // window is compared.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    EXPECT_EQ(Util::SpontaneousDialog::GetMainWindow(), &active);
}

TEST(SpontaneousDialogTest, TheWindowSetLastWinsWhileItLives) {
    QMainWindow active;
    active.show();
    QApplication::setActiveWindow(&active);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    {
        // Not shown on purpose: a window set explicitly wins over the active one even while
        // hidden.
        QMainWindow chosen;
        Util::SpontaneousDialog::SetMainWindow(&chosen);
        EXPECT_EQ(Util::SpontaneousDialog::GetMainWindow(), &chosen);
    }
    // The chosen window is destroyed by now, so the search finds the active one again.
    EXPECT_EQ(Util::SpontaneousDialog::GetMainWindow(), &active);
    Util::SpontaneousDialog::SetMainWindow(nullptr);
}

}  // namespace
