#include <Foundation/Os.h>

#include <unistd.h>

#include <climits>

namespace Zarvel::Core::Os {

std::string GetProcessExecutable(std::uint64_t processId) {
    if (processId == 0) {
        return {};
    }
    const std::string link = "/proc/" + std::to_string(processId) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target)) {
        return {};
    }
    return std::string(target, static_cast<size_t>(length));
}

}  // namespace Zarvel::Core::Os
