/*
 * Compares the user id the kernel holds for the peer of a Unix socket with this process's real
 * user id; a peer whose id can't be read counts as not the same user.
 */
#include <AppUtils/PeerCredentials.h>

#include <sys/socket.h>
#include <unistd.h>

namespace Zarvel::App {

std::optional<unsigned> PeerUid(qintptr socketDescriptor) {
    if (socketDescriptor < 0) {
        return std::nullopt;
    }
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials)) {
        return std::nullopt;
    }
    return static_cast<unsigned>(credentials.uid);
}

bool IsSameUserPeer(qintptr socketDescriptor) {
    const std::optional<unsigned> uid = PeerUid(socketDescriptor);
    return uid && *uid == CurrentUid();
}

unsigned CurrentUid() { return static_cast<unsigned>(getuid()); }

}  // namespace Zarvel::App
