/*
 * Waits on a thread of its own until this process has a visible top-level window, then emits
 * Finished. The object is moved to that thread, so the started signal runs Wait there, and
 * Finished ends the thread's event loop. The number of passes is limited, so Finished also comes
 * when no window has appeared.
 */
#include <Application/Extensions/OpenWindowWaiter.h>

#include <WinCompat/WindowEnumerator.h>

#include <QCoreApplication>

namespace Zarvel::App {

std::atomic<bool> OpenWindowWaiter::waiting_{false};

OpenWindowWaiter::OpenWindowWaiter(std::shared_ptr<WinCompat::IWindowEnumerator> windows,
                                   std::chrono::milliseconds passInterval)
    : windows_(windows ? std::move(windows) : WinCompat::ProcessWindows()), passInterval_(passInterval) {
    moveToThread(&thread_);
    connect(&thread_, &QThread::started, this, &OpenWindowWaiter::Wait);
    connect(this, &OpenWindowWaiter::Finished, &thread_, &QThread::quit);
}

OpenWindowWaiter::~OpenWindowWaiter() {
    waiting_ = false;
    thread_.quit();
    thread_.wait();
}

void OpenWindowWaiter::Start() {
    waiting_ = true;
    thread_.start(QThread::InheritPriority);
}

void OpenWindowWaiter::Wait() {
    const qint64 self = QCoreApplication::applicationPid();
    for (int pass = 0; pass < kPasses && waiting_; ++pass) {
        for (const WinCompat::TopLevelWindow& window : windows_->TopLevelWindows()) {
            if (!waiting_) {
                break;
            }
            if (window.visible && window.processId == self) {
                waiting_ = false;
                break;
            }
        }
        // The pass that finds the window also sleeps, so Finished follows one interval after the
        // find.
        QThread::msleep(static_cast<unsigned long>(passInterval_.count()));
    }
    emit Finished();
}

}  // namespace Zarvel::App
