#pragma once

#include "TextSink.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The raw crash file: text lines "<key> <value>", in this order,
//   FOLVANE-CRASH 1                    magic and layout version
//   signal, code, sender (decimal)     signal, si_code, sending process (0: the kernel)
//   seh, pc, sp, addr (hex)            exception code, instruction, stack pointer, si_addr
//   info <hex> <hex> <hex>             the three parameters of the exception record
//   pid, tid, time, logs (decimal)     process, thread, seconds since the epoch, logs running
//   scope <file>: <function>           one per marker of the crashing thread, outermost first
//   scopes-skipped <n>                 markers deeper than the stored ones
//   frame <hex>                        one per call-stack frame, innermost first
//   maps                               then, to the end, a copy of /proc/self/maps
namespace Zarvel::Core::detail {

inline constexpr char kRawMagic[] = "FOLVANE-CRASH 1";
inline constexpr char kMapsKey[] = "maps";
inline constexpr std::size_t kMaxMapsCopy = 1024 * 1024;

// One line of /proc/<pid>/maps.
struct MapsEntry {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t offset = 0;
    std::uint64_t inode = 0;
    bool readable = false;
    const char* path = nullptr;  // into the line, not terminated; empty for anonymous memory
    std::size_t pathLength = 0;
};

// Async-signal-safe; false for a line of another shape.
bool ParseMapsLine(const char* line, std::size_t length, MapsEntry* entry);

// The signal's name ("SIGSEGV"), or null for one without a name here.
const char* SignalName(int signal);

// " Signal: SIGSEGV (SEGV_MAPERR)", or "(sent by process <pid>)" for a sent signal.
void PutSignalPart(TextSink& out, int signal, int code, pid_t sender);

}  // namespace Zarvel::Core::detail
