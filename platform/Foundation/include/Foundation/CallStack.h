#pragma once

#include <cstddef>
#include <string>

namespace Zarvel::StackDebugInfo {

// Marks a scope of this thread for crash and exception reports: "file: function" lines of the
// scopes open now, outermost first. Markers nest; each must end on the thread that opened it.
// Both texts must live as long as the marker (string literals, __FILE__).
class Descr {
public:
    Descr(const char* file, const char* function);
    ~Descr();
    Descr(const Descr&) = delete;
    Descr& operator=(const Descr&) = delete;
};

// The markers are kept per thread in a fixed array of plain values, so that a signal handler
// can read them; markers deeper than this are counted, not stored.
inline constexpr std::size_t kMaxScopes = 64;

struct Scope {
    const char* file;
    const char* function;
};

// Async-signal-safe: points `scopes` at this thread's stored markers, outermost first, and
// returns the depth (which may exceed kMaxScopes; only the first kMaxScopes are stored).
std::size_t CurrentScopes(const Scope** scopes);

// The scope markers open on this thread, one a line, outermost first.
std::string OpenScopes();

// The markers followed by the machine call stack of the caller.
std::string Describe();

}  // namespace Zarvel::StackDebugInfo

namespace Zarvel::Core {

class StackTrace {
public:
    // Whether the program's logging runs; lock-free, so a signal handler may read it.
    static void SetLogsInitialized();
    static bool IsLogsInitialized();
};

}  // namespace Zarvel::Core
