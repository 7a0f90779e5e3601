#pragma once

#include <Tracking/IApplicationTracker.h>

#include <string>
#include <vector>

namespace Zarvel::Test {

// A tracker that records every call, in order, and sends nothing.
class RecordingTracker : public Tracking::IApplicationTracker {
public:
    enum class Kind { Initialize, Shutdown, Track, SetGlobalParameters };

    struct Call {
        Kind kind;
        std::string name;       // Track: the event; Initialize: the initialisation string
        Parameters parameters;  // Track and SetGlobalParameters
        Core::Version version;  // Initialize
    };

    void Initialize(const std::string& initString, const Core::Version& productVersion,
                    const std::string& reserved1, const std::string& reserved2,
                    const std::shared_ptr<void>& reserved3) override;
    void Shutdown() override;
    void Track(const std::string& event, const Parameters& parameters) override;
    void SetGlobalParameters(const Parameters& parameters) override;

    const std::vector<Call>& calls() const { return calls_; }
    // The Track calls alone.
    std::vector<Call> events() const;
    void clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
};

}  // namespace Zarvel::Test
