/*
 * Creates a single EventLogTracker in the constructor and hands out that same object on each call,
 * so callers share its state, including a shutdown.
 */
#include <Tracking/ApplicationTrackerWrapper.h>

#include "EventLogTracker.h"

namespace Zarvel::Tracking {

struct ApplicationTrackerWrapper::Impl {
    int excludeFillers;
    ApplicationTrackerPtr tracker;
};

ApplicationTrackerWrapper::ApplicationTrackerWrapper(UserIdSource userId,
                                                     std::shared_ptr<const App::ISettingsManager> productSettings,
                                                     int excludeFillers, EventLogOptions options)
    : impl_(std::make_unique<Impl>(Impl{
          excludeFillers, new EventLogTracker(std::move(userId), std::move(productSettings), std::move(options))})) {}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
ApplicationTrackerWrapper::~ApplicationTrackerWrapper() = default;

ApplicationTrackerPtr ApplicationTrackerWrapper::GetTracker() { return impl_->tracker; }

int ApplicationTrackerWrapper::ExcludeFillers() const { return impl_->excludeFillers; }

}  // namespace Zarvel::Tracking
