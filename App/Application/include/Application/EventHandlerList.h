#pragma once

#include <Application/EventPublisher.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Zarvel::Core {

// Runs each observer call at once on the notifying thread.
struct SyncExecutePolicy {
    static void Execute(const std::function<void()>& call) { call(); }
};

// Thread-safe observer list. A notification pass calls the observers registered when it
// began, in registration order, under an execution lock held for the whole pass, so passes
// of one list never overlap across threads. Both locks are recursive: an observer may
// register, unregister or notify again from inside its callback on the same thread.
template <class Observer, class ExecutePolicy = SyncExecutePolicy>
class EventHandlerList : public virtual EventPublisher<Observer> {
public:
    EventHandlerList() = default;
    EventHandlerList(const EventHandlerList&) = delete;
    EventHandlerList& operator=(const EventHandlerList&) = delete;
    ~EventHandlerList() override = default;

    void RegisterEventHandler(Observer* handler) override {
        if (!handler) {
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(listMutex);
        if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) {
            handlers.push_back(handler);
        }
    }

    void UnregisterEventHandler(Observer* handler) override {
        if (!handler) {
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(listMutex);
        const auto found = std::find(handlers.begin(), handlers.end(), handler);
        if (found != handlers.end()) {
            handlers.erase(found);
            ++removals;
        }
    }

    // Calls `callback` with copies of `values` on every observer of the pass. An exception
    // thrown by an observer ends the pass and reaches the caller.
    template <class Callback, class... Values>
    void Notify(Callback callback, Values&&... values) {
        const auto bound =
            std::bind(callback, std::placeholders::_1, std::forward<Values>(values)...);
        std::vector<Observer*> snapshot;
        std::uint64_t removalsAtStart = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(listMutex);
            snapshot = handlers;
            removalsAtStart = removals;
        }
        std::lock_guard<std::recursive_mutex> execution(executionMutex);
        for (Observer* observer : snapshot) {
            // An observer unregistered since the pass began may already be destroyed.
            if (!IsStillRegistered(observer, removalsAtStart)) {
                continue;
            }
            const std::function<void()> call = [bound, observer] { bound(observer); };
            ExecutePolicy::Execute(call);
        }
    }

private:
    bool IsStillRegistered(Observer* observer, std::uint64_t removalsAtStart) {
        if (removals.load() == removalsAtStart) {
            return true;
        }
        std::lock_guard<std::recursive_mutex> lock(listMutex);
        return std::find(handlers.begin(), handlers.end(), observer) != handlers.end();
    }

    std::vector<Observer*> handlers;
    std::recursive_mutex listMutex;
    std::recursive_mutex executionMutex;
    std::atomic<std::uint64_t> removals{0};  // erasures so far; lets a pass skip the scan
};

}  // namespace Zarvel::Core
