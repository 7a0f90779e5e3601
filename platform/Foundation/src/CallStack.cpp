/*
 * Keeps a stack of open scope markers for each thread and turns it into text, alone or followed by
 * the real call stack. A marker is pushed when a Descr is built and popped when it ends, so
 * markers must close in reverse order on their own thread. A separate process-wide flag tells
 * whether the logs are initialised.
 */
#include <Foundation/CallStack.h>

#include <boost/stacktrace.hpp>

#include <atomic>
#include <sstream>

namespace Zarvel::StackDebugInfo {

namespace {

// Zero-initialised and trivially destructible: no constructor runs on a thread's first use,
// so a signal handler can read it at any time.
struct ScopeStack {
    std::size_t depth;
    Scope scopes[kMaxScopes];
};

thread_local ScopeStack stack;

}  // namespace

Descr::Descr(const char* file, const char* function) {
    // Beyond kMaxScopes the marker is not stored but still counted, so the destructor's decrement
    // stays balanced.
    if (stack.depth < kMaxScopes) {
        stack.scopes[stack.depth] = Scope{file, function};
    }
    ++stack.depth;
}

Descr::~Descr() { --stack.depth; }

std::size_t CurrentScopes(const Scope** scopes) {
    *scopes = stack.scopes;
    // This is the true depth and can exceed kMaxScopes; a caller must stop at the array's end.
    return stack.depth;
}

std::string OpenScopes() {
    const Scope* scopes = nullptr;
    const std::size_t depth = CurrentScopes(&scopes);
    std::string text;
    for (std::size_t i = 0; i < depth && i < kMaxScopes; ++i) {
        text += scopes[i].file;
        text += ": ";
        text += scopes[i].function;
        text += '\n';
    }
    if (depth > kMaxScopes) {
        text += "(" + std::to_string(depth - kMaxScopes) + " deeper markers not kept)\n";
    }
    return text;
}

std::string Describe() {
    std::ostringstream text;
    text << OpenScopes() << boost::stacktrace::stacktrace();
    return text.str();
}

}  // namespace Zarvel::StackDebugInfo

namespace Zarvel::Core {

namespace {
std::atomic<bool> logsInitialized{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void StackTrace::SetLogsInitialized() { logsInitialized.store(true); }

bool StackTrace::IsLogsInitialized() { return logsInitialized.load(); }

}  // namespace Zarvel::Core
