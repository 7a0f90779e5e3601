#pragma once

#include <functional>
#include <utility>

namespace Zarvel::PDF {

// Runs one action when built and another when destroyed, on every way out of a scope.
class EnterExitGuard {
public:
    EnterExitGuard(const std::function<void()>& enter, std::function<void()> exit_) : exit(std::move(exit_)) {
        if (enter)
            enter();
    }
    ~EnterExitGuard() {
        if (exit)
            exit();
    }
    EnterExitGuard(const EnterExitGuard&) = delete;
    EnterExitGuard& operator=(const EnterExitGuard&) = delete;

private:
    std::function<void()> exit;
};

}  // namespace Zarvel::PDF
