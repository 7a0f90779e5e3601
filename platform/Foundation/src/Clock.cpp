#include <Foundation/Clock.h>

namespace Zarvel::Time {

namespace {

class SystemClock : public ISystemClock {
public:
    QDateTime LocalTime() const override { return QDateTime::currentDateTime(); }
    QDateTime UtcTime() const override { return QDateTime::currentDateTimeUtc(); }
};

}  // namespace

std::shared_ptr<ISystemClock> ClockFactory::GetSystemClock() const { return std::make_shared<SystemClock>(); }

}  // namespace Zarvel::Time
