#pragma once

#include <AppUtils/PeerCredentials.h>

#include <QString>

class QLocalServer;

namespace Zarvel::App {

// The user's private runtime folder ($XDG_RUNTIME_DIR, else one made for the user alone), which
// holds the instance lock and sockets; empty when no folder owned by the user alone is there.
QString PrivateRuntimeFolder();

// A local socket of this user: `base` and the decimal user id, in the private runtime folder,
// so that each profile's sockets lie beside its instance lock. Empty without that folder.
QString PerUserSocketName(const QString& base);

// Hands `argument` to the instance listening on `pipeName`: connects, checks the peer, writes
// the argument's absolute path in the bytes the file system uses and waits until the peer has
// it. Each wait takes at most `timeoutMs`; a pipe that is missing or refuses is tried again for
// up to 5 s, as the instance holding the lock may be about to listen. True when the path was
// written and the connection closed.
bool SendToRunningInstance(const QString& pipeName, const QString& argument, int timeoutMs,
                           const PeerCheck& peerCheck = IsSameUserPeer);

// Listens on `pipeName` for this user only. A socket of this user's left behind by an instance
// that died is removed and listening tried once more; the second result is the answer. A live
// socket, or one of another user, is never removed.
bool ListenForInstances(QLocalServer& server, const QString& pipeName);

}  // namespace Zarvel::App
