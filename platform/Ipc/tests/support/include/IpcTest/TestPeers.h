/*
 * Gives a test both ends of the IPC layer inside its own process. A TestPeer registers recording
 * invokers before it creates its peer; calls go out through Call, while incoming ones are recorded
 * under a mutex and wake a test thread blocked in WaitFor. InProcessRouter listens in its
 * constructor, serves on a background thread, and joins that thread in Stop, which its destructor
 * also calls.
 */
#pragma once

#include <Foundation/DurationTimer.h>
#include <Ipc/IpcConstants.h>
#include <Ipc/Peer.h>
#include <Ipc/Router.h>


#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zarvel::Test {

// What reached a test peer's invokers, on the peer's threads.
struct Received {
    std::string function;
    std::string sender;
    std::vector<std::string> types;
    std::vector<std::string> values;
    // The thread that ran the invoker, so a test can tell whether calls shared one.
    std::thread::id thread;
};

// Peer options for tests: a longer first join wait, as a loaded machine may need.
inline UniqueIPC::PeerOptions PeerOptionsWithWait(std::chrono::milliseconds joinWait = std::chrono::seconds(10)) {
    UniqueIPC::PeerOptions options;
    options.joinWait = joinWait;
    return options;
}

// A peer whose invokers record every call of the given function names.
class TestPeer {
public:
    explicit TestPeer(const std::string& id, std::vector<std::string> functions = DefaultFunctions(),
                      UniqueIPC::PeerOptions options = PeerOptionsWithWait())
        : storage_(std::make_shared<UniqueIPC::InvokerStorage>()) {
        for (const std::string& function : functions) {
            // The invoker captures a bare `this`, so whoever else holds the storage must not run
            // it once this TestPeer is gone.
            storage_->Register(UniqueIPC::Constants::kTaskApiVersion, function, [this](const UniqueIPC::Task& task) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.push_back({task.GetFunctionName(), task.GetSender(), task.GetArgTypes(),
                                         task.GetArgValues(), std::this_thread::get_id()});
                }
                // Notified after the lock is released, so a woken waiter can take the mutex at
                // once.
                changed_.notify_all();
                return std::optional<bool>(true);
            });
        }
        // Created after the registrations, so a call that arrives right after joining finds its
        // invoker.
        peer_ = UniqueIPC::Peer::Create(id, UniqueIPC::Constants::kRouterTable,
                                        {UniqueIPC::Constants::kOfferedApiVersion}, storage_,
                                        Time::Boost::Factory().CreateDurationTimer(), options);
    }

    static std::vector<std::string> DefaultFunctions() {
        return {"Echo", UniqueIPC::Constants::kOnMembersReceived, UniqueIPC::Constants::kOnNewApplication};
    }

    UniqueIPC::IPeer& Peer() { return *peer_; }
    UniqueIPC::InvokerStorage& Storage() { return *storage_; }

    // A call of `function` on `addressee` with string values.
    void Call(const std::string& addressee, const std::string& function, std::vector<std::string> values,
              const std::string& claimedSender = {}) {
        // An empty claimedSender means the peer's own identity; any other value goes into the task
        // unchanged, so a test can send under a different name.
        UniqueIPC::Task task(UniqueIPC::TaskDetails::Type::Call, claimedSender.empty() ? peer_->Identity() : claimedSender,
                             addressee, UniqueIPC::Constants::kTaskApiVersion);
        // One type per value: two values give two kStdStringType entries. The size must be read
        // here, before values is moved from below.
        std::vector<std::string> types(values.size(), UniqueIPC::Constants::kStdStringType);
        task.SetFunction(function, std::move(types), std::move(values));
        peer_->Send(task);
    }

    // Waits until a call matching `match` has arrived; returns it, or an empty function name.
    Received WaitFor(const std::function<bool(const Received&)>& match,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex_);
        Received found;
        // The scan starts at the oldest record, so a call that arrived before the wait still
        // counts, and repeating the same wait returns the same record. match runs with mutex_
        // held, so it must not call All or WaitFor on this peer.
        changed_.wait_for(lock, limit, [&] {
            for (const Received& item : received_) {
                if (match(item)) {
                    found = item;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    Received WaitFor(const std::string& function, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return WaitFor([&](const Received& item) { return item.function == function; }, limit);
    }

    std::vector<Received> All() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    std::shared_ptr<UniqueIPC::InvokerStorage> storage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_ and only appended to, so the order is that in which the invokers took the
    // lock.
    std::vector<Received> received_;
    std::unique_ptr<UniqueIPC::IPeer> peer_;  // last: it stops before the records go
};

// A router served on a thread of the test, with options a program cannot be given.
class InProcessRouter {
public:
    explicit InProcessRouter(UniqueIPC::RouterOptions options = {}) : router_(std::move(options)) {
        // Done on the constructing thread, so Listening() is settled when the constructor returns;
        // a failed listen starts no thread.
        listening_ = router_.Listen() == UniqueIPC::Router::ListenResult::Listening;
        if (listening_) {
            thread_ = std::thread([this] { router_.Run(); });
        }
    }
    ~InProcessRouter() { Stop(); }

    void Stop() {
        router_.Stop();
        // Not joinable when listening failed or an earlier Stop already joined, which lets the
        // destructor follow an explicit Stop.
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool Listening() const { return listening_; }
    UniqueIPC::Router& Router() { return router_; }
    std::thread& Thread() { return thread_; }

private:
    UniqueIPC::Router router_;
    bool listening_ = false;
    std::thread thread_;
};

}  // namespace Zarvel::Test
