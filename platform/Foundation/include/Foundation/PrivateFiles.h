#pragma once

#include <QString>

namespace Zarvel::Core {

// The program's own folders and files (settings, logs, previews) are the user's alone, whatever
// the umask.

// Makes `folder` with the folders above it that are missing, each mode 0700, and sets an
// existing `folder` to 0700. False when it is not there afterwards.
bool MakePrivateFolder(const QString& folder);

// Sets a file of the program's own to mode 0600.
bool MakePrivateFile(const QString& file);

}  // namespace Zarvel::Core
