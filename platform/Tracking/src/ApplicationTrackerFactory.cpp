/*
 * Keeps one process-wide state behind static functions: a lookup answers with the override if one
 * is set, and otherwise with the tracker of the wrapper added last.
 */
#include <Tracking/ApplicationTrackerFactory.h>

#include <optional>

namespace Zarvel::Tracking {

const std::string IApplicationTracker::USER_ID = "UID";

namespace {

struct FactoryState {
    ApplicationTrackerWrapperPtr wrapper;
    std::optional<ApplicationTrackerPtr> override;
};

FactoryState& state() {
    static FactoryState instance;
    return instance;
}

}  // namespace

void ApplicationTrackerFactory::AddWrapper(const ApplicationTrackerWrapperPtr& wrapper) {
    state().wrapper = wrapper;
}

ApplicationTrackerPtr ApplicationTrackerFactory::GetApplicationTracker() {
    // Tests whether an override is set, not whether it holds a tracker, so an empty one yields "no
    // tracker".
    if (state().override) {
        return *state().override;
    }
    return state().wrapper ? state().wrapper->GetTracker() : ApplicationTrackerPtr();
}

ApplicationTrackerFactory::ScopedOverride::ScopedOverride(ApplicationTrackerPtr tracker) {
    state().override = std::move(tracker);
}

ApplicationTrackerFactory::ScopedOverride::~ScopedOverride() { state().override.reset(); }

}  // namespace Zarvel::Tracking
