/*
 * Drives the signature dialog with synthetic mouse and key events and checks what the user gets:
 * positions, button states, dialog results and the pixels of the exported image. A fresh parent
 * and window are built for each test, and child widgets are found by object name, so renaming a
 * widget breaks the lookup. Drawing events go straight to the scribble area and need no shown
 * window, while the drag, shortcut and style tests show it first and wait for the platform.
 */
#include <Foliandra/UI/SignatureWindow.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace Zarvel::PDF::UI {
namespace {

class SignatureWindowTest : public ::testing::Test {
protected:
    SignatureWindowTest() {
        parent.setGeometry(100, 100, 1000, 700);
        window = std::make_unique<SignatureWindow>(&parent);
        // Null if no widget has this name; NewWindow asserts on it before it draws.
        area = window->findChild<QWidget*>("scribbleArea");
    }
    template <typename Widget = QWidget>
    Widget* Child(const char* name) {
        return window->findChild<Widget*>(name);
    }
    // The global position is derived from the local one, so a handler that reads either sees the
    // same point.
    void Send(QEvent::Type type, QPoint position, Qt::MouseButtons buttons) {
        QMouseEvent event(type, position, area->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    }
    // The buttons argument is the state after the event: still held during the move, none at the
    // release. One move is enough for a straight line.
    void Stroke(QPoint from, QPoint to) {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }
    // Asks isHidden rather than isVisible, because a child of a window that was not shown counts
    // as not visible even when nobody hid it.
    bool ExampleShown() { return !Child<QLabel>("signExample")->isHidden(); }
    // Rows of column x in which the drawing has ink.
    static int InkHeight(const QImage& image, int x) {
        // Faint pixels at an antialiased edge count as ink too, so a pen of 2 may give 3 or 4
        // rows.
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            rows += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
        }
        return rows;
    }

    // Members are destroyed in reverse order, so the window goes before its parent. The other way
    // round, the parent would delete its child window and the unique_ptr would then delete it
    // again.
    QWidget parent;
    std::unique_ptr<SignatureWindow> window;
    QWidget* area = nullptr;
};

TEST_F(SignatureWindowTest, NewWindow) {
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled());
    EXPECT_TRUE(ExampleShown());
    EXPECT_EQ(Child<QLabel>("penSizeLabel")->text(), "2 pt");
    EXPECT_EQ(Child("colorButtonBorder")->pos(), QPoint(281, 57));
    EXPECT_EQ(area->geometry(), QRect(17, 96, 396, 217));
    EXPECT_EQ(window->size(), QSize(428, 372));
    // Centred over the parent with QRect's integer centres: (599, 449) for the parent minus (213,
    // 185) for the window gives (386, 264).
    EXPECT_EQ(window->pos(), parent.geometry().center() - QRect(0, 0, 428, 372).center());
    EXPECT_EQ(Child<QPushButton>("applyButton")->property("styleHint").toString(), "activeButton");
    EXPECT_EQ(Child<QPushButton>("cancelButton")->property("styleHint").toString(), "rejectButton");

    // With nothing drawn the image has the size of the whole area. After a stroke it is cropped to
    // the ink, so the later checks look at the middle of the image itself.
    const QImage empty = window->GetImage();
    EXPECT_EQ(empty.size(), QSize(396, 217));
    EXPECT_EQ(InkHeight(empty, 100), 0);

    Stroke({50, 100}, {150, 100});
    const QImage drawn = window->GetImage();
    // rgb() gives an opaque colour, so the pixel's alpha plays no part in the comparison.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), QColor(Qt::black).rgb());
    EXPECT_LE(InkHeight(drawn, drawn.width() / 2), 4);
    EXPECT_GE(InkHeight(drawn, drawn.width() / 2), 2);
}

TEST_F(SignatureWindowTest, StrokeEnablesApplyAndClearUndoesIt) {
    Stroke({50, 100}, {150, 120});
    EXPECT_TRUE(Child<QPushButton>("applyButton")->isEnabled());
    EXPECT_FALSE(ExampleShown());
    Click("clearButton");
    EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled());
    EXPECT_TRUE(ExampleShown());
    EXPECT_EQ(window->GetImage().size(), QSize(396, 217));

    // A press without movement leaves no dot.
    Send(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {60, 60}, Qt::NoButton);
    EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled());
}

TEST_F(SignatureWindowTest, ColoursAndPenSize) {
    Click("blueButton");
    // The frame moves 28 to the right from one colour button to the next: 281 for black, 309 for
    // blue, 337 for purple.
    EXPECT_EQ(Child("colorButtonBorder")->pos(), QPoint(309, 57));
    Child<QSlider>("penSizeSlider")->setValue(8);
    EXPECT_EQ(Child<QLabel>("penSizeLabel")->text(), "8 pt");
    Stroke({50, 100}, {150, 100});
    const QImage drawn = window->GetImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), QColor("#2c2b9b").rgb());
    EXPECT_NEAR(InkHeight(drawn, drawn.width() / 2), 8, 1);
    // The crop is the stroke's box: 100 long plus the round caps.
    EXPECT_NEAR(drawn.width(), 108, 2);
    EXPECT_NEAR(drawn.height(), 8, 2);

    Click("purpleButton");
    EXPECT_EQ(Child("colorButtonBorder")->pos(), QPoint(337, 57));
    Click("blackButton");
    EXPECT_EQ(Child("colorButtonBorder")->pos(), QPoint(281, 57));
}

TEST_F(SignatureWindowTest, ImageAsksForAFileAndRejects) {
    QSignalSpy requested(window.get(), &SignatureWindow::imageDialogRequested);
    // A new dialog's result already equals Rejected, so without this line the last check would
    // pass even if the button rejected nothing.
    window->setResult(QDialog::Accepted);
    Click("imageOpenButton");
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

TEST_F(SignatureWindowTest, DraggingTheBackgroundMovesTheWindow) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPoint start = window->pos();
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, window->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    };
    send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // Built by hand because a move event has no button of its own: the held one appears only in
    // the button state, whereas the lambda names the left button in both places.
    QMouseEvent move(QEvent::MouseMove, {40, 30}, window->mapToGlobal(QPoint(40, 30)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window.get(), &move);
    EXPECT_EQ(window->pos(), start + QPoint(30, 20));
    send(QEvent::MouseButtonRelease, {40, 30}, Qt::NoButton);
    const QPoint dropped = window->pos();
    // No button is held here, so a window that forgot to end its drag at the release would jump.
    QMouseEvent after(QEvent::MouseMove, {80, 80}, window->mapToGlobal(QPoint(80, 80)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.get(), &after);
    EXPECT_EQ(window->pos(), dropped) << "no drag after the release";
}

TEST_F(SignatureWindowTest, PlatformKeys) {
    window->show();
    // Shortcuts are delivered to the active window, so the test can't go on until the platform has
    // activated it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    Stroke({50, 100}, {150, 120});
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    // A shortcut clicks its button, whose release comes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Child<QPushButton>("applyButton")->isEnabled(); }, 3000))
        << "Ctrl+L clears";

    const auto quit = QKeySequence::keyBindings(QKeySequence::Quit);
    // A platform may bind no key to Quit; value(0) is then an empty sequence, and the button must
    // have no shortcut either.
    EXPECT_EQ(Child<QPushButton>("cancelButton")->shortcut(), quit.value(0));
    const auto save = QKeySequence::keyBindings(QKeySequence::Save);
    ASSERT_FALSE(save.isEmpty());
    // Clearing disabled Apply, and a disabled button ignores its shortcut, so something has to be
    // drawn again before saving.
    Stroke({50, 100}, {150, 120});
    QTest::keySequence(window.get(), save.first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->result() == QDialog::Accepted; }, 3000));

    if (!quit.isEmpty()) {
        // Accepting hid the dialog, and a hidden window takes no shortcuts.
        window->show();
        QTest::keySequence(window.get(), quit.first());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->result() == QDialog::Rejected; }, 3000));
    }
}

// In the program's style Clear and Cancel look alike: a column of pixels near their left edges
// matches from top to bottom, so neither sits lower or pokes out of the window.
TEST_F(SignatureWindowTest, ButtonsOfTheBottomRowAreDrawnAlike) {
    QFile sheet(":/productStyle.qss");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // The style sheet belongs to the whole application, so it is taken off again at the end for
    // the tests that follow.
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage shot = window->grab().toImage();
    const auto column = [&](const char* name) {
        const QRect r = Child(name)->geometry();
        QVector<QRgb> pixels;
        // Reads the button's height plus 4 pixels above and below, so a shifted edge shows up as a
        // difference: a height of 30 gives 38 pixels.
        for (int y = r.top() - 4; y <= r.bottom() + 4; ++y)
            pixels << shot.pixel(r.left() + 6, y);
        return pixels;
    };
    EXPECT_EQ(column("clearButton"), column("cancelButton"));
    qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace Zarvel::PDF::UI
