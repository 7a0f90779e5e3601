#include <Foundation/CallStack.h>

#include <boost/stacktrace.hpp>

#include <sstream>
#include <utility>
#include <vector>

namespace Zarvel::StackDebugInfo {

namespace {

thread_local std::vector<std::pair<const char*, const char*>> scopes;

}  // namespace

Descr::Descr(const char* file, const char* function) { scopes.emplace_back(file, function); }

Descr::~Descr() { scopes.pop_back(); }

std::string OpenScopes() {
    std::string text;
    for (const auto& [file, function] : scopes) {
        text += file;
        text += ": ";
        text += function;
        text += '\n';
    }
    return text;
}

std::string Describe() {
    std::ostringstream text;
    text << OpenScopes() << boost::stacktrace::stacktrace();
    return text.str();
}

}  // namespace Zarvel::StackDebugInfo
