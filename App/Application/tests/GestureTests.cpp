/*
 * Tests touch gestures from the native window message to the widget that reacts, without touch
 * hardware. RouterHarness builds the messages, passes them to the router's nativeEvent and puts a
 * recording double in place of the system's gesture calls. A test sets the router's target, sends
 * a notify message, which configures the gestures that the target wants, and then sends single
 * steps that the target receives decoded. One test uses the real routing over widgets instead, and
 * the last two let a scroller move real scroll areas.
 */
#include <Application/LookAndFeel/GestureEmitter.h>
#include <Application/LookAndFeel/GestureRouter.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <optional>
#include <vector>

using namespace Zarvel::App;
namespace WC = Zarvel::WinCompat;

namespace {

WC::HWND Window(std::uintptr_t id) {
    // The numbers serve only as distinct keys for the double's tables, both as window and as
    // gesture handles, and are not real system handles.
    return reinterpret_cast<WC::HWND>(id);
}

const WC::HWND kTop = Window(0x100);

// Sends the router what the system would send.
class RouterHarness {
public:
    // The double is installed globally, so only one harness may exist at a time. The destructor
    // takes it out before the calls member itself is destroyed.
    RouterHarness() { WC::SetGestureCalls(&calls); }
    ~RouterHarness() { WC::SetGestureCalls(nullptr); }

    bool Send(WC::HWND window, WC::UINT message, WC::WPARAM wParam, WC::LPARAM lParam, long* result) {
        WC::MSG msg{window, message, wParam, lParam, 0, {0, 0}};
        return router.nativeEvent("windows_generic_MSG", &msg, result);
    }
    bool Notify(short x, short y) {
        WC::GESTURENOTIFYSTRUCT notify{sizeof(WC::GESTURENOTIFYSTRUCT), 0, kTop, {x, y}, 0};
        long result = -1;
        // The message carries a pointer to the local struct, which works because Send handles the
        // message before it returns.
        return Send(kTop, WC::WM_GESTURENOTIFY, 0, reinterpret_cast<WC::LPARAM>(&notify), &result);
    }
    // One gesture step under a fresh handle.
    bool Step(WC::DWORD id, WC::DWORD flags, WC::ULONGLONG arguments, short x = 130, short y = 70) {
        const auto handle = Window(++lastHandle);
        WC::GESTUREINFO info{};
        info.cbSize = sizeof(WC::GESTUREINFO);
        info.dwFlags = flags;
        info.dwID = id;
        info.hwndTarget = kTop;
        info.ptsLocation = {x, y};
        info.ullArguments = arguments;
        // The message carries only a handle, so the step's data must be stored under it first for
        // the router to look up.
        calls.steps[handle] = info;
        long result = -1;
        const bool handled = Send(kTop, WC::WM_GESTURE, 0, reinterpret_cast<WC::LPARAM>(handle), &result);
        // The result starts at -1, so a handled step that forgot to set it to 0 would be noticed.
        EXPECT_TRUE(!handled || result == 0);
        return handled;
    }

    WC::RecordingGestureCalls calls;
    // Routes every gesture to `target` instead of looking under the finger.
    class FixedRouter : public Gesture::Router {
    public:
        Gesture::Consumer* Route(const Gesture&) override { return target; }
        Gesture::Consumer* target = nullptr;
    } router;
    std::uintptr_t lastHandle = 0x1000;
};

class PanAnswer : public Gesture::Consumer {
public:
    explicit PanAnswer(int answer) : answer_(answer) {}
    int WantGesture(const Gesture::Pan&) override { return answer_; }

private:
    int answer_;
};

class Recorder : public Gesture::Consumer {
public:
    // Each field keeps the latest gesture of its kind and the overloads leave the others alone, so
    // a test reads a field right after the step that fills it.
    void OnGesture(const Gesture::PressAndTap& g) override { pressAndTap = g; }
    void OnGesture(const Gesture::Tap& g) override { tap = g; }
    void OnGesture(const Gesture::Rotate& g) override { rotate = g; }
    void OnGesture(const Gesture::Zoom& g) override { zoom = g; }
    void OnGesture(const Gesture::Pan& g) override { pan = g; }
    std::optional<Gesture::PressAndTap> pressAndTap;
    std::optional<Gesture::Tap> tap;
    std::optional<Gesture::Rotate> rotate;
    std::optional<Gesture::Zoom> zoom;
    std::optional<Gesture::Pan> pan;
};

using Config = std::tuple<WC::DWORD, WC::DWORD, WC::DWORD>;

// Turns the latest configuration call into tuples of gesture id, wanted flags and blocked flags,
// and gives an empty list if there was none.
std::vector<Config> LastConfig(const WC::RecordingGestureCalls& calls) {
    std::vector<Config> entries;
    if (calls.configCalls.empty()) {
        return entries;
    }
    EXPECT_EQ(calls.configCalls.back().window, kTop);
    EXPECT_EQ(calls.configCalls.back().reserved, 0u);
    // One entry is three 32-bit fields, so 3 x 4 = 12 bytes.
    EXPECT_EQ(calls.configCalls.back().size, 12u);
    for (const WC::GESTURECONFIG& c : calls.configCalls.back().configs) {
        entries.emplace_back(c.dwID, c.dwWant, c.dwBlock);
    }
    return entries;
}

}  // namespace

TEST(GestureNotify, ConfiguresWhatTheConsumerWants) {
    RouterHarness harness;
    Gesture::Emitter zoomOnly;
    zoomOnly.setZoomEnabled(true);
    harness.router.target = &zoomOnly;
    EXPECT_FALSE(harness.Notify(10, 10));  // the default window procedure still runs
    // Zoom, with id 3, is wanted and the other kinds are blocked. Pan, with id 4, has five flags,
    // and blocking them together gives 1 + 2 + 4 + 8 + 16 = 31.
    EXPECT_EQ(LastConfig(harness.calls),
              (std::vector<Config>{{3, 1, 0}, {4, 0, 31}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}}));

    PanAnswer all(1);
    harness.router.target = &all;
    harness.Notify(10, 10);
    EXPECT_EQ(std::get<1>(LastConfig(harness.calls)[1]), 31u);
    EXPECT_EQ(std::get<2>(LastConfig(harness.calls)[1]), 0u);

    PanAnswer vertical(2);
    harness.router.target = &vertical;
    harness.Notify(10, 10);
    // The answer 2 splits the pan flags: 1 and 2 are wanted, and the remaining 4, 8 and 16 are
    // blocked, so that no flag is left undecided.
    EXPECT_EQ(LastConfig(harness.calls)[1], (Config{4, 1 | 2, 4 | 8 | 16}));

    harness.router.target = nullptr;
    harness.Notify(10, 10);
    // With no consumer a single entry with id 0, which Windows takes as standing for every
    // gesture, blocks them together.
    EXPECT_EQ(LastConfig(harness.calls), (std::vector<Config>{{0, 0, 1}}));
    EXPECT_FALSE(harness.Step(WC::GID_ZOOM, 0, 5));  // no consumer: not handled
}

TEST(GestureNotify, RouterFindsTheConsumerUnderTheFinger) {
    QWidget window;
    window.setGeometry(200, 200, 100, 100);
    auto* inner = new QWidget(&window);
    inner->setGeometry(0, 0, 100, 100);
    auto* emitter = new Gesture::Emitter(&window);  // a child of the ancestor serves too
    window.show();
    Gesture::Router router;
    Gesture at;
    at.screenPosition = QPoint(250, 250);
    // Makes sure of the premise: the topmost widget at this point is the inner one, which has no
    // consumer of its own. The router must climb to the window and find the emitter among its
    // children, while the point (20, 20) lies outside the window and finds nothing.
    ASSERT_EQ(QApplication::widgetAt(at.screenPosition), inner);
    EXPECT_EQ(router.Route(at), emitter);
    at.screenPosition = QPoint(20, 20);
    EXPECT_EQ(router.Route(at), nullptr);
}

TEST(GestureMessages, ChildWindowPassesTheGestureUp) {
    RouterHarness harness;
    const WC::HWND child = Window(0x200);
    harness.calls.parents[child] = kTop;
    // The value 42 has to come back through result, which shows that the answer of the default
    // window procedure is passed on, as are the two parameters.
    harness.calls.windowProcResult = 42;
    long result = 0;
    EXPECT_TRUE(harness.Send(child, WC::WM_GESTURE, 7, 8, &result));
    EXPECT_EQ(result, 42);
    ASSERT_EQ(harness.calls.windowProcCalls.size(), 1u);
    EXPECT_EQ(harness.calls.windowProcCalls[0].window, child);
    EXPECT_EQ(harness.calls.windowProcCalls[0].message, WC::WM_GESTURE);
    EXPECT_EQ(harness.calls.windowProcCalls[0].wParam, 7u);
    EXPECT_EQ(harness.calls.windowProcCalls[0].lParam, 8);
    EXPECT_FALSE(harness.Send(kTop, 0x0200, 0, 0, &result));  // other messages are not ours
}

TEST(GestureMessages, DecodesEveryKind) {
    RouterHarness harness;
    // With this origin the default screen point (130, 70) becomes (130 - 100, 70 - 50) = (30, 20)
    // in the window.
    harness.calls.clientOrigins[kTop] = {100, 50};
    Recorder recorder;
    harness.router.target = &recorder;
    harness.Notify(130, 70);

    // Packs two signed 16-bit values into one number. Going through the unsigned type first
    // prevents sign extension: -3 becomes 0xFFFD, and with 5 in the upper half the result is
    // 0x0005FFFD. A direct cast would fill the upper bits with ones.
    auto halves = [](std::int16_t low, std::int16_t high) {
        return static_cast<WC::ULONGLONG>(static_cast<std::uint16_t>(low)) |
               static_cast<WC::ULONGLONG>(static_cast<std::uint16_t>(high)) << 16;
    };

    ASSERT_TRUE(harness.Step(WC::GID_ROTATE, WC::GF_BEGIN, 0));
    // The argument range 0 to 65535 maps to -2π to 2π, so 0 gives -6.2831853 and 65535 the
    // positive value. The start angle stays that of the begin step.
    EXPECT_NEAR(recorder.rotate->angle, -6.2831853, 1e-7);
    EXPECT_NEAR(recorder.rotate->startAngle, -6.2831853, 1e-7);
    ASSERT_TRUE(harness.Step(WC::GID_ROTATE, WC::GF_END, 65535));
    EXPECT_NEAR(recorder.rotate->angle, 6.2831853, 1e-6);
    EXPECT_NEAR(recorder.rotate->startAngle, -6.2831853, 1e-7);
    EXPECT_FALSE(recorder.rotate->begin);
    EXPECT_TRUE(recorder.rotate->end);

    // The upper 32 bits carry the inertia vector and the lower 32 the distance, here 77.
    ASSERT_TRUE(harness.Step(WC::GID_PAN, WC::GF_BEGIN | WC::GF_INERTIA, halves(-3, 5) << 32 | 77));
    EXPECT_EQ(recorder.pan->inertiaVector, QPoint(-3, 5));
    EXPECT_TRUE(recorder.pan->inertia);
    EXPECT_EQ(recorder.pan->distance, 77);
    EXPECT_EQ(recorder.pan->screenPosition, QPoint(130, 70));
    EXPECT_EQ(recorder.pan->position, QPoint(30, 20));
    EXPECT_EQ(recorder.pan->startPosition, QPoint(30, 20));
    ASSERT_TRUE(harness.Step(WC::GID_PAN, 0, 0, 140, 90));
    // The start stays at the begin step's point while the position moves on to (140 - 100, 90 -
    // 50) = (40, 40).
    EXPECT_EQ(recorder.pan->startPosition, QPoint(30, 20));
    EXPECT_EQ(recorder.pan->position, QPoint(40, 40));
    EXPECT_FALSE(recorder.pan->inertia);

    // Only the lower 32 bits are the distance: 0xC8 is 200, and the bit set above them must be
    // ignored.
    ASSERT_TRUE(harness.Step(WC::GID_ZOOM, WC::GF_BEGIN, 0x1'0000'00C8));
    EXPECT_EQ(recorder.zoom->distance, 200.0);
    ASSERT_TRUE(harness.Step(WC::GID_ZOOM, 0, 300));
    EXPECT_EQ(recorder.zoom->startDistance, 200.0);
    EXPECT_EQ(recorder.zoom->distance, 300.0);

    ASSERT_TRUE(harness.Step(WC::GID_TWOFINGERTAP, 0, 25));
    EXPECT_EQ(recorder.tap->distance, 25);
    ASSERT_TRUE(harness.Step(WC::GID_PRESSANDTAP, 0, halves(-2, 4)));
    // The argument is an offset from the first finger: (30 - 2, 20 + 4) = (28, 24).
    EXPECT_EQ(recorder.pressAndTap->tapPosition, QPoint(28, 24));
    // Two steps each for rotate, pan and zoom plus one for each tap kind make 8. A handled step
    // must close its handle, or the handle would leak.
    EXPECT_EQ(harness.calls.closedHandles.size(), 8u);

    EXPECT_FALSE(harness.Step(WC::GID_BEGIN, WC::GF_BEGIN, 0));
    EXPECT_EQ(harness.calls.closedHandles.size(), 8u);  // the system's own step stays open
    long result = 0;
    // Handles used so far run from 0x1001 to 0x1009, so this one has no stored data and the lookup
    // fails.
    EXPECT_FALSE(harness.Send(kTop, WC::WM_GESTURE, 0, 0xDEAD, &result));  // unknown handle
}

namespace {

class ScrollerTest : public testing::Test {
protected:
    void SetUp() override {
        // With the origin at zero, screen and window coordinates are the same in these tests.
        harness.calls.clientOrigins[kTop] = {0, 0};
    }
    void Pan(WC::DWORD flags, short x, short y) { ASSERT_TRUE(harness.Step(WC::GID_PAN, flags, 0, x, y)); }
    RouterHarness harness;
};

}  // namespace

TEST_F(ScrollerTest, ContentFollowsTheFinger) {
    QScrollArea area;
    auto* content = new QWidget;
    content->setFixedSize(1000, 1000);
    area.setWidget(content);
    area.resize(200, 200);
    area.show();
    auto* scroller = new Gesture::Scroller(&area);
    harness.router.target = scroller;
    harness.Notify(50, 50);
    EXPECT_EQ(LastConfig(harness.calls)[1], (Config{4, 31, 0}));

    area.horizontalScrollBar()->setValue(100);
    area.verticalScrollBar()->setValue(100);
    Pan(WC::GF_BEGIN, 50, 50);
    Pan(0, 40, 45);
    Pan(0, 30, 35);
    // The finger moves 20 to the left and 15 up over the two steps, so the bars grow by as much:
    // 100 + 20 = 120 and 100 + 15 = 115. The 1000-pixel content leaves enough range that neither
    // value is clamped.
    EXPECT_EQ(area.horizontalScrollBar()->value(), 120);
    EXPECT_EQ(area.verticalScrollBar()->value(), 115);
}

TEST_F(ScrollerTest, PerItemViewAtTheBottomStaysThere) {
    QListWidget list;
    for (int i = 0; i < 200; ++i) {
        list.addItem(QString("Item %1").arg(i));
    }
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list.resize(200, 200);
    list.show();
    // The list does its layout with a delay, so events must run before the bar's maximum is read.
    QApplication::processEvents();
    auto* scroller = new Gesture::Scroller(&list);
    harness.router.target = scroller;
    harness.Notify(50, 50);

    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->maximum());
    Pan(WC::GF_BEGIN, 50, 150);
    // The view scrolls by pixels only while the pan lasts, so that it can follow the finger
    // smoothly, and gets its own mode back at the end step.
    EXPECT_EQ(list.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    Pan(0, 50, -20000);  // past the end
    Pan(WC::GF_END, 50, -20000);
    EXPECT_EQ(list.verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    // Rules out an empty scroll range, in which the next check would pass as 0 == 0. That check
    // matters because the bar's unit changes from pixels back to items when the mode is restored,
    // and the list must still be at its end.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}
