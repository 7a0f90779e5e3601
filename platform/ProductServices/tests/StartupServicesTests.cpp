/*
 * Checks two things that happen around program start: how a launch is classified and how an update
 * check answers. The launch test builds two processors over the same settings, with clocks three
 * days apart, so the second sees what the first recorded. The update test compares a silent
 * request, which only runs its callback, with a user's request, which shows a message box over the
 * given window.
 */
#include <ProductServices/LaunchTypeProcessor.h>
#include <ProductServices/UpdateCheck.h>

#include <Foundation/Clock.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

using namespace Zarvel;
using namespace Zarvel::App;

namespace {

// A clock that stands still at the given moment, so a recorded date can be compared exactly. Now()
// drops anything below a second.
class FixedClock : public Time::ISystemClock {
public:
    explicit FixedClock(QDateTime now) : now_(std::move(now)) {}
    QDateTime LocalTime() const override { return now_; }
    QDateTime UtcTime() const override { return now_.toUTC(); }
    time_point Now() const override { return FromTimeT(now_.toSecsSinceEpoch()); }

private:
    QDateTime now_;
};

TEST(LaunchTypeProcessorTest, FirstStartIsToldOnceAndRecordedInTheFormTheApplicationReads) {
    Zarvel::Test::SettingsSandbox settings;
    // Whole seconds only: Qt::TextDate carries no milliseconds, so a finer time would not survive
    // the round trip through the stored text.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    const auto clock = std::make_shared<FixedClock>(now);

    LaunchTypeProcessor first(settings.product(), settings.application(), settings.customization(), clock);
    EXPECT_TRUE(first.isFirstApplicationLaunch());
    // The answer must hold for the object's whole life, although the first date may already be in
    // the settings by now.
    EXPECT_TRUE(first.isFirstApplicationLaunch()) << "asked again in the same run";
    EXPECT_EQ(first.getProductLaunchType(), FirstLaunch);
    const std::string stored = settings.product()->GetString("DateOfFirstStart", "");
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(stored), Qt::TextDate), now) << stored;

    // This clock says 7 March 2026, so a rewritten date would differ from the stored 4 March.
    LaunchTypeProcessor next(settings.product(), settings.application(), settings.customization(),
                             std::make_shared<FixedClock>(now.addDays(3)));
    EXPECT_FALSE(next.isFirstApplicationLaunch());
    EXPECT_EQ(next.getProductLaunchType(), RegularLaunch);
    EXPECT_EQ(settings.product()->GetString("DateOfFirstStart", ""), stored) << "the first date stays";

    EXPECT_THROW(LaunchTypeProcessor(settings.product(), settings.application(), settings.customization(), nullptr),
                 std::logic_error);
}

TEST(UpdateCheckTest, SilentCheckDoesNothingAndUsersCheckOnlyReports) {
    Zarvel::Test::SettingsSandbox settings;
    int callbacks = 0;
    UpdateManager::Initializer silent;
    silent.silentMode = UpdateManager::Silent;
    silent.callback = [&] { ++callbacks; };
    UpdateManager::CheckForUpdates(silent);
    // Checked straight after the call, so the callback has to run before CheckForUpdates()
    // returns.
    EXPECT_EQ(callbacks, 1);
    // Has to precede the QMainWindow below, which would itself be listed as a top-level widget.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no window for a silent check";

    QMainWindow window;
    UpdateManager::Initializer asked;
    asked.parent = &window;
    asked.customization = settings.customization();
    QString text;
    QWidget* parent = nullptr;
    Zarvel::Test::ModalDialogDriver driver;
    driver.onNext([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        // Text and parent are copied out while the box is up, because the checks run after it has
        // closed.
        text = box->text();
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    UpdateManager::CheckForUpdates(asked);
    EXPECT_TRUE(driver.handled());
    EXPECT_EQ(parent, &window);
    EXPECT_TRUE(text.contains("package manager")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(settings.customization()->GetProductName())));
}

}  // namespace
