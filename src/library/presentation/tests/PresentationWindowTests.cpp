/*
 * Tests the presentation window alone, fed by a counting image model in place of a document. Each
 * test gets a shown, active window from the fixture, finds its children by object name, and sends
 * real input events to them. Covered are paging and the page field, rotation requests, the context
 * menu, the toolbar that hides itself, retranslation and closing. The toolbar's timing is shared
 * by the whole process, so the fixture shortens it for each test and puts it back afterwards.
 * Activation and hiding happen asynchronously, so those steps wait with a time limit.
 */
#include "Harness.h"

#include "Timing.h"

#include <Slidara/PresentationWindow.h>
#include <Slidara/ViewFrame.h>

#include <QtUtils/StandardKeys.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <functional>

namespace Zarvel::PDF::Presentation::UI {
namespace {

// Holds what a window under test needs around it: the model it shows and the saved toolbar timing.
// The caller owns the window, and the fixture owns the model.
class PresentationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Timing() gives access to the shared values themselves, so a copy must be taken before
        // they are overwritten.
        saved = Detail::Timing();
        Detail::Timing() = {40, 1};
    }
    void TearDown() override { Detail::Timing() = saved; }

    // A shown, active window over a model of that many pages, set up as the controller does.
    std::unique_ptr<PresentationWindow> Make(int pages) {
        model = std::make_unique<Zarvel::Test::ImageListModel>(pages, QSize(40, 60));
        auto window = std::make_unique<PresentationWindow>();
        window->SetModel(model.get());
        window->SetCurrentPage(0);
        window->setGeometry(100, 100, 800, 600);
        window->show();
        window->activateWindow();
        // Focus and key handling depend on an active window, so activation is awaited before the
        // window is handed out.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }
    static ViewFrame* View(QWidget& w) { return w.findChild<ViewFrame*>("view"); }
    static QLineEdit* Field(QWidget& w) { return w.findChild<QLineEdit*>("currentPageEdit"); }
    static QWidget* ToolBar(QWidget& w) { return w.findChild<QWidget*>("toolBar"); }
    static QTimer* HideTimer(QWidget& w) { return w.findChild<QTimer*>("hideTimer"); }
    // Sends the first key combination of a sequence to the view. In key[0] the key and its
    // modifiers share one integer, which the mask splits: Ctrl+L, 0x0400004C, becomes key 0x4C and
    // modifier 0x04000000.
    static void Key(QWidget& w, const QKeySequence& key) {
        const int combined = key[0];
        QTest::keyClick(View(w), Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
    // Right-clicks the page and runs the action on the context menu once it is open (on null
    // when none opens).
    static void WithContextMenu(QWidget& w, QPoint at, const std::function<void(QMenu*)>& action) {
        // The action is queued before the event is sent, because a menu that runs its own event
        // loop would hold up sendEvent until it closes. The timer then fires inside that loop; if
        // no menu opens, processEvents below runs it with null.
        QTimer::singleShot(0, [action] { action(qobject_cast<QMenu*>(QApplication::activePopupWidget())); });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w.mapToGlobal(at));
        QApplication::sendEvent(View(w), &event);
        QApplication::processEvents();
    }

    Detail::ToolbarTiming saved;
    std::unique_ptr<Zarvel::Test::ImageListModel> model;
};

// Pages count from 0 in the window and from 1 in the field, so page 2 of three reads "3". Keys and
// the toolbar button must move the window and the field together.
TEST_F(PresentationWindowTest, PagesWrapAroundAndTheFieldFollows) {
    auto window = Make(3);
    ViewFrame* view = View(*window);
    EXPECT_EQ(window->findChild<QLabel*>("totalPageCounter")->text(), "/ 3");
    EXPECT_EQ(view->GetCurrentIndex(), 0);
    EXPECT_EQ(Field(*window)->text(), "1");

    Key(*window, Qt::Key_Left);
    EXPECT_EQ(window->GetCurrentPage(), 2) << "previous from the first page wraps to the last";
    EXPECT_EQ(Field(*window)->text(), "3");
    Key(*window, Qt::Key_Right);
    EXPECT_EQ(window->GetCurrentPage(), 0) << "next from the last page wraps to the first";
    QTest::mouseClick(window->findChild<QToolButton*>("nextPageButton"), Qt::LeftButton);
    EXPECT_EQ(window->GetCurrentPage(), 1);
    Key(*window, Qt::Key_End);
    EXPECT_EQ(window->GetCurrentPage(), 2);
    Key(*window, Qt::Key_Home);
    EXPECT_EQ(window->GetCurrentPage(), 0);

    // Page 0 is already showing; setting it again must leave the field as it is.
    window->SetCurrentPage(0);
    EXPECT_EQ(Field(*window)->text(), "1");
    window->SetCurrentPage(1);
    EXPECT_EQ(window->GetCurrentPage(), 1);
}

TEST_F(PresentationWindowTest, ThePageFieldClampsAndNeverStaysEmpty) {
    auto window = Make(3);
    QLineEdit* field = Field(*window);
    // The text 99 lies above the three pages, so it is cut to 3, which is page index 2.
    field->setText("99");
    EXPECT_EQ(field->text(), "3");
    EXPECT_EQ(window->GetCurrentPage(), 2);
    // Clearing refills the field with "1" but leaves page index 2 on screen, so for the moment the
    // field and the page differ on purpose.
    field->clear();
    EXPECT_EQ(field->text(), "1");
    EXPECT_EQ(window->GetCurrentPage(), 2) << "clearing shows no other page";
}

TEST_F(PresentationWindowTest, OnePageDisablesPagingAndKeepsPageZero) {
    auto window = Make(1);
    EXPECT_FALSE(window->findChild<QToolButton*>("nextPageButton")->isEnabled());
    EXPECT_FALSE(window->findChild<QToolButton*>("prevPageButton")->isEnabled());
    // Keys do not pass through the disabled buttons, so the wrap-around itself must also leave a
    // single page at index 0.
    Key(*window, Qt::Key_Right);
    Key(*window, Qt::Key_Left);
    EXPECT_EQ(window->GetCurrentPage(), 0);

    auto several = Make(2);
    EXPECT_TRUE(several->findChild<QToolButton*>("nextPageButton")->isEnabled());
}

// Without pages the current page is -1, and a rotation request still goes out carrying that value.
// Receivers of the signal must therefore cope with -1.
TEST_F(PresentationWindowTest, AnEmptyModelShowsNoPage) {
    auto window = Make(0);
    EXPECT_EQ(window->findChild<QLabel*>("totalPageCounter")->text(), "/ 0");
    EXPECT_EQ(window->GetCurrentPage(), -1);
    QSignalSpy right(window.get(), &PresentationWindow::RotatePageRight);
    // Only a press is sent, without a release: the request is expected at the press already.
    QTest::mousePress(window->findChild<QToolButton*>("rotatePageRight"), Qt::LeftButton);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right[0][0].toInt(), -1);
}

TEST_F(PresentationWindowTest, RotationsAskForThePageOnScreen) {
    auto window = Make(3);
    window->SetCurrentPage(1);
    QSignalSpy left(window.get(), &PresentationWindow::RotatePageLeft);
    QSignalSpy right(window.get(), &PresentationWindow::RotatePageRight);
    // One request comes from a toolbar button and the other from an action, and both must carry
    // index 1, the page set above.
    QTest::mousePress(window->findChild<QToolButton*>("rotatePageLeft"), Qt::LeftButton);
    window->findChild<QAction*>("rotatePageRightAction")->trigger();
    ASSERT_EQ(left.count(), 1);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(left[0][0].toInt(), 1);
    EXPECT_EQ(right[0][0].toInt(), 1);
}

// The first right-click lands on the toolbar and must open nothing; the second lands on the page,
// and its menu is written down entry by entry. A separator becomes "-", and a shortcut is appended
// to the text, as in "Go to next page Right".
TEST_F(PresentationWindowTest, TheContextMenuOpensOnThePageOnly) {
    auto window = Make(3);
    bool opened = false;
    WithContextMenu(*window, {5, 5}, [&opened](QMenu* menu) {
        opened = menu != nullptr;
        if (menu)
            menu->close();
    });
    EXPECT_FALSE(opened) << "the toolbar lies over the page's top edge";

    QStringList entries;
    WithContextMenu(*window, {400, 400}, [&entries](QMenu* menu) {
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            entries << (action->isSeparator() ? QString("-") : action->text());
            if (!action->shortcut().isEmpty()) {
                // An action knows its shortcut whether or not the menu draws it, so the visibility
                // is checked separately.
                EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
                entries.last() += " " + action->shortcut().toString(QKeySequence::PortableText);
            }
        }
        menu->close();
    });
    EXPECT_EQ(entries, (QStringList{"Go to next page Right", "Go to previous page Left", "-", "Rotate page left",
                                    "Rotate page right", "-", "Exit presentation mode Esc"}));
}

// A click that closes the context menu must not turn the page as well, but the swallowing may not
// outlast that click. Each case dismisses the menu in one way, sends the matching release if there
// is one, and then expects the next click to lead from page 0 to 1 and the next key to 2.
TEST_F(PresentationWindowTest, OnlyTheReleaseOfTheDismissingClickIsSwallowed) {
    struct Case {
        const char* how;
        std::function<void(QWidget&, QMenu*)> dismiss;
        bool releaseFollows;
    } cases[] = {
        // Where the platform does not hand the dismissing press on, its release may not reach
        // the view either: the next click must still turn the page.
        {"click on the page, the release lost",
         [](QWidget& w, QMenu*) { QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, QPoint(300, 300)); }, false},
        {"click on the page",
         [](QWidget& w, QMenu*) { QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, QPoint(300, 300)); }, true},
        {"Escape", [](QWidget&, QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }, false},
        {"Rotate page right",
         [](QWidget&, QMenu* menu) {
             // Separators count as actions too: next, previous, separator, rotate left, rotate
             // right, so index 4 is the right turn.
             QAction* rotate = menu->actions().at(4);
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(rotate).center());
         },
         false},
    };
    for (const Case& c : cases) {
        auto window = Make(5);
        QWidget& w = *window;
        WithContextMenu(w, {400, 400}, [&w, &c](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            c.dismiss(w, menu);
        });
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.how;
        if (c.releaseFollows) {
            // Sent to the native window, like the press, so that Qt routes it as it would a real
            // click, open popups included.
            QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, QPoint(300, 300));
            EXPECT_EQ(window->GetCurrentPage(), 0) << c.how << ": the release turns no page";
        }
        QTest::mouseClick(View(w), Qt::LeftButton, {}, QPoint(300, 300));
        EXPECT_EQ(window->GetCurrentPage(), 1) << c.how << ": the next click turns the page";
        Key(w, Qt::Key_Right);
        EXPECT_EQ(window->GetCurrentPage(), 2) << c.how << ": so does the next key";
    }
}

// The hide timer decides at each timeout whether the toolbar may go. Row 41 is the last of the top
// 42, counted from 0, and must keep it; row 300 must not, unless the page field has the focus.
TEST_F(PresentationWindowTest, TheToolbarHidesUnlessThePointerIsNearTheTopOrTheFieldIsFocused) {
    struct Case {
        const char* name;
        int pointerY;  // from the window's top
        bool focusField;
        bool stays;
    } cases[] = {
        {"pointer on the page", 300, false, false},
        {"pointer in the top 42 px", 41, false, true},
        {"page field focused", 300, true, true},
    };
    for (const Case& c : cases) {
        auto window = Make(3);
        // The pointer must be in place before the timeout that is being waited for, since its
        // position decides the outcome.
        QCursor::setPos(window->geometry().topLeft() + QPoint(400, c.pointerY));
        if (c.focusField)
            Field(*window)->setFocus();
        QSignalSpy timeout(HideTimer(*window), &QTimer::timeout);
        ASSERT_TRUE(timeout.wait(2000)) << c.name;
        if (c.stays) {
            EXPECT_GE(ToolBar(*window)->y(), 0) << c.name;
            // If the timer did not run again, a toolbar kept this time would have no later chance
            // to hide.
            EXPECT_TRUE(HideTimer(*window)->isActive()) << c.name << ": the timer runs again";
        } else {
            // Hidden, not even its shadow reaches into the window.
            const QWidget* bar = ToolBar(*window);
            const auto shadowBottom = [bar] {
                // The effect's bounds include the shadow around the bar; moving them by the bar's
                // position gives window coordinates, where a bottom below 0 means nothing is left
                // in sight.
                return bar->graphicsEffect()->boundingRectFor(QRectF(bar->rect())).translated(bar->pos()).bottom();
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return shadowBottom() < 0; }, 2000)) << c.name;
        }
    }
}

// Showing needs the pointer closer to the top than keeping does. Row 30 lies within the 42 px that
// keep a visible toolbar but outside the 21 px that bring back a hidden one, while row 10 lies
// inside both.
TEST_F(PresentationWindowTest, TheToolbarComesBackOnlyFromTheTopEdge) {
    auto window = Make(3);
    QWidget* bar = ToolBar(*window);
    const QPoint origin = window->geometry().topLeft();
    QCursor::setPos(origin + QPoint(400, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->y() < 0; }, 2000));
    // Moves the real cursor and also sends the move event by hand, so that the test does not
    // depend on the platform to produce one.
    const auto moveTo = [&](int y) {
        QCursor::setPos(origin + QPoint(400, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(400, y), QPointF(origin + QPoint(400, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(View(*window), &move);
    };
    moveTo(30);
    // A successful check takes the full 200 ms, as it has to see that nothing happens.
    EXPECT_FALSE(QTest::qWaitFor([&] { return bar->y() >= 0; }, 200)) << "below the top 21 px it stays hidden";
    moveTo(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->y() >= 0; }, 2000));
    // Once back, the toolbar must be due to hide again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return HideTimer(*window)->isActive(); }, 2000));
}

// Puts "T:" before each source text of the window's own context. For other contexts it returns a
// null string, which Qt takes as not translated.
class MarkingTranslator : public QTranslator {
public:
    // No file is loaded, so the base class would report an empty translator, and Qt announces no
    // language change for one.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QString::fromLatin1(context) == "PresentationWindow" ? "T:" + QString::fromLatin1(source) : QString();
    }
};

TEST_F(PresentationWindowTest, ALanguageChangeRetranslates) {
    auto window = Make(3);
    MarkingTranslator translator;
    QApplication::installTranslator(&translator);
    QApplication::processEvents();
    // Both texts are copied while the translator is installed, because removing it changes the
    // language again.
    const QString exitTip = window->findChild<QToolButton*>("exitFullScreenButton")->toolTip();
    const QString rotateText = window->findChild<QAction*>("rotatePageLeftAction")->text();
    QApplication::removeTranslator(&translator);
    EXPECT_EQ(exitTip, "T:Exit presentation mode (Esc)");
    EXPECT_EQ(rotateText, "T:Rotate page left");
}

// Each way out must emit the close signal exactly once and hide the window. A path that ends in
// close() could otherwise report twice, once for the key or button and once for the close event.
TEST_F(PresentationWindowTest, EveryClosePathReportsOnce) {
    const std::pair<const char*, std::function<void(PresentationWindow&)>> paths[] = {
        {"exit button", [](auto& w) { QTest::mouseClick(w.template findChild<QToolButton*>("exitFullScreenButton"), Qt::LeftButton); }},
        {"exit action", [](auto& w) { w.template findChild<QAction*>("closeAction")->trigger(); }},
        {"Esc", [](auto& w) { Key(w, Qt::Key_Escape); }},
        {"Ctrl+L", [](auto& w) { Key(w, QKeySequence("Ctrl+L")); }},
        {"full-screen key", [](auto& w) { Key(w, Util::FullScreenKeySequence()); }},
        {"close()", [](auto& w) { w.close(); }},
    };
    for (const auto& [name, close] : paths) {
        auto window = Make(3);
        QSignalSpy closed(window.get(), &PresentationWindow::CloseRequested);
        close(*window);
        EXPECT_EQ(closed.count(), 1) << name;
        EXPECT_FALSE(window->isVisible()) << name;
    }
}

// The provider is held beyond the window's life. While the view exists it gives the view's size,
// and after that it must answer 0 by 0 and not touch the destroyed view.
TEST_F(PresentationWindowTest, TheSizeProviderAnswersZeroOnceTheViewIsGone) {
    auto window = Make(3);
    const auto provider = window->GetSizeProvider();
    EXPECT_EQ(provider->GetWidth(), View(*window)->width());
    EXPECT_EQ(provider->GetHeight(), View(*window)->height());
    window.reset();
    EXPECT_EQ(provider->GetWidth(), 0.0);
    EXPECT_EQ(provider->GetHeight(), 0.0);
}

}  // namespace
}  // namespace Zarvel::PDF::Presentation::UI
