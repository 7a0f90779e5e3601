#pragma once

#include <memory>
#include <string>

namespace Zarvel::Core {

// A mutex of this user, known to every process by its name. Held from a successful TryLock
// until the guard goes. A holder that died leaves nothing behind that blocks the next one.
class NamedMutex {
public:
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the mutex without waiting; true when this guard holds it now.
    bool TryLock();

    // Whether a live process holds the mutex now (this guard included), found without taking
    // it: many processes may check at once without standing in each other's way.
    bool IsHeld() const;

    // The lock file that stands for the mutex, in the per-user runtime folder.
    std::string GetFilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::Core
