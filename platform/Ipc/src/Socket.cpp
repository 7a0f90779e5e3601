/*
 * Connects to a Unix-domain stream socket, writes whole buffers to it and waits for input, with a
 * second descriptor as the way out of the wait. A move-only owner closes its descriptor when it
 * goes; the calls that write or wait take plain ints and leave ownership with the caller.
 */
#include "Socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Zarvel::UniqueIPC::Socket {

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        Reset(other.Release());
    }
    return *this;
}

int Fd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::Reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

Fd ConnectTo(const std::string& path) {
    sockaddr_un address{};
    // An equal length is refused too, since the copy below includes the terminating zero: with the
    // 108-byte sun_path of Linux the longest path is 107 bytes.
    if (path.size() >= sizeof(address.sun_path)) {
        return {};
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return {};
    }
    // A router that stops reading must not hold a writer for ever.
    const timeval sendLimit{5, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof(sendLimit));
    int result;
    do {
        result = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? std::move(fd) : Fd();
}

bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A send time-out ends here as well. Part of the data may already be out, so the stream
        // cannot go on with another frame.
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool WaitReadable(int fd, int wake, int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    int result;
    do {
        result = ::poll(fds, 2, timeoutMs);
    } while (result < 0 && errno == EINTR);
    // A wake wins over input that is there at the same time. A hang-up or error on fd counts as
    // readable, so the next read reports it.
    return result > 0 && fds[1].revents == 0 && fds[0].revents != 0;
}

Fd MakeWake() { return Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); }

void Signal(int wake) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof(one));
}

}  // namespace Zarvel::UniqueIPC::Socket
