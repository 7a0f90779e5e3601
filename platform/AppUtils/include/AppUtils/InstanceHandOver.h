#pragma once

#include <AppUtils/PeerCredentials.h>

#include <QString>

class QLocalServer;

namespace Zarvel::App {

// The name of a local socket of this user: `base` followed by the decimal user id.
QString PerUserSocketName(const QString& base);

// Hands `argument` to the instance listening on `pipeName`: connects, checks the peer, writes
// the argument's absolute path as UTF-8 and waits until the peer has it. Each wait takes at
// most `timeoutMs`. True when the path was written and the connection closed.
bool SendToRunningInstance(const QString& pipeName, const QString& argument, int timeoutMs,
                           const PeerCheck& peerCheck = IsSameUserPeer);

// Listens on `pipeName` for this user only. A name left behind by an instance that died is
// removed and listening tried once more; the second result is the answer.
bool ListenForInstances(QLocalServer& server, const QString& pipeName);

}  // namespace Zarvel::App
