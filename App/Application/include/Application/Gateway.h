#pragma once

#include <functional>
#include <string>

namespace Zarvel::ExternalStimulus {

// A named action that a component hands to the host instead of running it itself.
struct Stimulus {
    std::string name;
    std::function<void()> action;
};

class IGateway {
public:
    virtual ~IGateway() = default;
    virtual void Submit(const Stimulus& stimulus) = 0;
    // Withdraws pending stimuli of that name.
    virtual void Cancel(const std::string& name) = 0;
    // Whether a stimulus of that name waits to run.
    virtual bool IsPending(const std::string& name) = 0;
};

}  // namespace Zarvel::ExternalStimulus
