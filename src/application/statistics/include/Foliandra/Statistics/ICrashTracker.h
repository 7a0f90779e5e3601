#pragma once

#include <deque>
#include <string>

namespace Zarvel::PDF {

// The sessions of the program as statistics see them.
class ICrashTracker {
public:
    virtual ~ICrashTracker() = default;
    virtual std::string SessionId() const = 0;
    // Ids of earlier sessions that ended in a crash, oldest first.
    virtual std::deque<std::string> BadSessionsList() const = 0;
};

}  // namespace Zarvel::PDF
