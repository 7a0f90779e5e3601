#pragma once

#include <Tracking/IApplicationTracker.h>

#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF::Statistics {

// Stands before the real tracker: events pass only once it was initialised and while the
// user allows statistics ("sendStatistics", off unless set), read again for every event.
class ConsentGate : public Tracking::IApplicationTracker {
public:
    ConsentGate(Tracking::ApplicationTrackerPtr tracker, std::shared_ptr<const App::ISettingsManager> productSettings);

    void Initialize(const std::string& initString, const Core::Version& productVersion,
                    const std::string& reserved1, const std::string& reserved2,
                    const std::shared_ptr<void>& reserved3) override;
    void Shutdown() override;
    void Track(const std::string& event, const Parameters& parameters) override;
    void SetGlobalParameters(const Parameters& parameters) override;

private:
    Tracking::ApplicationTrackerPtr tracker_;
    std::shared_ptr<const App::ISettingsManager> productSettings_;
    bool initialized_ = false;
};

// The user's consent to usage statistics.
bool StatisticsAllowed(const App::ISettingsManager& productSettings);

}  // namespace Zarvel::PDF::Statistics
