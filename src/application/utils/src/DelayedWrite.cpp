/*
 * Merges a burst of changes into one write, because each Schedule call restarts the same
 * single-shot timer.
 */
#include <Foliandra/Utils/DelayedWrite.h>

namespace Zarvel::PDF::Util {

DelayedWrite::DelayedWrite(std::function<void()> write) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    QObject::connect(&timer_, &QTimer::timeout, std::move(write));
}

void DelayedWrite::Schedule() {
    timer_.start();
}

bool DelayedWrite::IsPending() const {
    return timer_.isActive();
}

}  // namespace Zarvel::PDF::Util
