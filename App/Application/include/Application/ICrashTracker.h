#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace Zarvel::App {

// Tells whether earlier runs ended without closing their session, and names this run's.
class ICrashTracker {
public:
    virtual ~ICrashTracker() = default;
    virtual bool HasUnreportedCrash() const = 0;
    // Forgets the bad sessions found at start.
    virtual void ClearHistory() = 0;
    // Closes this run's session.
    virtual void StopSession() = 0;
    // Takes over the open session of another process of this program.
    virtual void InterruptSession(std::uint64_t processId) = 0;
    virtual std::string SessionId() = 0;
    virtual std::deque<std::string> BadSessionsList() const = 0;
    virtual std::deque<std::string> InterruptedSessions() const = 0;
};

}  // namespace Zarvel::App
