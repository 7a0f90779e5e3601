#pragma once

#include <memory>

namespace Zarvel::Util {

// The pointer's busy shape over the program while a task runs. It shows only once the task has
// taken longer than the delay: one done within a moment leaves the pointer as it was, with no
// flicker and no load of the cursor theme's animation.
class DelayedBusyCursor {
public:
    explicit DelayedBusyCursor(int delayMs);
    ~DelayedBusyCursor();  // as Stop()
    DelayedBusyCursor(const DelayedBusyCursor&) = delete;
    DelayedBusyCursor& operator=(const DelayedBusyCursor&) = delete;

    // The task began; again before Stop changes nothing.
    void Start();
    // The task ended: the pointer is what it was before Start.
    void Stop();
    bool IsShown() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::Util
