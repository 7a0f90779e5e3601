#pragma once

#include <QDateTime>

#include <memory>

namespace Zarvel::Time {

// The wall clock, behind an interface so that callers can be given another time.
class ISystemClock {
public:
    virtual ~ISystemClock() = default;
    virtual QDateTime LocalTime() const = 0;
    virtual QDateTime UtcTime() const = 0;
};

// Hands out the system's clock.
class ClockFactory {
public:
    std::shared_ptr<ISystemClock> GetSystemClock() const;
};

}  // namespace Zarvel::Time
