#pragma once

#include <Foundation/Version.h>

#include <QString>

namespace Zarvel::Util {

// The version text shown to users: "major.minor.build", missing parts left out.
QString GenerateApplicationVisibleVersion(const Core::Version& version);

// "64" or "32": the word size of this build.
QString AppBits();

// Whether the process with this id runs the program file at this path (both canonical).
bool IsProcessRunning(unsigned long processId, const QString& programPath);

}  // namespace Zarvel::Util
