#pragma once

#include <cstdint>
#include <string>

namespace Zarvel::Core::Os {

// The program file that the process runs; empty when the process is gone or not readable.
std::string GetProcessExecutable(std::uint64_t processId);

}  // namespace Zarvel::Core::Os
