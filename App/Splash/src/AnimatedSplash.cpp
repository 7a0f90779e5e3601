#include <Splash/AnimatedSplash.h>

#include "XSplashWindow.h"

#include <Application/DisplaySettings.h>

#include <glog/logging.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace Zarvel::App {
namespace {

constexpr QSize kPlainSize(498, 275);
// The program's own icon, which the window carries as every window of the program does (the
// application's icon is set only later in the start).
constexpr char kIconFile[] = ":/WindowIcon/window_icon.png";
constexpr int kFirstPaintWaitMs = 301;

std::atomic<bool> g_suppressFirstPaintNotice{false};

class SplashWindow : public QWidget {
public:
    SplashWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowIcon(QIcon(QString::fromLatin1(kIconFile)));
        setObjectName("AnimatedSplash");
    }

    void SetFrame(QImage frame) {
        frame_ = std::move(frame);
        update();
    }

    std::function<void()> onFirstPaint;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (frame_.isNull()) {
            painter.fillRect(rect(), palette().window());
        } else {
            painter.drawImage(0, 0, frame_);
        }
        if (onFirstPaint) {
            std::exchange(onFirstPaint, nullptr)();
        }
    }

private:
    QImage frame_;
};

}  // namespace

struct AnimatedSplash::Impl {
    QRect textRect;
    QString gifPath;  // empty without an animation
    // Where Qt draws on an X server the window is made there by the animation thread itself;
    // elsewhere it is a Qt window that the GUI thread paints.
    std::unique_ptr<XSplashWindow> xWindow;
    std::unique_ptr<SplashWindow> window;

    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex wakeMutex;
    mutable std::condition_variable wake;

    std::recursive_mutex textMutex;  // text, colour and font
    std::string text;
    QColor textColor = Qt::black;
    QFont font;

    std::mutex frameMutex;  // the latest frame, waiting for the window
    QImage latestFrame;
    std::atomic<bool> framePending{false};

    mutable std::mutex countersMutex;
    mutable std::condition_variable countersChanged;
    Counters counters;
    bool threadRunning = false;

    void StartThread() {
        {
            std::lock_guard<std::mutex> lock(countersMutex);
            threadRunning = true;
        }
        stop = false;
        thread = std::thread([this] { Animate(); });
    }

    void StopThread() {
        {
            std::lock_guard<std::mutex> lock(wakeMutex);
            stop = true;
        }
        wake.notify_all();
    }

    // Waits out a frame delay; false when asked to stop.
    bool Pause(int delayMs) {
        std::unique_lock<std::mutex> lock(wakeMutex);
        if (delayMs > 0) {
            wake.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stop.load(); });
        }
        return !stop;
    }

    void WaitForStop() {
        std::unique_lock<std::mutex> lock(wakeMutex);
        wake.wait(lock, [this] { return stop.load(); });
    }

    void Animate() {
        RunFrames();
        std::lock_guard<std::mutex> lock(countersMutex);
        threadRunning = false;
        countersChanged.notify_all();
    }

    void RunFrames() {
        if (gifPath.isEmpty()) {
            // Nothing to animate; the window keeps its colour until the splash is hidden.
            ShowBackground();
            WaitForStop();
            return;
        }
        QImageReader reader(gifPath);
        const bool animated = reader.supportsAnimation() && reader.imageCount() != 1;
        while (!stop) {
            if (!reader.canRead()) {
                reader.setFileName(gifPath);  // reopens: the animation loops
            }
            QImage frame;
            if (!reader.read(&frame)) {
                LOG(ERROR) << "Zarvel::App::AnimatedSplash: cannot read a splash frame of "
                           << gifPath.toStdString() << ": " << reader.errorString().toStdString();
                ShowBackground();
                return;
            }
            const int delay = reader.nextImageDelay();
            DrawText(frame);
            HandOver(std::move(frame));
            if (!animated) {
                WaitForStop();
                return;
            }
            if (!Pause(delay)) {
                return;
            }
        }
    }

    void DrawText(QImage& frame) {
        std::lock_guard<std::recursive_mutex> lock(textMutex);
        if (text.empty() || textRect.isEmpty()) {
            return;
        }
        frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        painter.setClipRect(textRect);
        painter.setPen(textColor);
        painter.setFont(font);
        // Without word wrapping, lines break only at "\n".
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(text));
    }

    // An X window shows once it has a frame; without one it shows its colour.
    void ShowBackground() {
        if (xWindow) {
            xWindow->Draw(QImage());
        }
    }

    void HandOver(QImage frame) {
        if (xWindow) {
            // Drawn here, before it is counted: a frame counted is on screen.
            xWindow->Draw(frame);
            std::lock_guard<std::mutex> lock(countersMutex);
            ++counters.framesDecoded;
            ++counters.framesDelivered;
            countersChanged.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(frameMutex);
            latestFrame = std::move(frame);
        }
        {
            std::lock_guard<std::mutex> lock(countersMutex);
            ++counters.framesDecoded;
            countersChanged.notify_all();
        }
        // At most one frame call waits in the GUI queue; it takes whatever frame is latest.
        if (!framePending.exchange(true)) {
            QMetaObject::invokeMethod(window.get(), [this] { DeliverFrame(); }, Qt::QueuedConnection);
        }
    }

    void DeliverFrame() {
        framePending = false;
        QImage frame;
        {
            std::lock_guard<std::mutex> lock(frameMutex);
            frame = latestFrame;
        }
        window->SetFrame(std::move(frame));
        std::lock_guard<std::mutex> lock(countersMutex);
        ++counters.framesDelivered;
    }
};

AnimatedSplash::AnimatedSplash(int left, int top, int right, int bottom, const QString& resourceFolder)
    : impl_(std::make_unique<Impl>()) {
    impl_->textRect = QRect(left, top, right - left, bottom - top);
    impl_->font = QFont(QStringLiteral("Verdana"));
    impl_->font.setPixelSize(18);
    impl_->font.setWeight(QFont::Light);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        LOG(ERROR) << "Zarvel::App::AnimatedSplash::AnimatedSplash: there is no screen to show the splash on";
        return;
    }
    // The display check's connection to the server Qt draws on. Frames go there pixel for pixel,
    // so not where Qt scales the windows.
    if (screen->devicePixelRatio() == 1.0) {
        const XDisplayConnection display = TakeDisplayCheck();
        impl_->xWindow = XSplashWindow::Create(display.connection, display.screen);
    }

    const QPoint centre = screen->geometry().center();
    const QStringList gifs = QDir(resourceFolder).entryList({QStringLiteral("*.gif")}, QDir::Files, QDir::Unsorted);
    const QString gif = gifs.isEmpty() ? QString() : QDir(resourceFolder).absoluteFilePath(gifs.first());
    if (impl_->xWindow) {
        // The animation thread reads the GIF, and the window takes its first frame's size.
        impl_->gifPath = gif;
        impl_->xWindow->Place(centre, kPlainSize, QApplication::palette().color(QPalette::Window),
                                QString::fromLatin1(kIconFile));
        Show();
        return;
    }

    QSize size = kPlainSize;
    QImage firstFrame;
    if (!gif.isEmpty()) {
        if (QImageReader(gif).read(&firstFrame)) {
            impl_->gifPath = gif;
            size = firstFrame.size();
        } else {
            LOG(ERROR) << "Zarvel::App::AnimatedSplash::AnimatedSplash: cannot read " << gif.toStdString();
        }
    }
    impl_->window = std::make_unique<SplashWindow>();
    impl_->window->resize(size);
    impl_->window->move(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    if (!firstFrame.isNull()) {
        impl_->window->SetFrame(firstFrame);
    }

    QEventLoop loop;
    if (!g_suppressFirstPaintNotice) {
        impl_->window->onFirstPaint = [this, &loop] {
            std::lock_guard<std::mutex> lock(impl_->countersMutex);
            impl_->counters.firstPaintEndedWait = true;
            loop.quit();
        };
    }
    QTimer::singleShot(kFirstPaintWaitMs, &loop, &QEventLoop::quit);
    Show();
    loop.exec();
    impl_->window->onFirstPaint = nullptr;
}

AnimatedSplash::~AnimatedSplash() {
    impl_->StopThread();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    impl_->xWindow.reset();
    // Frame calls still queued for the window go with it. Without the application object the
    // window cannot be deleted any more; it is left to the end of the process.
    if (QCoreApplication::instance()) {
        impl_->window.reset();
    } else {
        (void)impl_->window.release();
    }
}

void AnimatedSplash::Show() {
    if (!impl_->window && !impl_->xWindow) {
        return;
    }
    if (impl_->thread.joinable()) {
        if (!impl_->stop) {
            return;
        }
        impl_->StopThread();
        impl_->thread.join();
    }
    impl_->StartThread();
    if (impl_->xWindow) {
        impl_->xWindow->Show();
    } else {
        impl_->window->show();
    }
}

void AnimatedSplash::Hide() {
    if (!impl_->thread.joinable()) {
        return;
    }
    impl_->StopThread();
    if (impl_->xWindow) {
        impl_->xWindow->Hide();
    } else {
        impl_->window->hide();
    }
}

void AnimatedSplash::SetText(std::string text) {
    if (impl_->thread.joinable()) {
        std::lock_guard<std::recursive_mutex> lock(impl_->textMutex);
        impl_->text = std::move(text);
    }
}

void AnimatedSplash::SetTextColor(const QColor& color) {
    if (impl_->thread.joinable()) {
        std::lock_guard<std::recursive_mutex> lock(impl_->textMutex);
        impl_->textColor = color;
    }
}

void AnimatedSplash::SetFont(const QFont& font) {
    if (impl_->thread.joinable()) {
        std::lock_guard<std::recursive_mutex> lock(impl_->textMutex);
        impl_->font = font;
    }
}

QWidget* AnimatedSplash::Window() const { return impl_->window.get(); }

uint32_t AnimatedSplash::XWindow() const { return impl_->xWindow ? impl_->xWindow->Id() : 0; }

AnimatedSplash::Counters AnimatedSplash::GetCounters() const {
    std::lock_guard<std::mutex> lock(impl_->countersMutex);
    return impl_->counters;
}

bool AnimatedSplash::WaitForDecodedFrames(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->countersMutex);
    return impl_->countersChanged.wait_for(lock, timeout,
                                           [this, count] { return impl_->counters.framesDecoded >= count; });
}

bool AnimatedSplash::WaitForThreadEnd(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(impl_->countersMutex);
    return impl_->countersChanged.wait_for(lock, timeout, [this] { return !impl_->threadRunning; });
}

void AnimatedSplash::SuppressFirstPaintNotice(bool suppress) { g_suppressFirstPaintNotice = suppress; }

}  // namespace Zarvel::App
