/*
 * Records tracker calls in memory so a test can look at what was reported. The calls append to one
 * list in the order they arrive, and events() filters that list.
 */
#include <TestSupport/RecordingTracker.h>

namespace Zarvel::Test {

void RecordingTracker::Initialize(const std::string& initString, const Core::Version& productVersion,
                                  const std::string& /*reserved1*/, const std::string& /*reserved2*/,
                                  const std::shared_ptr<void>& /*reserved3*/) {
    // The slot that holds the event name for Track carries the init string here; the reserved
    // arguments are dropped.
    calls_.push_back({Kind::Initialize, initString, {}, productVersion});
}

void RecordingTracker::Shutdown() { calls_.push_back({Kind::Shutdown, {}, {}, {}}); }

void RecordingTracker::Track(const std::string& event, const Parameters& parameters) {
    calls_.push_back({Kind::Track, event, parameters, {}});
}

void RecordingTracker::SetGlobalParameters(const Parameters& parameters) {
    calls_.push_back({Kind::SetGlobalParameters, {}, parameters, {}});
}

std::vector<RecordingTracker::Call> RecordingTracker::events() const {
    // Copies, so later calls don't change a result already taken.
    std::vector<Call> tracked;
    for (const Call& call : calls_) {
        if (call.kind == Kind::Track) {
            tracked.push_back(call);
        }
    }
    return tracked;
}

}  // namespace Zarvel::Test
