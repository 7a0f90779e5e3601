#pragma once

#include <QString>

#include <cstdint>
#include <string>

// What the machine is, for usage statistics. Every call asks the system again.
namespace Zarvel::Util {

// Installed memory, and memory plus swap, in MiB.
std::uint64_t MemoryPhysicalMb();
std::uint64_t MemoryVirtualMb();

// The primary screen in device pixels; 0 without a screen.
double MainMonitorWidth();
double MainMonitorHeight();

// The distribution's name and variant from os-release, else what Qt knows of the system.
std::string OSName();
std::string OSEdition();
QString OSVersion();
// "64" or "32": the word size of the running kernel.
std::string OSBits();

// The processor's model name, else its architecture.
QString ProcessorName();

}  // namespace Zarvel::Util
