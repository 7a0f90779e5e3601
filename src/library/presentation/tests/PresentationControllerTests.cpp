/*
 * Drives the presentation controller end to end: a test opens a generated document, enters a
 * presentation, then works the resulting window through its keys, buttons and actions. Results are
 * read from the controller's signals, the pages' rotation and a recording tracker. The controller
 * hands out no window here, so the helpers find it among the application's visible top-level
 * widgets. Closed windows are flushed out between presentations so that the next one starts
 * afresh.
 */
#include "Harness.h"

#include "ScreenChoice.h"

#include <Slidara/PresentationController.h>
#include <Slidara/PresentationStatistic.h>
#include <Slidara/PresentationWindow.h>
#include <Slidara/ViewFrame.h>

#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <TestSupport/RecordingTracker.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace Zarvel::PDF::Presentation {
namespace {

using UI::PresentationWindow;

// Covers the rule for picking a screen: the index of the first one that contains the whole window,
// 0 when none does, and -1 when there are no screens. The window from x = 1000 to 1799 crosses the
// border at 1280, so neither screen contains it and the answer is 0.
TEST(ScreenChoiceTest, TheFirstScreenHoldingTheWholeWindowElseTheFirst) {
    const QVector<QRect> screens{{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
    struct Case {
        QRect window;
        int expected;
    } cases[] = {
        {{0, 0, 1280, 800}, 0},
        {{1280, 0, 1920, 1080}, 1},    // wholly on the second screen
        {{1400, 100, 800, 600}, 1},
        {{1000, 100, 800, 600}, 0},    // straddling both
        {{5000, 5000, 10, 10}, 0},     // on none
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseScreen(screens, c.window), c.expected) << c.window.x();
    EXPECT_EQ(ChooseScreen({}, {0, 0, 1, 1}), -1);
}

class PresentationControllerTest : public Zarvel::Test::EngineTest {
protected:
    // The base class is built first, so registry is already set when the controller takes it.
    PresentationControllerTest() : controller(registry) {}
    ~PresentationControllerTest() override {
        controller.CloseSlidara();
        // Deferred deletions normally wait for an event loop. Running them here lets them finish
        // while the controller and the registry still exist, as members are destroyed only after
        // this body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Finds the open presentation, or null. Hidden windows are skipped, so one that is closed but
    // not yet deleted does not count.
    static PresentationWindow* Window() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<PresentationWindow*>(widget);
            if (window && window->isVisible())
                return window;
        }
        return nullptr;
    }
    // This and the helpers below use Window() unchecked, so a presentation must be open when they
    // are called.
    static UI::ViewFrame* View() { return Window()->findChild<UI::ViewFrame*>(); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(View(), key, modifiers); }
    static void Press(const char* button) { QTest::mouseClick(Window()->findChild<QToolButton*>(button), Qt::LeftButton); }
    static void Trigger(const char* action) { Window()->findChild<QAction*>(action)->trigger(); }

    // Sets a new recording tracker on the controller's provider and returns a counted reference,
    // so the test can read the tracker even after the provider has dropped it.
    boost::intrusive_ptr<Zarvel::Test::RecordingTracker> Attach() {
        boost::intrusive_ptr<Zarvel::Test::RecordingTracker> tracker(new Zarvel::Test::RecordingTracker);
        controller.GetStatisticProvider()->SetTracker(tracker);
        return tracker;
    }
    // Flattens each recorded call to its name followed by " key=value" for each parameter, for
    // example "FULLSCREEN_EXIT SOURCE=TOOLBAR", so that whole sequences compare as plain strings.
    static std::vector<std::string> Events(const Zarvel::Test::RecordingTracker& tracker) {
        std::vector<std::string> lines;
        for (const auto& call : tracker.events()) {
            std::string line = call.name;
            for (const auto& [key, value] : call.parameters)
                line += " " + key + "=" + value;
            lines.push_back(line);
        }
        return lines;
    }

    PresentationController controller;
};

TEST_F(PresentationControllerTest, PresentsFullScreenTitledWithTheFileName) {
    const int id = OpenPages(4, "Quarterly report.pdf");
    QSignalSpy entered(&controller, &PresentationController::SlidaraEntered);
    controller.EnterSlidara(id, 2);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(Window()->windowTitle(), "Quarterly report.pdf");
    EXPECT_EQ(Window()->GetCurrentPage(), 2);
    EXPECT_TRUE(Window()->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(Window()->geometry(), Window()->screen()->geometry());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window()));

    PresentationWindow* first = Window();
    // The second request names another document and page 0. The unchanged window, page 2 and the
    // single entered signal show that both arguments are ignored while a presentation is open.
    controller.EnterSlidara(OpenPages(2, "other.pdf"), 0);
    EXPECT_EQ(Window(), first) << "a second request only raises the open presentation";
    EXPECT_EQ(Window()->GetCurrentPage(), 2);
    EXPECT_EQ(entered.count(), 1);
}

TEST_F(PresentationControllerTest, PagesAreRenderedAtTheScreensResolution) {
    // Pages fill the view, so the screen's scale shows only in rounding: offscreen screens have
    // 100 logical dots per inch, and 101 × 600 points become 140 × 833 pixels, which fit an
    // 800 × 600 view as 100 × 600; at 72 or 96 dots per inch they would fit as 101 × 600.
    const int id = Open({{101, 600, 0}});
    controller.EnterSlidara(id, 0);
    ASSERT_NE(Window(), nullptr);
    // The expected page size holds only for a view of exactly this size, so a different screen
    // stops the test here.
    ASSERT_EQ(View()->size(), QSize(800, 600));
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    View()->setPalette(black);
    const QImage shot = View()->grab().toImage();
    // Grows into the bounding box of all pixels that differ from the black background, which is
    // the area the page was painted on.
    QRect page;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) != QColor(Qt::black))
                page |= QRect(x, y, 1, 1);
    EXPECT_EQ(page.size(), QSize(100, 600));
}

TEST_F(PresentationControllerTest, EveryCloseReturnsTheIdAndThePageShown) {
    // The callbacks take the controller so that the last path can close it directly; the others
    // act on the window found by the helpers.
    const std::pair<const char*, std::function<void(PresentationController&)>> paths[] = {
        {"exit button", [](auto&) { Press("exitFullScreenButton"); }},
        {"exit action", [](auto&) { Trigger("closeAction"); }},
        {"Esc", [](auto&) { Key(Qt::Key_Escape); }},
        {"Ctrl+L", [](auto&) { Key(Qt::Key_L, Qt::ControlModifier); }},
        {"CloseSlidara", [](auto& c) { c.CloseSlidara(); }},
    };
    const int id = OpenPages(5);
    QSignalSpy left(&controller, &PresentationController::SwitchToNormalModeRequested);
    controller.CloseSlidara();
    EXPECT_EQ(left.count(), 0) << "nothing to close";
    for (const auto& [name, close] : paths) {
        controller.EnterSlidara(id, 1);
        ASSERT_NE(Window(), nullptr) << name << ": a fresh window each time";
        // Two steps on from page 1 give page 3 of indexes 0 to 4. The page reported thus differs
        // from the one entered with, and no wrap is involved.
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        close(controller);
        ASSERT_EQ(left.count(), 1) << name;
        EXPECT_EQ(left[0][0].toInt(), id) << name;
        EXPECT_EQ(left[0][1].toInt(), 3) << name;
        // The spy lives through the whole loop, so it is emptied for the next path to count from
        // zero again.
        left.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Window(), nullptr) << name;
    }
}

// Checks that turns made in a presentation reach the document's own page and are undone on
// closing. One turn comes from the toolbar and one from the action, so both routes must work to
// reach 180 degrees.
TEST_F(PresentationControllerTest, TurnsLastOnlyAsLongAsThePresentation) {
    const int id = OpenPages(3);
    // This view comes from the registry, not from the window, so it stays usable after the close.
    const auto view = registry->GetView(id);
    controller.EnterSlidara(id, 1);
    Press("rotatePageRight");
    Trigger("rotatePageRightAction");
    EXPECT_EQ(view->GetPage(1)->GeneratePageInfo().rotation, Rotation180);
    controller.CloseSlidara();
    EXPECT_EQ(view->GetPage(1)->GeneratePageInfo().rotation, Rotation0);
}

// Runs user actions against one tracker and compares everything it received, in order. An exit
// names the toolbar, a hotkey or the context menu as its source, and so does a turn, though not
// its direction. Closing through CloseSlidara and moving between pages must add no event: the
// fourth and fifth columns of turns end with a close yet list only turns.
TEST_F(PresentationControllerTest, ReportsExitsAndTurnsWithTheirSource) {
    const int id = OpenPages(3);
    const auto provider = controller.GetStatisticProvider();
    const auto tracker = Attach();
    const std::pair<std::function<void(PresentationController&)>, std::vector<std::string>> cases[] = {
        {[](auto&) { Press("exitFullScreenButton"); }, {"FULLSCREEN_EXIT SOURCE=TOOLBAR"}},
        {[](auto&) { Key(Qt::Key_Escape); }, {"FULLSCREEN_EXIT SOURCE=HOTKEY"}},
        {[](auto&) { Key(Qt::Key_L, Qt::ControlModifier); }, {"FULLSCREEN_EXIT SOURCE=HOTKEY"}},
        {[](auto&) { Trigger("closeAction"); }, {"FULLSCREEN_EXIT SOURCE=CONTEXT_MENU"}},
        {[](auto& c) {
             Press("rotatePageLeft");
             Press("rotatePageRight");
             Trigger("rotatePageLeftAction");
             Trigger("rotatePageRightAction");
             // Closing from code is not a user's exit, so the expected list holds the four turns
             // and nothing for this call.
             c.CloseSlidara();
         },
         {"FULLSCREEN_ROTATION SOURCE=TOOLBAR", "FULLSCREEN_ROTATION SOURCE=TOOLBAR",
          "FULLSCREEN_ROTATION SOURCE=CONTEXT_MENU", "FULLSCREEN_ROTATION SOURCE=CONTEXT_MENU"}},
        {[](auto& c) {
             Key(Qt::Key_Right);
             Key(Qt::Key_End);
             Key(Qt::Key_Home);
             QTest::mouseClick(View(), Qt::LeftButton);
             Press("nextPageButton");
             Press("prevPageButton");
             c.CloseSlidara();
         },
         {}},
    };
    // Each case runs in a window of its own, so a second window must not report twice.
    for (const auto& [act, expected] : cases) {
        controller.EnterSlidara(id, 0);
        // The tracker was set once, before any window existed. It hears later windows only if the
        // provider stays the same object.
        EXPECT_EQ(controller.GetStatisticProvider(), provider);
        act(controller);
        EXPECT_EQ(Events(*tracker), expected);
        tracker->clear();
        // Gets rid of the closed window before the next case opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(controller.GetStatisticProvider(), provider);
}

TEST_F(PresentationControllerTest, SendsNothingWithoutATracker) {
    const int id = OpenPages(3);
    const auto tracker = Attach();
    // An empty pointer takes the tracker off again. The local reference keeps the object alive, so
    // the test can show that neither the turn nor the exit reached it.
    controller.GetStatisticProvider()->SetTracker({});
    controller.EnterSlidara(id, 0);
    Press("rotatePageLeft");
    Press("exitFullScreenButton");
    EXPECT_TRUE(tracker->events().empty());
}

}  // namespace
}  // namespace Zarvel::PDF::Presentation
