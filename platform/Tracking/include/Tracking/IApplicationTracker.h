#pragma once

#include <Foundation/RefCounted.h>
#include <Foundation/Version.h>

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <memory>
#include <string>

namespace Zarvel::Tracking {

// Receives the program's usage events. Every call comes from the GUI thread; no call throws.
class IApplicationTracker : public Core::RefCounted {
public:
    using Parameters = std::map<std::string, std::string>;

    // The key of the user id in the initialisation string.
    static const std::string USER_ID;

    // The initialisation string is a run of "KEY=value#" pairs.
    virtual void Initialize(const std::string& initString, const Core::Version& productVersion,
                            const std::string& reserved1, const std::string& reserved2,
                            const std::shared_ptr<void>& reserved3) = 0;
    // No event is taken afterwards.
    virtual void Shutdown() = 0;
    virtual void Track(const std::string& event, const Parameters& parameters) = 0;
    // Parameters sent along with every event; replaces the earlier ones.
    virtual void SetGlobalParameters(const Parameters& parameters) = 0;
};

using ApplicationTrackerPtr = boost::intrusive_ptr<IApplicationTracker>;

}  // namespace Zarvel::Tracking
