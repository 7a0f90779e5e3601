#pragma once

#include <Foundation/Clock.h>
#include <Foundation/Version.h>
#include <Foundation/ioPath.h>

#include <list>
#include <memory>
#include <string>

namespace Zarvel::App {

// One of the maker's applications installed on this machine.
struct InstalledApplication {
    std::string exeName;       // file name of the executable, without folder
    std::string mainAppIpcId;  // its IPC identity
    std::string productAppId;  // ProductAppID::GetProductAppID
    Core::Version version;
    ioPath path;  // its folder, as stored
    Time::SystemClock::time_point dateTime;
};

// The installed applications, as the registry listed them when the reader was made or last
// reloaded; later registry changes are seen only after Reload. Not thread-safe.
class IInstancia {
public:
    // Builds the list again from the registry.
    virtual void Reload() = 0;
    // Copies of the records, in the order found.
    virtual std::list<InstalledApplication> GetApplications() const = 0;
    // The records whose IPC identity equals `ipcId` byte for byte.
    virtual std::list<InstalledApplication> GetApplicationsByIpcId(const std::string& ipcId) const = 0;
    virtual ~IInstancia() = default;
};

// A reader that has loaded the list already.
std::unique_ptr<IInstancia> CreateInstancia();

}  // namespace Zarvel::App
