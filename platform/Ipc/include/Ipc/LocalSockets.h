#pragma once

#include <string>

namespace Zarvel::UniqueIPC {

// The user's router socket folder in the private runtime folder, made (mode 0700) when missing.
// Throws std::runtime_error when there is no runtime folder, or the folder is a symbolic link,
// not this user's or open to others.
std::string SocketFolder();

// The socket of the router named `routerName` (a name of the router table).
std::string RouterSocketPath(const std::string& routerName);

}  // namespace Zarvel::UniqueIPC
