/*
 * Shows a busy override cursor only for work that outlasts a delay. Start arms a single-shot
 * timer, whose timeout pushes the cursor and sets shown; Stop cancels the timer and takes back a
 * pushed cursor, and the destructor calls Stop.
 */
#include <QtUtils/BusyCursor.h>

#include <QGuiApplication>
#include <QTimer>

namespace Zarvel::Util {

struct DelayedBusyCursor::Impl {
    QTimer delay;
    bool shown = false;
};

DelayedBusyCursor::DelayedBusyCursor(int delayMs) : impl_(std::make_unique<Impl>()) {
    impl_->delay.setSingleShot(true);
    impl_->delay.setInterval(delayMs);
    QObject::connect(&impl_->delay, &QTimer::timeout, [impl = impl_.get()] {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        impl->shown = true;
    });
}

DelayedBusyCursor::~DelayedBusyCursor() { Stop(); }

void DelayedBusyCursor::Start() {
    if (!impl_->shown && !impl_->delay.isActive())
        impl_->delay.start();
}

void DelayedBusyCursor::Stop() {
    impl_->delay.stop();
    // Override cursors are stacked: restoring without having pushed would remove someone else's.
    if (impl_->shown) {
        QGuiApplication::restoreOverrideCursor();
        impl_->shown = false;
    }
}

bool DelayedBusyCursor::IsShown() const { return impl_->shown; }

}  // namespace Zarvel::Util
