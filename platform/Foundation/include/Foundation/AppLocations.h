#pragma once

#include <Foundation/ioPath.h>

#include <memory>

namespace Zarvel::Core {

// Where the program lives and where the user's files go. One instance per process; usable
// before any QCoreApplication exists.
class AppLocations {
public:
    static AppLocations& GetLocations();

    // The folder of the running program file.
    ioPath GetProgramFolder() const;
    // Tests point the program folder at a folder of their own; an empty path restores the real one.
    void SetProgramFolder(const ioPath& folder);

    // Per-user folders; they follow the XDG variables.
    ioPath GetConfigFolder() const;
    ioPath GetDataFolder() const;
    ioPath GetCacheFolder() const;
    ioPath GetRuntimeFolder() const;

    AppLocations(const AppLocations&) = delete;
    AppLocations& operator=(const AppLocations&) = delete;

private:
    AppLocations();
    ~AppLocations();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::Core
