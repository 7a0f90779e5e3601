#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace Zarvel::App {

// Decides whether the process at the other end of a connected local socket may be talked to.
using PeerCheck = std::function<bool(qintptr socketDescriptor)>;

// The user id of the peer of a connected Unix-domain socket; empty when it cannot be told.
std::optional<unsigned> PeerUid(qintptr socketDescriptor);

// True when the peer runs as the same user as this process.
bool IsSameUserPeer(qintptr socketDescriptor);

// This process's user id.
unsigned CurrentUid();

}  // namespace Zarvel::App
