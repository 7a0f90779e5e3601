#pragma once

#include <Tracking/IApplicationTrackerWrapper.h>

namespace Zarvel::Tracking {

// The process-wide source of the tracker. GUI thread only.
class ApplicationTrackerFactory {
public:
    // Replaces the wrapper added before.
    static void AddWrapper(const ApplicationTrackerWrapperPtr& wrapper);
    // The tracker of the last wrapper added; empty when none was added.
    static ApplicationTrackerPtr GetApplicationTracker();

    // While it lives, GetApplicationTracker answers with the given tracker, which may be
    // empty, whatever wrappers are added. For tests.
    class ScopedOverride {
    public:
        explicit ScopedOverride(ApplicationTrackerPtr tracker);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;
    };

    ApplicationTrackerFactory() = delete;
};

}  // namespace Zarvel::Tracking
