#pragma once

#include <Application/Gateway.h>

namespace Zarvel::ExternalStimulus {

// Runs every submitted action at once, on the submitting thread; nothing is ever pending.
class DirectCallGateway : public IGateway {
public:
    void Submit(const Stimulus& stimulus) override;
    void Cancel(const std::string& name) override;
    bool IsPending(const std::string& name) override;
};

}  // namespace Zarvel::ExternalStimulus
