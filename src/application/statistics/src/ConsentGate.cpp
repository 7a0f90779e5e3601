/*
 * Wraps a tracker and lets events through only under two conditions, while setup, shutdown and
 * global parameters are forwarded unconditionally. Track needs both an earlier Initialize on this
 * object and the user's present consent; an event that fails either test is dropped, not queued.
 */
#include "ConsentGate.h"

#include <Settings/ISettingsManager.h>

namespace Zarvel::PDF::Statistics {

bool StatisticsAllowed(const App::ISettingsManager& productSettings) {
    return productSettings.GetBool("sendStatistics", false);
}

ConsentGate::ConsentGate(Tracking::ApplicationTrackerPtr tracker,
                         std::shared_ptr<const App::ISettingsManager> productSettings)
    : tracker_(std::move(tracker)), productSettings_(std::move(productSettings)) {}

void ConsentGate::Initialize(const std::string& initString, const Core::Version& productVersion,
                             const std::string& reserved1, const std::string& reserved2,
                             const std::shared_ptr<void>& reserved3) {
    tracker_->Initialize(initString, productVersion, reserved1, reserved2, reserved3);
    // Set only after the wrapped call returns, so if that call throws, events stay blocked.
    initialized_ = true;
}

void ConsentGate::Shutdown() { tracker_->Shutdown(); }

void ConsentGate::Track(const std::string& event, const Parameters& parameters) {
    // Consent withdrawn mid-session takes effect with the next event.
    if (initialized_ && StatisticsAllowed(*productSettings_)) {
        tracker_->Track(event, parameters);
    }
}

void ConsentGate::SetGlobalParameters(const Parameters& parameters) { tracker_->SetGlobalParameters(parameters); }

}  // namespace Zarvel::PDF::Statistics
