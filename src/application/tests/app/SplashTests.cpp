#include <Splash/AnimatedSplash.h>

#include <TestSupport/GifWriter.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <chrono>

namespace {

using Zarvel::App::AnimatedSplash;
using namespace std::chrono_literals;

const QColor kBlue(0, 0, 255);

class SplashTest : public ::testing::Test {
protected:
    // A folder with one animated GIF of solid blue and green frames.
    QString Folder(int delayCentiseconds, int width = 120, int height = 60) {
        EXPECT_TRUE(Zarvel::Test::WriteGif(dir.filePath("anim.gif"), width, height,
                                           {{kBlue, delayCentiseconds}, {QColor(0, 255, 0), delayCentiseconds}}));
        return dir.path() + "/";
    }
    static QImage Grab(const AnimatedSplash& splash) { return splash.Window()->grab().toImage(); }
    // Show after Hide, and the window given the new thread's first frame.
    static void Restart(AnimatedSplash& splash) {
        ASSERT_TRUE(splash.WaitForThreadEnd(5s));
        const AnimatedSplash::Counters before = splash.GetCounters();
        splash.Show();
        ASSERT_TRUE(splash.WaitForDecodedFrames(before.framesDecoded + 1, 5s)) << "a new thread draws again";
        ASSERT_TRUE(QTest::qWaitFor([&] { return splash.GetCounters().framesDelivered > before.framesDelivered; }));
    }
    // Pixels that are not the first frame's blue.
    static int OtherThanBlue(const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += QColor(image.pixel(x, y)) != kBlue;
            }
        }
        return count;
    }

    Zarvel::Test::TempDir dir;
};

TEST_F(SplashTest, TheProductGifSizesAndCentresAFramelessWindowThatNeverTakesFocus) {
    AnimatedSplash splash;
    QWidget* window = splash.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(800, 200));
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    EXPECT_EQ(window->pos(), QPoint(centre.x() - 400, centre.y() - 100));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(splash.GetCounters().firstPaintEndedWait) << "the first paint ends the start-up wait";

    QImage first;
    ASSERT_TRUE(QImageReader(":/Splash/splash.gif").read(&first));
    const QImage grab = Grab(splash);
    const QPoint probe(400, 100);
    EXPECT_EQ(grab.pixel(probe), first.convertToFormat(QImage::Format_RGB32).pixel(probe)) << "GIF pixels painted";
}

TEST_F(SplashTest, WithoutAGifTheWindowHasThePlainSize) {
    AnimatedSplash splash(0, 0, 0, 0, dir.path());
    ASSERT_NE(splash.Window(), nullptr);
    EXPECT_EQ(splash.Window()->size(), QSize(498, 275));
    splash.Hide();
    EXPECT_TRUE(splash.WaitForThreadEnd(5s));
}

TEST_F(SplashTest, HideAndDestructionDoNotWaitOutALongFrameDelay) {
    // 655.35 s per frame, longer than the test's time-out: a thread that sleeps it out hangs here.
    auto splash = std::make_unique<AnimatedSplash>(0, 0, 0, 0, Folder(65535));
    ASSERT_TRUE(splash->WaitForDecodedFrames(1, 5s));
    splash->Hide();
    EXPECT_FALSE(splash->Window()->isVisible()) << "hidden at once";
    EXPECT_TRUE(splash->WaitForThreadEnd(5s));
    splash.reset();
}

TEST_F(SplashTest, WithoutThePaintNoticeTheWaitEndsOnItsTimer) {
    AnimatedSplash::SuppressFirstPaintNotice(true);
    QElapsedTimer clock;
    clock.start();
    AnimatedSplash splash(0, 0, 0, 0, Folder(10));
    const qint64 elapsed = clock.elapsed();
    AnimatedSplash::SuppressFirstPaintNotice(false);
    EXPECT_FALSE(splash.GetCounters().firstPaintEndedWait);
    EXPECT_GE(elapsed, 290);
}

TEST_F(SplashTest, ABusyGuiThreadGetsAtMostOneFrameCall) {
    // 20 ms frames: decoders stretch a GIF's 10 ms frames to 100 ms.
    AnimatedSplash splash(0, 0, 0, 0, Folder(2));
    const AnimatedSplash::Counters before = splash.GetCounters();
    // The GUI thread is held here while the animation runs on.
    ASSERT_TRUE(splash.WaitForDecodedFrames(before.framesDecoded + 20, 10s));
    splash.Hide();
    ASSERT_TRUE(splash.WaitForThreadEnd(5s));
    QCoreApplication::processEvents();
    EXPECT_LE(splash.GetCounters().framesDelivered - before.framesDelivered, 1);
}

TEST_F(SplashTest, ShowAfterHideRestartsAndTextSetBeforeIsDrawnInItsRectangle) {
    const QRect textArea(0, 0, 120, 60);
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

TEST_F(SplashTest, TextInTheDefaultRectangleIsNeverDrawn) {
    AnimatedSplash splash(0, 0, 0, 0, Folder(65535));
    splash.SetTextColor(Qt::white);
    splash.SetText("WWWW");
    splash.Hide();
    Restart(splash);
    EXPECT_EQ(OtherThanBlue(Grab(splash), QRect(0, 0, 120, 60)), 0);
}

}  // namespace
