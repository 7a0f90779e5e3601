// Every top-level dialog of the program, widget or QML, opens over the window it belongs to:
// transient for it, inside its geometry, and never smaller than its layout asks.
#include "DialogCatalogue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cstdlib>

namespace Zarvel::PDF::UI::Testing {
namespace {

class DialogPlacementTest : public testing::TestWithParam<DialogCase> {
protected:
    static void SetUpTestSuite() {
        QFile sheet(":/productStyle.qss");
        ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    static void TearDownTestSuite() { qApp->setStyleSheet(QString()); }

    // The whole of the off-screen platform's 800×600 screen, less the frame.
    DialogStage stage{QRect(2, 2, 796, 596)};
};

TEST_P(DialogPlacementTest, OpensOverItsWindowAtLeastItsSizeHint) {
    const DialogCase& c = GetParam();
    QMainWindow& mainWindow = stage.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    QWindow* dialog = stage.Open(c);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    EXPECT_EQ(dialog->transientParent(), mainWindow.windowHandle());
    const QRect area = mainWindow.frameGeometry();
    const QRect placed = dialog->frameGeometry();
    const auto where = [&] {
        return QString("the window at %1,%2 %3x%4, the dialog at %5,%6 %7x%8")
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
            .toStdString();
    };
    // The test screen is 800×600; a dialog taller than that window stays on the screen instead.
    if (placed.height() <= area.height()) {
        EXPECT_TRUE(area.contains(placed)) << where();
        EXPECT_LE((placed.center() - area.center()).manhattanLength(), 4) << "centred over its window; " << where();
    } else {
        EXPECT_TRUE(placed.left() >= area.left() && placed.right() <= area.right()) << where();
        EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 2) << where();
    }

    QWidget* widget = stage.widget();
    if (!widget)
        return;
    const QSize hint = widget->sizeHint();
    EXPECT_GE(widget->width(), hint.width());
    EXPECT_GE(widget->height(), hint.height());
    if (c.oneButtonRow) {
        QList<QPushButton*> buttons;
        for (QPushButton* button : widget->findChildren<QPushButton*>())
            if (button->isVisible())
                buttons << button;
        ASSERT_GE(buttons.size(), 2);
        const QRect first(buttons.front()->mapTo(widget, QPoint()), buttons.front()->size());
        for (QPushButton* button : buttons) {
            const QRect r(button->mapTo(widget, QPoint()), button->size());
            EXPECT_EQ(r.bottom(), first.bottom())
                << button->text().toStdString() << " at " << r.y() << " " << r.height() << " against "
                << first.y() << " " << first.height();
            EXPECT_TRUE(widget->rect().contains(r)) << button->text().toStdString() << " lies inside the dialog";
        }
    }
}

// Closed, a dialog gives the keyboard back to its window: without a window manager nobody else
// does, and every key would go to the root window until a click.
TEST_P(DialogPlacementTest, ClosingGivesTheKeyboardBackToItsWindow) {
    QMainWindow& mainWindow = stage.window();
    mainWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    QWindow* dialog = stage.Open(GetParam());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == dialog; }, 3000))
        << "the dialog never had the keyboard";

    // A QML box closes by losing its native window, which takes the keyboard before the hiding.
    if (QWidget* widget = stage.widget())
        widget->close();
    else
        dialog->destroy();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == mainWindow.windowHandle(); }, 3000))
        << "the keyboard stayed with " << (QGuiApplication::focusWindow() ? "the closed dialog" : "no window");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPlacementTest, testing::ValuesIn(Dialogs()),
                         [](const testing::TestParamInfo<DialogCase>& info) { return Slug(info.param); });

}  // namespace
}  // namespace Zarvel::PDF::UI::Testing
