#pragma once

#include <Tracking/ApplicationTrackerWrapper.h>
#include <Tracking/IApplicationTracker.h>

namespace Zarvel::Tracking {

// Appends accepted events to <folder>/events.jsonl, one JSON object a line:
// {"event", "global", "params", "time"}.
class EventLogTracker : public IApplicationTracker {
public:
    EventLogTracker(UserIdSource userId, std::shared_ptr<const App::ISettingsManager> productSettings,
                    EventLogOptions options);

    void Initialize(const std::string& initString, const Core::Version& productVersion,
                    const std::string& reserved1, const std::string& reserved2,
                    const std::shared_ptr<void>& reserved3) override;
    void Shutdown() override;
    void Track(const std::string& event, const Parameters& parameters) override;
    void SetGlobalParameters(const Parameters& parameters) override;

private:
    bool IsRecording() const;
    void Append(const std::string& line);

    UserIdSource userIdSource_;
    // Not kept alive: the factory may hold the tracker until the process ends.
    std::weak_ptr<const App::ISettingsManager> productSettings_;
    EventLogOptions options_;
    bool initialized_ = false;
    bool shutDown_ = false;
    bool sinkKnown_ = false;
    bool writeFailed_ = false;
    // Kept with the tracker's identity; the local log does not write it.
    std::string userId_;
    Parameters global_;
};

}  // namespace Zarvel::Tracking
