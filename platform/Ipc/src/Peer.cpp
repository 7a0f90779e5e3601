/*
 * Keeps a peer joined to one local router, sending tasks to it and handing the tasks it receives
 * to the registered invokers. One background thread runs the whole cycle: it tries the routers in
 * turn, exchanges a hello, reads frames until the connection ends, pauses and starts again.
 * Callers on other threads send directly on the connection that thread has published. Two mutexes
 * divide the shared state, one for the joined and stopping flags and one for the connection, and
 * no code path holds both at once.
 */
#include <Ipc/Peer.h>

#include <Ipc/LocalSockets.h>

#include "Socket.h"
#include "Wire.h"

#include <glog/logging.h>

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Zarvel::UniqueIPC {

namespace {

using namespace std::chrono_literals;

// Covers the whole wait for one router's reply, not each read. Three routers that accept the
// connection but stay silent can hold up a round for about 15 seconds.
constexpr auto kHelloLimit = 5000ms;

class LocalPeer final : public IPeer {
public:
    LocalPeer(std::string id, std::string folder, const std::map<std::string, std::string>& routers,
              std::vector<ApiVersion> versions, std::shared_ptr<InvokerStorage> invokers,
              std::shared_ptr<Time::IDurationTimer> timer, PeerOptions options)
        : id_(std::move(id)),
          folder_(std::move(folder)),
          versions_(std::move(versions)),
          invokers_(std::move(invokers)),
          timer_(std::move(timer)),
          options_(std::move(options)),
          wake_(Socket::MakeWake()) {
        // The map yields its keys in sorted order, and Join tries them in that order, so "a" comes
        // before "b" however the caller listed them.
        for (const auto& entry : routers) {
            routerNames_.push_back(entry.first);
        }
        // This must come before the thread starts: when a constructor throws, the destructor does
        // not run, and destroying a thread that was never joined ends the process.
        if (!wake_) {
            throw std::runtime_error("cannot make the IPC peer's wake-up descriptor");
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~LocalPeer() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        // Two wake-ups are needed, as the reader may be waiting on a socket or on the condition
        // variable. The join then waits for a running invoker to return, so the peer must not be
        // destroyed from within an invoker: a thread cannot join itself.
        Socket::Signal(wake_.Get());
        stateChanged_.notify_all();
        thread_.join();
    }

    void WaitForJoin(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Also ends when the time runs out, which is not reported; IsConnected tells the
        // difference.
        stateChanged_.wait_for(lock, limit, [this] { return joined_ || stopping_; });
    }

    // True means the whole frame was handed to the socket, not that the addressee received it.
    // Nothing is queued: a task sent while no router is joined is dropped.
    bool Send(const Task& task) override {
        if (const std::optional<std::string> fault = Wire::CheckTask(task)) {
            // A name that fails the check could hold anything, so it is not repeated.
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer::Send: "
                         << (Wire::IsValidName(task.GetFunctionName()) ? task.GetFunctionName() : std::string("a task"))
                         << " dropped: " << *fault;
            return false;
        }
        const std::string frame = Wire::TaskFrame(task);
        if (frame.empty()) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer::Send: " << task.GetFunctionName()
                         << " dropped: too large or not UTF-8";
            return false;
        }
        // Held for the whole send, so that frames from two threads cannot mix and the reader
        // cannot withdraw the connection halfway. The reader holds neither mutex while an invoker
        // runs, so an invoker may call Send.
        std::lock_guard<std::mutex> lock(sendMutex_);
        if (connection_ < 0) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer::Send: " << task.GetFunctionName()
                         << " dropped: not joined to a router";
            return false;
        }
        if (!Socket::SendAll(connection_, frame)) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer::Send: " << task.GetFunctionName()
                         << " dropped: the router connection failed";
            // The reader sees the end and joins again.
            ::shutdown(connection_, SHUT_RDWR);
            return false;
        }
        return true;
    }

    std::string Identity() const override { return id_; }

    bool IsConnected() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return joined_;
    }

private:
    bool Stopping() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    void Run() {
        while (!Stopping()) {
            if (Socket::Fd connection = Join()) {
                Serve(std::move(connection));
            }
            std::unique_lock<std::mutex> lock(mutex_);
            // The pause follows a lost connection as well as a failed round, which keeps a router
            // that accepts and then hangs up from causing a busy loop. Only stopping cuts it
            // short; a notification about joining does not satisfy the condition.
            stateChanged_.wait_for(lock, options_.retryInterval, [this] { return stopping_; });
        }
    }

    // A round's failure is logged when it differs from the last round's, so retries stay quiet.
    void ReportJoinFailure(const std::string& reason) {
        if (reason != lastFailure_) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer: " << id_ << " not joined: " << reason;
            lastFailure_ = reason;
        }
    }

    // The first router of the table that takes this peer.
    Socket::Fd Join() {
        std::string failure;  // the first of this round
        const auto fail = [&failure](const std::string& reason) {
            if (failure.empty()) {
                failure = reason;
            }
        };
        for (const std::string& name : routerNames_) {
            Socket::Fd connection = Socket::ConnectTo(folder_ + "/" + name);
            // A failed connect is not recorded as a failure. If "a" does not listen, "b" refuses
            // the id and "c" stays silent, the round reports the refusal by "b"; "no router
            // listens" is left for rounds where no connect succeeded.
            if (!connection) {
                continue;
            }
            // Done before the hello, so a router that fails the check is not told the peer id. An
            // empty check rejects the router too.
            if (!options_.routerCheck || !options_.routerCheck(connection.Get())) {
                fail("the router " + name + " is of another user");
                continue;
            }
            if (!Socket::SendAll(connection.Get(), Wire::HelloFrame(id_, versions_))) {
                fail("the router " + name + " closed the connection");
                continue;
            }
            // Three outcomes: no value for a timeout, a closed connection or an unusable reply,
            // false for a refusal, true for acceptance.
            const std::optional<bool> accepted = AwaitHelloReply(connection.Get());
            if (!accepted) {
                fail("the router " + name + " did not answer the hello");
                continue;
            }
            if (!*accepted) {
                fail("the router " + name + " refused the peer id");
                continue;
            }
            {
                // Published only after the router has accepted, so no task can go out ahead of the
                // hello. It also precedes joined_, so that a caller released by WaitForJoin finds
                // a connection to send on.
                std::lock_guard<std::mutex> lock(sendMutex_);
                connection_ = connection.Get();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                joined_ = true;
            }
            stateChanged_.notify_all();
            // Forgetting the old reason lets the same failure be logged again if this connection
            // is lost later.
            lastFailure_.clear();
            LOG(INFO) << "Zarvel::UniqueIPC::Peer: " << id_ << " joined " << name;
            return connection;
        }
        ReportJoinFailure(failure.empty() ? std::string("no router listens") : failure);
        return {};
    }

    std::optional<bool> AwaitHelloReply(int fd) {
        // The reset belongs here and not in Serve, since bytes that arrive behind the reply stay
        // in the reader and would be lost there.
        reader_ = Wire::FrameReader();  // each connection starts a fresh stream
        timer_->Restart();
        while (!timer_->HasExpired(kHelloLimit)) {
            const auto left = kHelloLimit - timer_->Elapsed();
            // Each wait gets only what remains: after 4200 ms it is 800 ms. The lower bound of 1
            // matters if time runs out just after the loop's check, because a negative value such
            // as the -1 in Serve would mean waiting without a limit.
            if (!Socket::WaitReadable(fd, wake_.Get(), static_cast<int>(std::max(left.count(), 1L)))) {
                return std::nullopt;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                return std::nullopt;
            }
            reader_.Append(buffer, static_cast<std::size_t>(n));
            std::string payload;
            switch (reader_.Next(payload)) {
                case Wire::FrameReader::Result::NeedMore:
                    break;
                case Wire::FrameReader::Result::TooLarge:
                    return std::nullopt;
                case Wire::FrameReader::Result::Payload:
                    return Wire::ParseHelloReply(payload);
            }
        }
        return std::nullopt;
    }

    // Reads tasks until the connection ends or the peer stops; invokers run here.
    void Serve(Socket::Fd connection) {
        // Frames that came with the hello reply are already waiting.
        bool reading = DeliverPending();
        while (reading && Socket::WaitReadable(connection.Get(), wake_.Get(), -1)) {
            char buffer[16384];
            const ssize_t n = ::recv(connection.Get(), buffer, sizeof(buffer), 0);
            if (n <= 0) {
                break;
            }
            reader_.Append(buffer, static_cast<std::size_t>(n));
            reading = DeliverPending();
        }
        {
            // Withdrawn before the descriptor is closed at the end of this method. Otherwise Send
            // could write to a number the system has already given to another file or socket.
            std::lock_guard<std::mutex> lock(sendMutex_);
            connection_ = -1;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            joined_ = false;
        }
        if (!Stopping()) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer: " << id_ << " lost its router connection";
        }
    }

    // False when a frame is too large or no valid task: the connection then closes.
    bool DeliverPending() {
        std::string payload;
        // One read may hold several frames or part of one. With two and a half frames waiting, two
        // are delivered, then NeedMore ends the loop and the half stays in the reader until the
        // next read completes it.
        for (;;) {
            switch (reader_.Next(payload)) {
                case Wire::FrameReader::Result::NeedMore:
                    return true;
                case Wire::FrameReader::Result::TooLarge:
                    LOG(WARNING) << "Zarvel::UniqueIPC::Peer: " << id_
                                 << " got a frame over the size limit; closing the connection";
                    return false;
                case Wire::FrameReader::Result::Payload:
                    if (!Deliver(payload)) {
                        return false;
                    }
                    break;
            }
        }
    }

    // Only a payload that does not parse returns false and costs the connection. A task for
    // another peer or a failing invoker is logged, and reading goes on.
    bool Deliver(const std::string& payload) {
        const std::optional<Task> task = Wire::ParseTask(payload);
        if (!task) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer: " << id_ << " got a malformed frame; closing the connection";
            return false;
        }
        if (task->GetAddressee() != id_) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer: " << task->GetFunctionName() << " was for another peer";
            return true;
        }
        try {
            // Runs on the reader thread, so a slow invoker delays every task behind it. An
            // exception that left this thread would end the process, hence the catch.
            invokers_->Invoke(*task);
        } catch (const std::exception& error) {
            LOG(WARNING) << "Zarvel::UniqueIPC::Peer: the invoker " << task->GetFunctionName()
                         << " failed: " << error.what();
        }
        return true;
    }

    const std::string id_;
    const std::string folder_;
    std::vector<std::string> routerNames_;
    const std::vector<ApiVersion> versions_;
    const std::shared_ptr<InvokerStorage> invokers_;
    const std::shared_ptr<Time::IDurationTimer> timer_;
    const PeerOptions options_;
    Socket::Fd wake_;

    mutable std::mutex mutex_;  // joined_, stopping_
    std::condition_variable stateChanged_;
    bool joined_ = false;
    bool stopping_ = false;

    std::mutex sendMutex_;  // connection_, and one frame at a time
    // Borrowed from the Fd that Serve holds, and -1 while there is none to send on; Send must not
    // close it.
    int connection_ = -1;

    // Reader thread only.
    Wire::FrameReader reader_;
    std::string lastFailure_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<IPeer> Peer::Create(const std::string& id, const std::map<std::string, std::string>& routers,
                                    const std::vector<ApiVersion>& versions,
                                    const std::shared_ptr<InvokerStorage>& invokers,
                                    const std::shared_ptr<Time::IDurationTimer>& timer) {
    return Create(id, routers, versions, invokers, timer, PeerOptions{});
}

std::unique_ptr<IPeer> Peer::Create(const std::string& id, const std::map<std::string, std::string>& routers,
                                    const std::vector<ApiVersion>& versions,
                                    const std::shared_ptr<InvokerStorage>& invokers,
                                    const std::shared_ptr<Time::IDurationTimer>& timer,
                                    const PeerOptions& options) {
    if (!Wire::IsValidName(id)) {
        throw std::runtime_error("invalid IPC peer id");
    }
    if (!invokers || !timer) {
        throw std::runtime_error("an IPC peer needs its invoker storage and timer");
    }
    auto peer = std::make_unique<LocalPeer>(id, SocketFolder(), routers, versions, invokers, timer, options);
    // Running out of time here is no error: the caller gets a peer that is not yet joined and
    // keeps trying in the background. With a wait of zero, Create returns without waiting at all.
    if (options.joinWait.count() > 0) {
        peer->WaitForJoin(options.joinWait);
    }
    return peer;
}

}  // namespace Zarvel::UniqueIPC
