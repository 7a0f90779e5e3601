/*
 * Runs a submitted action inside Submit itself, skipping an empty one, so nothing is ever left to
 * cancel or pending.
 */
#include <Application/DirectCallGateway.h>

namespace Zarvel::ExternalStimulus {

void DirectCallGateway::Submit(const Stimulus& stimulus) {
    if (stimulus.action) {
        stimulus.action();
    }
}

void DirectCallGateway::Cancel(const std::string&) {}

bool DirectCallGateway::IsPending(const std::string&) { return false; }

}  // namespace Zarvel::ExternalStimulus
