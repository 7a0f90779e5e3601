/*
 * Tests DelayedBusyCursor against the application's real stack of override cursors: work that ends
 * early, work that outlasts the delay, and destruction while the cursor is shown. A delay of 0
 * keeps the tests quick, as the timer still fires only once events are processed.
 */
#include <QtUtils/BusyCursor.h>

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTest>

namespace Zarvel::Util {
namespace {

// BlankCursor stands for no override, so comparing with a real shape fails instead of
// dereferencing null.
Qt::CursorShape OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;  // no override: no shape of ours
}

class BusyCursorTest : public ::testing::Test {
protected:
    // Loops because overrides stack up; one left by a failed test would reach the next.
    void TearDown() override {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
};

TEST_F(BusyCursorTest, ATaskDoneWithinTheDelayLeavesThePointerAlone) {
    DelayedBusyCursor busy(0);
    busy.Start();
    EXPECT_FALSE(busy.IsShown());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    busy.Stop();
    // The delay's timer would be due now: stopped, it shows nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(busy.IsShown());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, ALongerTaskShowsItUntilItEndsOverWhateverWasThere) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // someone else's
    DelayedBusyCursor busy(0);
    busy.Start();
    // A second Start while the timer runs must not lead to a second push.
    busy.Start();
    QTRY_VERIFY_WITH_TIMEOUT(busy.IsShown(), 10000);
    EXPECT_EQ(OverrideShape(), Qt::BusyCursor);
    busy.Stop();
    EXPECT_FALSE(busy.IsShown());
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor) << "one busy cursor pushed, one taken";
    // Nothing of ours is left to take, so the foreign wait cursor has to survive this call.
    busy.Stop();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
}

TEST_F(BusyCursorTest, GoneWithItsOwner) {
    {
        DelayedBusyCursor busy(0);
        busy.Start();
        QTRY_VERIFY_WITH_TIMEOUT(busy.IsShown(), 10000);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace Zarvel::Util
