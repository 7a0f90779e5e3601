/*
 * Time stands still until a test sets or advances it, and both calendar readings derive from that
 * one stored point.
 */
#pragma once

#include <Foundation/Clock.h>

#include <QDateTime>

namespace Zarvel::Test {

// A system clock that tells the time it is given.
class FakeClock : public Time::ISystemClock {
public:
    explicit FakeClock(time_point now = FromTimeT(1700000000)) : now_(now) {}

    void SetNow(time_point now) { now_ = now; }
    void Advance(duration step) { now_ += step; }

    time_point Now() const override { return now_; }
    QDateTime UtcTime() const override {
        // The tick count is divided as microseconds: 1,500,999 gives 1,500 ms, dropping the rest.
        return QDateTime::fromMSecsSinceEpoch(now_.time_since_epoch().count() / 1000, Qt::UTC);
    }
    QDateTime LocalTime() const override { return UtcTime().toLocalTime(); }

private:
    time_point now_;
};

}  // namespace Zarvel::Test
