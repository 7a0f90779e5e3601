#pragma once

#include <cstdint>
#include <string>

namespace Zarvel::Core::Os {

// The program file that the process runs; empty when the process is gone or not readable.
std::string GetProcessExecutable(std::uint64_t processId);

// A "Name:  <n> kB" line of the kernel's memory report ("MemTotal", "SwapTotal"), in bytes;
// 0 when the line or the file is missing. Read again on every call.
std::uint64_t GetMemInfoBytes(const std::string& name, const std::string& file = "/proc/meminfo");

// A KEY=value line of the os-release file ("NAME", "VARIANT_ID"), without its quotes; empty
// when the key or the file is missing.
std::string GetOsReleaseValue(const std::string& key, const std::string& file = "/etc/os-release");

// The "model name" of the first processor in the kernel's processor report; empty when absent.
std::string GetProcessorModelName(const std::string& file = "/proc/cpuinfo");

}  // namespace Zarvel::Core::Os
