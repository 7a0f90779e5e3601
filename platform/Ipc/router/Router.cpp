/*
 * Passes tasks between the processes of one user over local sockets, in a single poll loop. A
 * connection starts without a name; its first frame must be a hello, which gives it a peer id, and
 * each later frame is a task that is stamped with that id and forwarded or answered. Listen has to
 * succeed before Run. From then on the connections belong to the thread in Run; other threads
 * reach only the member list, under its mutex, and the wake-up descriptor. Closing a connection
 * merely marks it, and the sweep at the end of a round destroys it, so references stay valid while
 * frames are handled.
 */
#include <Ipc/Router.h>

#include <AppUtils/Logging.h>
#include <Ipc/IpcConstants.h>
#include <Ipc/LocalSockets.h>

#include "Socket.h"
#include "Wire.h"

#include <glog/logging.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <list>
#include <mutex>
#include <set>

namespace Zarvel::UniqueIPC {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often the router looks whether its socket paths still name its sockets.
constexpr auto kSocketCheckInterval = 250ms;
// A peer that lets this much pile up unread is dropped.
constexpr std::size_t kMaxPendingOutput = 4 * 1024 * 1024;
// What one connection may have read in one round, so a flooding client waits its turn.
constexpr std::size_t kReadPerTurn = 64 * 1024;
// Lines about single tasks and connections: each distinct one once per interval, and no more
// than this many in all per interval.
constexpr auto kLogInterval = 1s;
constexpr int kLinesPerInterval = 5;

// Device and inode identify the socket file this router made. The path alone would not do, as
// another process can remove the file and bind a new one under the same name.
struct Listener {
    std::string name;
    std::string path;
    Socket::Fd fd;
    dev_t device = 0;
    ino_t inode = 0;

    bool StillNamesItsSocket() const {
        struct stat st {};
        // lstat does not follow a symbolic link, so a link put in the socket's place counts as a
        // different file. A missing path gives false too.
        return ::lstat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }
};

struct Connection {
    Socket::Fd fd;
    std::string routerName;  // the socket it came in through, the sender of the router's own tasks
    Clock::time_point accepted;
    Wire::FrameReader reader;
    // Bytes the kernel has not taken yet. Whole frames are appended, but the front may be the rest
    // of a frame sent in part.
    std::string output;
    std::string peerId;  // empty until joined
    // Once set, nothing more is read, queued or sent here; the object itself lives until the next
    // sweep.
    bool closing = false;
};

// The file's existence proves nothing, as it outlasts a process that died; a connection is tried
// and dropped again at once.
bool IsLiveSocket(const std::string& path) { return static_cast<bool>(Socket::ConnectTo(path)); }

// The log of what a client can make happen again and again (tasks, refused connections): a
// flood costs a few lines per interval, and what was held back is counted in one line.
class EventLog {
public:
    void Info(const std::string& line) { Write(google::GLOG_INFO, line); }
    void Warning(const std::string& line) { Write(google::GLOG_WARNING, line); }

    // Ends the interval once it is over: says how many lines it held back.
    void Tick(Clock::time_point now) {
        if (now - intervalStart_ < kLogInterval) {
            return;
        }
        // The summary comes with the first tick after the interval, so the time it names is the
        // real one and may be longer than a second.
        if (heldBack_ > 0) {
            LOG(INFO) << "Zarvel::UniqueIPC::Router: " << heldBack_ << " more lines like these in the last "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(now - intervalStart_).count()
                      << " ms were not logged";
        }
        intervalStart_ = now;
        logged_.clear();
        heldBack_ = 0;
    }

private:
    void Write(google::LogSeverity severity, const std::string& line) {
        // Ends an interval that is over first, so a line after a quiet time meets a fresh
        // allowance.
        Tick(Clock::now());
        // Seven distinct lines within one interval give five logged and two held back; a repeated
        // line is held back even while there is room. The size is tested first, so the set never
        // grows past the limit.
        if (logged_.size() >= kLinesPerInterval || !logged_.insert(line).second) {
            ++heldBack_;
            return;
        }
        // The severity is a runtime value here, which the LOG macro cannot take.
        google::LogMessage(__FILE__, __LINE__, severity).stream() << "Zarvel::UniqueIPC::Router: " << line;
    }

    Clock::time_point intervalStart_ = Clock::now();
    std::set<std::string> logged_;
    std::size_t heldBack_ = 0;
};

}  // namespace

struct Router::Impl {
    RouterOptions options;
    std::string folder;
    // Kept open as long as the router object lives: closing the descriptor would release the lock.
    Socket::Fd lock;
    std::vector<Listener> listeners;
    // A list, because accepting adds elements while a round holds iterators and references to
    // others; a vector could move them.
    std::list<Connection> connections;
    Socket::Fd wake = Socket::MakeWake();
    Clock::time_point idleSince = Clock::now();

    // Ids whose refusal has been logged. An entry goes when the joined holder of the id leaves, so
    // the set is no larger than the number of joined peers.
    std::set<std::string> refusedDuplicates;
    EventLog events;

    mutable std::mutex membersMutex;
    // Changed only on the thread in Run, under the mutex, so that Members can copy it from
    // elsewhere.
    std::vector<std::string> members;  // joined ids, in joining order

    ListenResult Listen();
    bool Bind(const std::string& name);
    void Accept(const Listener& listener);
    void Read(Connection& connection);
    void Handle(Connection& connection, const std::string& payload);
    void Join(Connection& connection, const std::string& peerId);
    void Route(Connection& from, const Task& task);
    void Queue(Connection& connection, const std::string& frame);
    void Flush(Connection& connection);
    void Close(Connection& connection, const char* why);
    Connection* Find(const std::string& peerId);  // joined and open
    std::size_t Count(bool joined) const;          // open connections that have joined, or not yet
    void Sweep();
};

Router::ListenResult Router::Impl::Listen() {
    try {
        folder = SocketFolder();
    } catch (const std::exception& error) {
        LOG(ERROR) << "Zarvel::UniqueIPC::Router::Listen: " << error.what();
        return ListenResult::Failed;
    }
    if (!wake) {
        LOG(ERROR) << "Zarvel::UniqueIPC::Router::Listen: cannot make the wake-up descriptor";
        return ListenResult::Failed;
    }
    // One router per user: the lock settles two routers starting at once.
    lock.Reset(::open((folder + "/router.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) {
        LOG(ERROR) << "Zarvel::UniqueIPC::Router::Listen: cannot open the router lock";
        return ListenResult::Failed;
    }
    // Does not wait: a lock held elsewhere means that another router is starting or serving, which
    // is a normal outcome and not an error.
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? ListenResult::AlreadyRunning : ListenResult::Failed;
    }
    for (const auto& entry : Constants::kRouterTable) {
        // Both names are probed before the first Bind, because Bind removes whatever file is at
        // its path. Probing and binding name by name could replace one socket and only then find a
        // live router on the other.
        if (IsLiveSocket(folder + "/" + entry.first)) {
            return ListenResult::AlreadyRunning;
        }
    }
    for (const auto& entry : Constants::kRouterTable) {
        if (!Bind(entry.first)) {
            return ListenResult::Failed;
        }
    }
    return ListenResult::Listening;
}

bool Router::Impl::Bind(const std::string& name) {
    Listener listener{name, folder + "/" + name, Socket::Fd(), 0, 0};
    sockaddr_un address{};
    // The terminating zero must fit as well: with the 108 bytes of sun_path on Linux, the longest
    // path accepted has 107.
    if (listener.path.size() >= sizeof(address.sun_path)) {
        LOG(ERROR) << "Zarvel::UniqueIPC::Router::Listen: the socket path is too long";
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, listener.path.c_str(), listener.path.size() + 1);
    // Nobody listens (checked under the lock): whatever is left there is stale.
    if (::unlink(listener.path.c_str()) == 0) {
        LOG(INFO) << "Zarvel::UniqueIPC::Router::Listen: removed the stale socket " << name;
    }
    listener.fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    struct stat st {};
    // The order matters: the mode is narrowed before listen, so no client can connect while the
    // file still has its first permissions. The chain stops at the first failure, which leaves
    // that call's errno for the message.
    if (!listener.fd || ::bind(listener.fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(listener.path.c_str(), 0600) != 0 || ::listen(listener.fd.Get(), 16) != 0 ||
        ::lstat(listener.path.c_str(), &st) != 0) {
        LOG(ERROR) << "Zarvel::UniqueIPC::Router::Listen: cannot listen on " << name << ": " << std::strerror(errno);
        return false;
    }
    // Taken right after binding, as the identity that later checks of the path compare with.
    listener.device = st.st_dev;
    listener.inode = st.st_ino;
    listeners.push_back(std::move(listener));
    return true;
}

void Router::Impl::Accept(const Listener& listener) {
    for (;;) {
        Socket::Fd fd(::accept4(listener.fd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        // Usually the queue is empty. After another failure the loop ends as well, and a
        // connection still waiting makes the next poll report the listener again.
        if (!fd) {
            return;
        }
        // Joined peers have slots of their own: clients that never join cannot take them, and
        // idle peers cannot keep a new client from saying hello.
        if (Count(false) >= options.maxJoining) {
            events.Warning("refused a connection: " + std::to_string(options.maxJoining) +
                           " connections waiting to join already");
            continue;
        }
        // Without a check set, nobody is let in. It comes before the connection is stored, so no
        // byte of a refused process is read.
        if (!options.peerCheck || !options.peerCheck(fd.Get())) {
            events.Warning("refused a peer of another user");
            continue;
        }
        connections.push_back(Connection{std::move(fd), listener.name, Clock::now(), {}, {}, {}, false});
    }
}

void Router::Impl::Read(Connection& connection) {
    char buffer[16384];
    // Frames are handled chunk by chunk, so a fast writer cannot pile up unread bytes here, and
    // each connection reads a bounded share per round: the others are served in between.
    for (std::size_t read = 0; !connection.closing && read < kReadPerTurn;) {
        // Four full buffers of 16384 bytes make up the 65536 of one turn. Short reads go on until
        // the socket is empty.
        const ssize_t n = ::recv(connection.fd.Get(), buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // Nothing is lost by leaving on an interrupted call: the bytes stay in the socket and
            // the next poll reports them.
            return;
        }
        // Zero is the peer's orderly end, a negative count a broken connection. Neither earns a
        // warning, and an incomplete frame left in the reader is dropped.
        if (n <= 0) {
            Close(connection, nullptr);
            return;
        }
        read += static_cast<std::size_t>(n);
        connection.reader.Append(buffer, static_cast<std::size_t>(n));
        std::string payload;
        // One chunk may hold several frames or a part of one. The closing flag is tested before
        // each result is used, so frames behind the one that closed the connection are not
        // handled.
        for (auto result = connection.reader.Next(payload);
             !connection.closing && result != Wire::FrameReader::Result::NeedMore;
             result = connection.reader.Next(payload)) {
            if (result == Wire::FrameReader::Result::TooLarge) {
                Close(connection, "a frame over the size limit");
            } else {
                Handle(connection, payload);
            }
        }
    }
}

void Router::Impl::Handle(Connection& connection, const std::string& payload) {
    // An empty id marks a connection that still owes its hello. One that has joined never comes
    // here again, so it cannot change its id.
    if (connection.peerId.empty()) {
        const std::optional<std::string> peerId = Wire::ParseHello(payload);
        if (!peerId) {
            Close(connection, "a malformed hello");
        } else if (Find(*peerId)) {
            // A refused peer tries again and again; one line per id while the other stays joined.
            if (refusedDuplicates.insert(*peerId).second) {
                LOG(WARNING) << "Zarvel::UniqueIPC::Router: refused " << *peerId << ": already joined";
            }
            // Best effort: the connection goes either way.
            const std::string refusal = Wire::HelloReplyFrame(false);
            // Sent directly, since a closing connection's queue is no longer flushed and a queued
            // refusal would never leave.
            [[maybe_unused]] const ssize_t sent = ::send(connection.fd.Get(), refusal.data(), refusal.size(),
                                                         MSG_NOSIGNAL | MSG_DONTWAIT);
            Close(connection, nullptr);
        } else if (Count(true) >= options.maxPeers) {
            events.Warning("refused " + *peerId + ": " + std::to_string(options.maxPeers) + " peers already");
            const std::string refusal = Wire::HelloReplyFrame(false);
            [[maybe_unused]] const ssize_t sent = ::send(connection.fd.Get(), refusal.data(), refusal.size(),
                                                         MSG_NOSIGNAL | MSG_DONTWAIT);
            Close(connection, nullptr);
        } else {
            Join(connection, *peerId);
        }
        return;
    }
    const std::optional<Task> claimed = Wire::ParseTask(payload);
    if (!claimed) {
        Close(connection, "a malformed task frame");
        return;
    }
    // The sender is whoever this connection joined as, whatever the task says.
    Task task(claimed->GetType(), connection.peerId, claimed->GetAddressee(), claimed->GetApiVersion());
    // All but the sender is passed on as it came: a task claiming to be from "b" on a connection
    // joined as "a" goes on as from "a".
    task.SetFunction(claimed->GetFunctionName(), claimed->GetArgTypes(), claimed->GetArgValues());
    // Runs inside the loop, so a slow observer holds up every peer. It also sees tasks that are
    // dropped afterwards.
    if (options.taskObserver) {
        options.taskObserver(task);
    }
    Route(connection, task);
}

void Router::Impl::Join(Connection& connection, const std::string& peerId) {
    connection.peerId = peerId;
    // A member before the peer hears it has joined.
    {
        // The lock ends with this block, before anything is queued: Queue can end in Close, which
        // takes the same mutex, and a std::mutex locked twice by one thread may hang.
        std::lock_guard<std::mutex> guard(membersMutex);
        members.push_back(peerId);
    }
    // Queued before any other frame for this peer, so the reply to its hello is the first thing it
    // reads.
    Queue(connection, Wire::HelloReplyFrame(true));
    LOG(INFO) << "Zarvel::UniqueIPC::Router: " << peerId << " joined";
    // Only those already there are told; the newcomer learns of them by asking for the members. A
    // Close caused by Queue just sets a flag, so the list can be walked on.
    for (Connection& other : connections) {
        if (&other != &connection && !other.peerId.empty() && !other.closing) {
            Task announcement(TaskDetails::Type::Call, other.routerName, other.peerId, Constants::kTaskApiVersion);
            announcement.SetFunction(Constants::kOnNewApplication, {Constants::kStdStringType}, {peerId});
            Queue(other, Wire::TaskFrame(announcement));
        }
    }
}

void Router::Impl::Route(Connection& from, const Task& task) {
    switch (task.GetType()) {
        case TaskDetails::Type::Call:
            // The addressee may be the sender itself. When nobody has that id the task is gone:
            // the sender gets no answer, only the log tells.
            if (Connection* to = Find(task.GetAddressee())) {
                events.Info(task.GetFunctionName() + " from " + task.GetSender() + " to " + task.GetAddressee());
                Queue(*to, Wire::TaskFrame(task));
            } else {
                events.Info("dropped " + task.GetFunctionName() + " from " + task.GetSender() + ": no peer " +
                            task.GetAddressee());
            }
            return;
        case TaskDetails::Type::TargetCheck:
            if (task.GetFunctionName() == Constants::kCheckTargetRunning) {
                events.Info(task.GetFunctionName() + " from " + task.GetSender());
                std::string list;
                // Read without the mutex, as all changes happen on this same thread. The asker is
                // in the list too: "a" and "b" joined in that order give "a,b".
                for (const std::string& member : members) {
                    list += (list.empty() ? "" : ",") + member;
                }
                Task answer(TaskDetails::Type::Call, from.routerName, from.peerId, Constants::kTaskApiVersion);
                answer.SetFunction(Constants::kOnMembersReceived, {Constants::kStdStringType}, {list});
                // The answer goes back on the asking connection; the addressee of the question
                // plays no part.
                Queue(from, Wire::TaskFrame(answer));
                return;
            }
            break;
    }
    // Reached by a check with another function name and by type values outside the enumeration,
    // which match no case above.
    events.Info("dropped " + task.GetFunctionName() + " from " + task.GetSender() + ": not routed");
}

void Router::Impl::Queue(Connection& connection, const std::string& frame) {
    if (connection.closing || frame.empty()) {
        return;
    }
    connection.output += frame;
    // Tried at once, so a frame normally leaves without waiting for another round; what stays goes
    // out when poll reports room.
    Flush(connection);
    // Measured after the flush, so it counts what the kernel would not take. The excess cannot
    // just be cut off, as that would break a frame in the middle; the connection goes instead.
    if (connection.output.size() > kMaxPendingOutput) {
        Close(connection, "it does not read its tasks");
    }
}

void Router::Impl::Flush(Connection& connection) {
    while (!connection.output.empty() && !connection.closing) {
        // MSG_NOSIGNAL turns a write to a departed peer into EPIPE; the signal sent otherwise
        // would by default end the whole router.
        const ssize_t n = ::send(connection.fd.Get(), connection.output.data(), connection.output.size(),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest stays in the output, and because it is not empty Run asks poll for POLLOUT
            // in the next round.
            return;
        }
        if (n < 0 && errno == EPIPE) {
            // The peer has left; what it sent before still goes on, and its reader sees the end.
            connection.output.clear();
            return;
        }
        if (n <= 0) {
            Close(connection, nullptr);
            return;
        }
        // The kernel may take only a part: of 100 bytes with 60 sent, the last 40 stay and are
        // tried next.
        connection.output.erase(0, static_cast<std::size_t>(n));
    }
}

void Router::Impl::Close(Connection& connection, const char* why) {
    // Several paths can close the same connection in one round; the first does the work and gives
    // the reason, later calls change nothing.
    if (connection.closing) {
        return;
    }
    connection.closing = true;
    if (why) {
        LOG(WARNING) << "Zarvel::UniqueIPC::Router: closed the connection of "
                     << (connection.peerId.empty() ? std::string("a peer not joined") : connection.peerId) << ": "
                     << why;
    }
    if (!connection.peerId.empty()) {
        // Callers must not hold this mutex. Members called from another thread stops listing the
        // peer from here on, before the connection is destroyed.
        std::lock_guard<std::mutex> guard(membersMutex);
        members.erase(std::remove(members.begin(), members.end(), connection.peerId), members.end());
        // A new holder of the id may again cause one line about refused duplicates.
        refusedDuplicates.erase(connection.peerId);
        LOG(INFO) << "Zarvel::UniqueIPC::Router: " << connection.peerId << " left";
    }
}

Connection* Router::Impl::Find(const std::string& peerId) {
    for (Connection& connection : connections) {
        // Closing connections are passed over, so an id is free for a new hello in the same round
        // in which its old holder was closed.
        if (!connection.closing && connection.peerId == peerId) {
            return &connection;
        }
    }
    return nullptr;
}

std::size_t Router::Impl::Count(bool joined) const {
    return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [joined](const Connection& c) {
        // With joined true this counts non-empty ids, with false the empty ones.
        return !c.closing && c.peerId.empty() != joined;
    }));
}

// Ends connections that never said hello in time and forgets closed ones.
void Router::Impl::Sweep() {
    const auto now = Clock::now();
    for (Connection& connection : connections) {
        // Silence after the hello is no reason to close. As sweeps follow poll rounds, the end can
        // come up to about 250 ms after the limit on a quiet router.
        if (connection.peerId.empty() && now - connection.accepted > options.helloLimit) {
            Close(connection, "no hello in time");
        }
    }
    // Nothing of the round refers to an element any more at this point; removing one earlier would
    // leave Read or Route with a dangling reference.
    connections.remove_if([](const Connection& connection) { return connection.closing; });
    // Only joined peers keep the router: a client that connects now and then without joining
    // (a refused id trying again, a probe) does not hold it for ever.
    if (Count(true) > 0) {
        idleSince = now;
    }
}

Router::Router(RouterOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

// Defined here because the unique_ptr needs the complete Impl to delete it.
Router::~Router() = default;

Router::ListenResult Router::Listen() { return impl_->Listen(); }

void Router::Run() {
    Impl& d = *impl_;
    // Time between construction and this call does not count as idle.
    d.idleSince = Clock::now();
    auto nextSocketCheck = Clock::now() + kSocketCheckInterval;
    for (;;) {
        // Rebuilt each round in a fixed order: the wake-up descriptor, the listeners, then the
        // connections. The loops below find the owner of an entry by its position alone.
        std::vector<pollfd> fds;
        fds.push_back({d.wake.Get(), POLLIN, 0});
        for (const Listener& listener : d.listeners) {
            fds.push_back({listener.fd.Get(), POLLIN, 0});
        }
        for (const Connection& connection : d.connections) {
            // Room to write is asked for only when something waits; a socket is writable nearly
            // all the time, and poll would otherwise return at once in every round.
            const short events = static_cast<short>(POLLIN | (connection.output.empty() ? 0 : POLLOUT));
            fds.push_back({connection.fd.Get(), events, 0});
        }
        const int timeout = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kSocketCheckInterval).count());
        // An interrupted poll goes on with all revents still 0, so the round only does its timed
        // checks.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            LOG(ERROR) << "Zarvel::UniqueIPC::Router::Run: poll failed: " << std::strerror(errno);
            break;
        }
        if (fds[0].revents != 0) {
            LOG(INFO) << "Zarvel::UniqueIPC::Router::Run: stopped";
            break;
        }
        std::size_t index = 1;
        for (const Listener& listener : d.listeners) {
            if (fds[index++].revents != 0) {
                d.Accept(listener);
            }
        }
        // Connections accepted just now come after the polled ones and wait for the next round.
        auto connection = d.connections.begin();
        // Bounded by the polled entries, not by the end of the list. No element is erased since
        // the entries were built, so entry and iterator stay in step.
        for (; index < fds.size(); ++index, ++connection) {
            const short revents = fds[index].revents;
            if (revents & POLLOUT) {
                d.Flush(*connection);
            }
            // The flush above, or a frame handled for an earlier connection, may have closed this
            // one. A hang-up is read as well, so bytes sent before the peer left are still
            // handled.
            if (!connection->closing && (revents & (POLLIN | POLLHUP | POLLERR))) {
                d.Read(*connection);
            }
        }
        d.Sweep();
        // Without this, the count of lines held back would wait for the next logged event, however
        // late.
        d.events.Tick(Clock::now());

        const auto now = Clock::now();
        // A client still saying hello may be a peer about to join: it is waited for.
        if (d.connections.empty() && now - d.idleSince >= d.options.idleLimit) {
            LOG(INFO) << "Zarvel::UniqueIPC::Router::Run: no peers for a while; exiting";
            break;
        }
        if (now >= nextSocketCheck) {
            nextSocketCheck = now + kSocketCheckInterval;
            // One lost path is enough to end: new peers could no longer reach this router by that
            // name.
            const bool gone = std::any_of(d.listeners.begin(), d.listeners.end(),
                                          [](const Listener& listener) { return !listener.StillNamesItsSocket(); });
            if (gone) {
                LOG(INFO) << "Zarvel::UniqueIPC::Router::Run: a socket path no longer names this router; exiting";
                break;
            }
        }
    }
    for (Connection& connection : d.connections) {
        // Takes the ids out of the member list, so Members is empty once Run has returned.
        d.Close(connection, nullptr);
    }
    d.connections.clear();
    for (Listener& listener : d.listeners) {
        // Another process may have bound the path meanwhile; removing it blindly would cut off
        // that one's socket.
        if (listener.StillNamesItsSocket()) {
            ::unlink(listener.path.c_str());
        }
    }
    d.listeners.clear();
}

// Only wakes the poll; leaving the loop and cleaning up happen on the thread in Run.
void Router::Stop() { Socket::Signal(impl_->wake.Get()); }

std::vector<std::string> Router::Members() const {
    std::lock_guard<std::mutex> guard(impl_->membersMutex);
    return impl_->members;
}

namespace {

// A signal handler gets no context argument, so the router is reached through this pointer.
Router* g_signalled = nullptr;

void StopOnSignal(int) {
    if (g_signalled) {
        g_signalled->Stop();
    }
}

}  // namespace

int RouterApplicationMain() {
    App::InitGlog("RouterApplication");
    Router router;
    switch (router.Listen()) {
        case Router::ListenResult::AlreadyRunning:
            LOG(INFO) << "Zarvel::UniqueIPC::RouterApplicationMain: a router already serves this user";
            return 0;
        case Router::ListenResult::Failed:
            return 1;
        case Router::ListenResult::Listening:
            break;
    }
    App::StartLogFile();
    // Set before the handlers are installed and cleared after they are removed, so a handler never
    // meets a pointer to a router that is gone.
    g_signalled = &router;
    std::signal(SIGTERM, StopOnSignal);
    std::signal(SIGINT, StopOnSignal);
    LOG(INFO) << "Zarvel::UniqueIPC::RouterApplicationMain: listening";
    router.Run();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    g_signalled = nullptr;
    return 0;
}

}  // namespace Zarvel::UniqueIPC
