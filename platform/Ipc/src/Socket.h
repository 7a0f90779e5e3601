#pragma once

#include <string>

// Unix-domain stream sockets, as the peer and the router use them.
namespace Zarvel::UniqueIPC::Socket {

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release();
    void Reset(int fd = -1);

private:
    int fd_ = -1;
};

// A blocking connection to the socket at `path`; empty when nobody listens there.
Fd ConnectTo(const std::string& path);

// Writes all of `data`, waiting at most the socket's send time-out per write; never raises SIGPIPE.
bool SendAll(int fd, const std::string& data);

// Waits until `fd` is readable or `wake` is signalled; false on time-out, on wake or on error.
bool WaitReadable(int fd, int wake, int timeoutMs);

// A wake-up descriptor (eventfd) and its two operations; Signal is async-signal-safe.
Fd MakeWake();
void Signal(int wake);

}  // namespace Zarvel::UniqueIPC::Socket
