/*
 * Measures elapsed time on the steady clock, which changes to the system time do not disturb. A
 * timer starts when built, and a mutex lets one thread restart it while others read it.
 */
#include <Foundation/DurationTimer.h>

#include <mutex>

namespace Zarvel::Time {

namespace {

class SteadyDurationTimer final : public IDurationTimer {
public:
    void Restart() override {
        std::lock_guard<std::mutex> lock(mutex_);
        start_ = std::chrono::steady_clock::now();
    }

    std::chrono::milliseconds Elapsed() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    }

    // Takes no lock of its own, as Elapsed locks the non-recursive mutex. A limit exactly reached
    // counts as expired.
    bool HasExpired(std::chrono::milliseconds limit) const override { return Elapsed() >= limit; }

private:
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

namespace Boost {

Factory::Factory(std::shared_ptr<IServiceProvider> provider) : provider_(std::move(provider)) {}

std::shared_ptr<IDurationTimer> Factory::CreateDurationTimer() const { return std::make_shared<SteadyDurationTimer>(); }

}  // namespace Boost
}  // namespace Zarvel::Time
