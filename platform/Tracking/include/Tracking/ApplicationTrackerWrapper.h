#pragma once

#include <Tracking/IApplicationTrackerWrapper.h>

#include <Foundation/ioPath.h>
#include <Settings/ISettingsManager.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zarvel::Tracking {

// Where the local event log goes.
struct EventLogOptions {
    // Empty: "statistics" in the program's per-user data folder.
    ioPath folder;
    // Past this size "events.jsonl" becomes "events.1.jsonl", replacing an older one.
    std::uint64_t maxFileBytes = 5 * 1024 * 1024;
};

// The user id for an initialisation string that names none.
using UserIdSource = std::function<std::string()>;

// Builds the tracker that appends events, one JSON object a line, to a local log. It records
// after Initialize with the sink "jsonl" (SINK=jsonl#), while the product setting
// "sendStatistics" is true, until Shutdown. It does not keep the settings alive: once they
// are gone it records nothing. It sends nothing anywhere.
class ApplicationTrackerWrapper : public IApplicationTrackerWrapper {
public:
    ApplicationTrackerWrapper(UserIdSource userId, std::shared_ptr<const App::ISettingsManager> productSettings,
                              int excludeFillers, EventLogOptions options = {});
    ~ApplicationTrackerWrapper() override;

    ApplicationTrackerPtr GetTracker() override;
    // Kept for trackers that send placeholder events; the local log writes none.
    int ExcludeFillers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::Tracking
