#pragma once

#include <cstdint>
#include <vector>

namespace Zarvel::WinCompat {

using ProcessId = std::uint32_t;

// The ids of the running processes, as /proc lists them; false when it cannot be read.
bool EnumProcesses(std::vector<ProcessId>& ids);

}  // namespace Zarvel::WinCompat
