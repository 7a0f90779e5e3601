#include "AtomicFile.h"

#include <glog/logging.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF::Core {
namespace {

std::atomic<long long> failAfter{-1};

// The file a path finally names: symbolic links followed, also when the last one dangles.
std::string ResolveTarget(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = readlink(path.c_str(), buffer.data(), PATH_MAX);
        if (n <= 0)
            return path;
        std::string link(buffer.data(), static_cast<size_t>(n));
        if (link.front() != '/') {
            const size_t slash = path.rfind('/');
            link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
        path = link;
    }
    return path;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

namespace Testing {
void FailWritesAfter(long long bytes) { failAfter = bytes; }
}  // namespace Testing

bool WriteFileAtomically(const ioPath& target, FileMode mode, const std::function<bool(const ByteSink&)>& produce) {
    if (target.empty())
        return false;
    // A private file replaces a link itself instead of writing where it points.
    const std::string finalPath = mode == FileMode::OwnerOnly ? target.utf8string() : ResolveTarget(target.utf8string());
    const size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    if (name.empty())
        return false;

    mode_t bits = 0600;
    struct stat existing {};
    if (stat(finalPath.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            LOG(WARNING) << "Cannot write over a target that is not a regular file";
            return false;
        }
        if (mode == FileMode::KeepOrUmask)
            bits = existing.st_mode & 07777;
    } else if (mode == FileMode::KeepOrUmask) {
        bits = 0666 & ~CurrentUmask();
    }

    std::string temp = folder + "/." + name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        LOG(WARNING) << "Cannot create a temporary file beside " << finalPath << ": " << std::strerror(errno);
        return false;
    }
    long long written = 0;
    const ByteSink sink = [fd, &written](const void* data, size_t size) {
        const long long limit = failAfter.load();
        if (limit >= 0 && written + static_cast<long long>(size) > limit)
            return false;
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            size -= static_cast<size_t>(n);
            written += n;
        }
        return true;
    };
    bool ok = fchmod(fd, bits) == 0 && produce(sink) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(temp.c_str(), finalPath.c_str()) != 0) {
        LOG(WARNING) << "Cannot replace " << finalPath << ": " << std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        LOG(WARNING) << "Writing " << finalPath << " failed";
    }
    return ok;
}

}  // namespace Zarvel::PDF::Core
