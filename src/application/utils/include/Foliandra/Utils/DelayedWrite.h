#pragma once

#include <QTimer>

#include <functional>

namespace Zarvel::PDF::Util {

// Runs a write shortly after the last change, so values kept in memory reach the store
// without waiting for shutdown. The owner still writes in its destructor.
class DelayedWrite {
public:
    static constexpr int kDelayMs = 300;

    explicit DelayedWrite(std::function<void()> write);
    DelayedWrite(const DelayedWrite&) = delete;
    DelayedWrite& operator=(const DelayedWrite&) = delete;

    // Restarts the delay.
    void Schedule();
    bool IsPending() const;

private:
    QTimer timer_;
};

}  // namespace Zarvel::PDF::Util
