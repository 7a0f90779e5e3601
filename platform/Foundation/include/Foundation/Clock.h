#pragma once

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <memory>

namespace Zarvel::Time {

// A source of the present instant, counted in microseconds since the Unix epoch.
class IClock {
public:
    using rep = std::int64_t;
    using period = std::micro;
    using duration = std::chrono::duration<rep, period>;
    using time_point = std::chrono::time_point<IClock, duration>;
    static constexpr bool is_steady = false;

    virtual ~IClock() = default;
    virtual time_point Now() const = 0;
};

// The wall clock, behind an interface so that callers can be given another time.
class ISystemClock : public virtual IClock {
public:
    virtual QDateTime LocalTime() const = 0;
    virtual QDateTime UtcTime() const = 0;

    // Seconds since the Unix epoch as a time point; values beyond what the
    // microsecond count can hold give the earliest or latest time point.
    static time_point FromTimeT(std::int64_t seconds) noexcept;
};

// The machine's clock.
class SystemClock final : public ISystemClock {
public:
    time_point Now() const override;
    QDateTime LocalTime() const override;
    QDateTime UtcTime() const override;
};

// Hands out the system's clock.
class ClockFactory {
public:
    std::shared_ptr<ISystemClock> GetSystemClock() const;
};

}  // namespace Zarvel::Time
