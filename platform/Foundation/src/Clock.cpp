/*
 * Supplies the current time as clock time points and as local or UTC Qt dates, and converts whole
 * seconds since the epoch into time points.
 */
#include <Foundation/Clock.h>

#include <limits>

namespace Zarvel::Time {

// Out-of-range input saturates, since the multiplication would overflow a signed integer. The
// largest value that still fits is 9223372036854 seconds; one second more gives duration::max().
IClock::time_point ISystemClock::FromTimeT(std::int64_t seconds) noexcept {
    constexpr std::int64_t perSecond = 1000000;
    constexpr std::int64_t maxSeconds = std::numeric_limits<std::int64_t>::max() / perSecond;
    constexpr std::int64_t minSeconds = std::numeric_limits<std::int64_t>::min() / perSecond;
    if (seconds > maxSeconds)
        return time_point(duration::max());
    if (seconds < minSeconds)
        return time_point(duration::min());
    return time_point(duration(seconds * perSecond));
}

IClock::time_point SystemClock::Now() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return time_point(std::chrono::duration_cast<duration>(sinceEpoch));
}

QDateTime SystemClock::LocalTime() const { return QDateTime::currentDateTime(); }

QDateTime SystemClock::UtcTime() const { return QDateTime::currentDateTimeUtc(); }

std::shared_ptr<ISystemClock> ClockFactory::GetSystemClock() const { return std::make_shared<SystemClock>(); }

}  // namespace Zarvel::Time
