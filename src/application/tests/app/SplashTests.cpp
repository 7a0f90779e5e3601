/*
 * Checks AnimatedSplash both as a Qt window and as a window that its own thread makes on an X
 * server. SplashTest writes small GIFs into a temporary folder, then compares grabbed pixels and
 * the splash's counters of decoded and delivered frames. Decoding goes on in the splash's thread
 * while delivery needs the GUI thread's event loop, so the tests choose between blocking waits and
 * waits that run the loop. SplashOnXTest runs itself again in a helper process and watches the
 * window from outside through XReader, a second X connection. A restart has a fixed order: Hide,
 * wait for the thread's end, then Show.
 */
#include <Splash/AnimatedSplash.h>

#include <Application/DisplaySettings.h>
#include <TestSupport/GifWriter.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/VirtualDisplay.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QTest>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPalette>
#include <QWidget>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Zarvel::App::AnimatedSplash;
using namespace std::chrono_literals;

// The first frame's colour. With a delay of 65535 centiseconds it stays for the whole test, so a
// pixel of another colour must come from drawn text.
const QColor kBlue(0, 0, 255);
const char kProgramIcon[] = ":/WindowIcon/window_icon.png";

class SplashTest : public ::testing::Test {
protected:
    // A folder with one animated GIF of solid blue and green frames.
    QString Folder(int delayCentiseconds, int width = 120, int height = 60) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a path.
        EXPECT_TRUE(Zarvel::Test::WriteGif(dir.filePath("anim.gif"), width, height,
                                           {{kBlue, delayCentiseconds}, {QColor(0, 255, 0), delayCentiseconds}}));
        return dir.path() + "/";
    }
    static QImage Grab(const AnimatedSplash& splash) { return splash.Window()->grab().toImage(); }
    // Show after Hide, and the window given the new thread's first frame.
    static void Restart(AnimatedSplash& splash) {
        // The counters are read only once the old thread has ended, so a late frame of its own
        // cannot pass for the new thread's first.
        ASSERT_TRUE(splash.WaitForThreadEnd(5s));
        const AnimatedSplash::Counters before = splash.GetCounters();
        splash.Show();
        // The count runs on over restarts, hence the earlier total plus one. This wait does not
        // run the event loop; the next one does, since a frame reaches the window only through it.
        ASSERT_TRUE(splash.WaitForDecodedFrames(before.framesDecoded + 1, 5s)) << "a new thread draws again";
        ASSERT_TRUE(QTest::qWaitFor([&] { return splash.GetCounters().framesDelivered > before.framesDelivered; }));
    }
    // Pixels that are not the first frame's blue.
    static int OtherThanBlue(const QImage& image, const QRect& area) {
        int count = 0;
        // QRect's right and bottom are inclusive: an area 120 wide from 0 has right() 119, so the
        // loops use <=.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += QColor(image.pixel(x, y)) != kBlue;
            }
        }
        return count;
    }

    // Holds no GIF until Folder writes one, so its bare path serves the cases without an
    // animation.
    Zarvel::Test::TempDir dir;
};

TEST_F(SplashTest, TheProductGifSizesAndCentresAFramelessWindowThatNeverTakesFocus) {
    AnimatedSplash splash;
    QWidget* window = splash.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(800, 200));
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    // Half of 800 by 200 is taken off the centre. On a 1920 by 1080 screen at the origin, center()
    // is (959, 539) and the window belongs at (559, 439).
    EXPECT_EQ(window->pos(), QPoint(centre.x() - 400, centre.y() - 100));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(splash.GetCounters().firstPaintEndedWait) << "the first paint ends the start-up wait";
    EXPECT_EQ(window->windowIcon().pixmap(64).toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(kProgramIcon).convertToFormat(QImage::Format_ARGB32))
        << "the program's icon, before the application has one";

    QImage first;
    ASSERT_TRUE(QImageReader(":/Splash/splash.gif").read(&first));
    const QImage grab = Grab(splash);
    const QPoint probe(400, 100);
    // RGB32 makes the decoded pixel opaque, so only its colour is compared with the grab.
    EXPECT_EQ(grab.pixel(probe), first.convertToFormat(QImage::Format_RGB32).pixel(probe)) << "GIF pixels painted";
}

TEST_F(SplashTest, WithoutAGifTheWindowHasThePlainSize) {
    // The four zeros are the edges of the text rectangle, and the last argument is the folder
    // searched for a GIF.
    AnimatedSplash splash(0, 0, 0, 0, dir.path());
    ASSERT_NE(splash.Window(), nullptr);
    EXPECT_EQ(splash.Window()->size(), QSize(498, 275));
    splash.Hide();
    EXPECT_TRUE(splash.WaitForThreadEnd(5s));
}

TEST_F(SplashTest, HideAndDestructionDoNotWaitOutALongFrameDelay) {
    // 655.35 s per frame, longer than the test's time-out: a thread that sleeps it out hangs here.
    auto splash = std::make_unique<AnimatedSplash>(0, 0, 0, 0, Folder(65535));
    // Once a frame is decoded the thread has its long delay ahead, which is the state Hide has to
    // cut short.
    ASSERT_TRUE(splash->WaitForDecodedFrames(1, 5s));
    splash->Hide();
    EXPECT_FALSE(splash->Window()->isVisible()) << "hidden at once";
    EXPECT_TRUE(splash->WaitForThreadEnd(5s));
    splash.reset();
}

TEST_F(SplashTest, WithoutThePaintNoticeTheWaitEndsOnItsTimer) {
    // The switch is static and holds for every splash in the process, so it is turned back before
    // any expectation is checked.
    AnimatedSplash::SuppressFirstPaintNotice(true);
    QElapsedTimer clock;
    clock.start();
    AnimatedSplash splash(0, 0, 0, 0, Folder(10));
    // Read straight after construction, because the start-up wait happens inside the constructor.
    const qint64 elapsed = clock.elapsed();
    AnimatedSplash::SuppressFirstPaintNotice(false);
    EXPECT_FALSE(splash.GetCounters().firstPaintEndedWait);
    EXPECT_GE(elapsed, 290);
}

TEST_F(SplashTest, ABusyGuiThreadGetsAtMostOneFrameCall) {
    // 20 ms frames: decoders stretch a GIF's 10 ms frames to 100 ms.
    AnimatedSplash splash(0, 0, 0, 0, Folder(2));
    // The constructor may already have delivered frames, so only the difference from here on
    // counts.
    const AnimatedSplash::Counters before = splash.GetCounters();
    // The GUI thread is held here while the animation runs on.
    ASSERT_TRUE(splash.WaitForDecodedFrames(before.framesDecoded + 20, 10s));
    splash.Hide();
    ASSERT_TRUE(splash.WaitForThreadEnd(5s));
    // Runs whatever calls were queued while the thread was held. One call per decoded frame would
    // make about twenty; at most one may arrive.
    QCoreApplication::processEvents();
    EXPECT_LE(splash.GetCounters().framesDelivered - before.framesDelivered, 1);
}

TEST_F(SplashTest, ShowAfterHideRestartsAndTextSetBeforeIsDrawnInItsRectangle) {
    const QRect textArea(0, 0, 120, 60);
    // The constructor takes the right and bottom edges as exclusive, so 119 and 59 become 120 and
    // 60, the full size of the GIF.
    AnimatedSplash splash(textArea.left(), textArea.top(), textArea.right() + 1, textArea.bottom() + 1,
                          Folder(65535));
    ASSERT_TRUE(splash.WaitForDecodedFrames(1, 5s));
    splash.Hide();
    QFont font;
    font.setPixelSize(40);
    splash.SetFont(font);
    splash.SetTextColor(Qt::white);
    splash.SetText("WWWW\nWWWW");  // stored: the thread is still joinable
    Restart(splash);
    EXPECT_GT(OtherThanBlue(Grab(splash), textArea), 0);
}

// All four edges are zero, so the rectangle is empty. White on blue would show up in the count if
// a glyph were drawn anywhere.
TEST_F(SplashTest, TextInTheDefaultRectangleIsNeverDrawn) {
    AnimatedSplash splash(0, 0, 0, 0, Folder(65535));
    splash.SetTextColor(Qt::white);
    splash.SetText("WWWW");
    splash.Hide();
    Restart(splash);
    EXPECT_EQ(OtherThanBlue(Grab(splash), QRect(0, 0, 120, 60)), 0);
}

// The test's own connection to the X server of DISPLAY: reads windows back and waits for the
// root's children to be mapped, unmapped and destroyed.
class XReader {
public:
    XReader() : c_(xcb_connect(nullptr, nullptr)) {
        // xcb_connect returns a connection object even on failure. root_ then stays 0, which
        // Connected reports, and the destructor still has to release the object.
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        // The focus itself is of no interest. Its reply arrives only after the server has handled
        // the requests before it, so the event mask is in force when the constructor returns.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~XReader() { xcb_disconnect(c_); }
    bool Connected() const { return root_ != 0; }

    // The next window of the root that the event (XCB_MAP_NOTIFY, XCB_UNMAP_NOTIFY or
    // XCB_DESTROY_NOTIFY) names, waited for up to 5 s without the event loop; 0 when none came.
    uint32_t Next(uint8_t type) {
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && !xcb_connection_has_error(c_)) {
            // Events already read into xcb's queue no longer make the socket readable, so the
            // queue is emptied before poll sleeps. Events of other types are discarded on the way,
            // so callers must ask for events in the order they happen.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const Reply<xcb_generic_event_t> held(event);
                // The top bit only marks an event sent by another client, so it is masked off
                // before the comparison.
                if ((event->response_type & 0x7f) != type)
                    continue;
                // The three events have the window in the same place.
                return reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            }
            // Sleeps until the server sends something or the rest of the 5 s is over, so the outer
            // loop does not spin.
            pollfd readable{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
        }
        return 0;
    }
    QRect Geometry(uint32_t window) {
        Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
        // The position is relative to the parent, which for a child of the root means screen
        // coordinates.
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }
    QColor Pixel(uint32_t window, const QPoint& at) {
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u),
            nullptr));
        // One pixel takes four bytes here; a shorter or missing reply gives an invalid colour,
        // which equals no expected one.
        if (!reply || xcb_get_image_data_length(reply.get()) < 4)
            return QColor();
        const uint8_t* bgrx = xcb_get_image_data(reply.get());
        // Reads the bytes as blue, green, red, the layout of 32-bit pixels in little-endian order.
        return QColor(bgrx[2], bgrx[1], bgrx[0]);
    }
    // Up to `items` 32-bit items of the property.
    std::vector<uint32_t> Cardinals(uint32_t window, const char* name, uint32_t items = 32) {
        // The 1 asks only for an atom that already exists. An unknown name gives atom 0, the
        // property request then fails, and the result is empty.
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 1, uint16_t(std::strlen(name)), name), nullptr));
        if (!atom)
            return {};
        Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, items), nullptr));
        // A property the window does not have comes back with format 0, so it ends here too.
        if (!property || property->format != 32)
            return {};
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
        // The length is in bytes: 36 bytes make 9 items.
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(property.get()) / 4);
    }

private:
    // xcb allocates its replies and events with malloc, so they need free and not delete.
    struct Free {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <typename T>
    using Reply = std::unique_ptr<T, Free>;
    xcb_connection_t* c_;
    uint32_t root_ = 0;
};

// The program's icon as _NET_WM_ICON holds it: width, height, then non-premultiplied ARGB pixels.
std::vector<uint32_t> IconCardinals() {
    const QImage icon = QImage(kProgramIcon).convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> value{uint32_t(icon.width()), uint32_t(icon.height())};
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            value.push_back(icon.pixel(x, y));
    return value;
}

// The name becomes the end of the test's name, and gif chooses between an animated folder and an
// empty one.
struct XCase {
    const char* name;
    bool gif;
};
// GoogleTest finds this by its name and signature; without it a parameter would be printed as raw
// bytes.
void PrintTo(const XCase& c, std::ostream* out) { *out << c.name; }

// Where Qt draws on an X server, the splash's own thread makes its window there, over the
// display check's connection, and shows it with its first frame while the GUI thread is held
// (waiting here on the test's connection); Hide takes it off at once, and the window goes with
// the splash. Run in a helper of this program on an X server of its own.
class SplashOnXTest : public SplashTest, public testing::WithParamInterface<XCase> {};

TEST_P(SplashOnXTest, TheAnimationThreadShowsTheWindowWhileTheGuiThreadIsHeld) {
    using Zarvel::Test::VirtualDisplay;
    // The first run only starts a display and runs this same test again in a helper, where
    // InHelper is true and the code below is reached. The helper's output is shown if it fails.
    if (!VirtualDisplay::InHelper()) {
        VirtualDisplay display;
        ASSERT_TRUE(display.Start()) << "Xvfb did not start";
        QByteArray output;
        EXPECT_TRUE(display.RunCurrentTest(output, 120000)) << output.toStdString();
        return;
    }
    // Connected before the splash exists, so its first map event cannot be missed.
    XReader x;
    ASSERT_TRUE(x.Connected());
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    // Has to come before the splash is built, because the splash's thread works over the
    // connection this check opens.
    ASSERT_EQ(Zarvel::App::UnreachableXDisplay(argc, argv), QString());
    const bool gif = GetParam().gif;
    auto splash = std::make_unique<AnimatedSplash>(0, 0, 0, 0, gif ? Folder(65535) : dir.path());
    EXPECT_EQ(splash->Window(), nullptr) << "no Qt window";

    const uint32_t window = x.Next(XCB_MAP_NOTIFY);
    ASSERT_NE(window, 0u) << "not shown";
    EXPECT_EQ(window, splash->XWindow());
    const QSize size = gif ? QSize(120, 60) : QSize(498, 275);
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    // Integer halves: 498 by 275 puts the corner 249 left of and 137 above the centre.
    EXPECT_EQ(x.Geometry(window), QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
    EXPECT_EQ(x.Pixel(window, QPoint(size.width() / 2, size.height() / 2)),
              gif ? kBlue : QApplication::palette().color(QPalette::Window));
    const std::vector<uint32_t> hints = x.Cardinals(window, "WM_HINTS");
    ASSERT_GE(hints.size(), 2u);
    // Item 0 holds flags whose lowest bit says that item 1, the input hint, is valid; 0 there
    // tells the window manager not to give the window the focus.
    EXPECT_TRUE((hints[0] & 1) && hints[1] == 0) << "never takes the focus";
    const std::vector<uint32_t> motif = x.Cardinals(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    // Bit 2 in the flags makes the decorations field, item 2, valid, and 0 there asks for no
    // decorations.
    EXPECT_TRUE((motif[0] & 2) && motif[2] == 0) << "no frame";
    // The default of 32 items would cut the icon off: one of 64 by 64 pixels takes 4096 items plus
    // 2 for its size.
    EXPECT_EQ(x.Cardinals(window, "_NET_WM_ICON", 1 << 16), IconCardinals()) << "the program's icon";

    splash->Hide();
    EXPECT_EQ(x.Next(XCB_UNMAP_NOTIFY), window);
    // Show comes only after the old thread has ended, the same order that Restart keeps.
    EXPECT_TRUE(splash->WaitForThreadEnd(5s)) << "no frame delay waited out";
    splash->Show();
    // The same id as before: Hide only unmaps the window, and Show maps it again.
    EXPECT_EQ(x.Next(XCB_MAP_NOTIFY), window) << "shown again";
    splash.reset();
    // Destroying a mapped window also sends an unmap event, which Next skips as a different type.
    EXPECT_EQ(x.Next(XCB_DESTROY_NOTIFY), window);
}

// The last argument names the two runs gif and noGif in place of numbers.
INSTANTIATE_TEST_SUITE_P(Splash, SplashOnXTest, testing::Values(XCase{"gif", true}, XCase{"noGif", false}),
                         [](const testing::TestParamInfo<XCase>& info) { return std::string(info.param.name); });

}  // namespace
