#pragma once

#include <chrono>
#include <memory>

namespace Zarvel::Time {

// Measures how long has passed since it was (re)started, on the steady clock.
class IDurationTimer {
public:
    virtual ~IDurationTimer() = default;

    virtual void Restart() = 0;
    virtual std::chrono::milliseconds Elapsed() const = 0;
    // True once at least `limit` has passed since the last Restart.
    virtual bool HasExpired(std::chrono::milliseconds limit) const = 0;
};

namespace Boost {

// Services a factory may draw on; none are needed for steady-clock timers.
class IServiceProvider {
public:
    virtual ~IServiceProvider() = default;
};

// Makes the time library's timers. The service provider may be empty.
class Factory {
public:
    explicit Factory(std::shared_ptr<IServiceProvider> provider = {});

    // A timer started at the moment it is made.
    std::shared_ptr<IDurationTimer> CreateDurationTimer() const;

private:
    std::shared_ptr<IServiceProvider> provider_;
};

}  // namespace Boost
}  // namespace Zarvel::Time
