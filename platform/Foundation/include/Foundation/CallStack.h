#pragma once

#include <string>

namespace Zarvel::StackDebugInfo {

// Marks a scope of this thread for crash and exception reports: "file: function" lines of the
// scopes open now, outermost first. Markers nest; each must end on the thread that opened it.
class Descr {
public:
    Descr(const char* file, const char* function);
    ~Descr();
    Descr(const Descr&) = delete;
    Descr& operator=(const Descr&) = delete;
};

// The scope markers open on this thread, one a line, outermost first.
std::string OpenScopes();

// The markers followed by the machine call stack of the caller.
std::string Describe();

}  // namespace Zarvel::StackDebugInfo
