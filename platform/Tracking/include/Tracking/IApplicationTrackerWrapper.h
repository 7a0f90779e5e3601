#pragma once

#include <Tracking/IApplicationTracker.h>

namespace Zarvel::Tracking {

// Builds one kind of tracker; the factory hands out the tracker of the wrapper added last.
class IApplicationTrackerWrapper : public Core::RefCounted {
public:
    // The same tracker on every call.
    virtual ApplicationTrackerPtr GetTracker() = 0;
};

using ApplicationTrackerWrapperPtr = boost::intrusive_ptr<IApplicationTrackerWrapper>;

}  // namespace Zarvel::Tracking
