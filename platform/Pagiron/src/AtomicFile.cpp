#include "AtomicFile.h"

#include <glog/logging.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

std::atomic<bool> refuseUnnamed{false};
std::mutex progressMutex;
std::function<void(long long)> progressHook;

// Hidden names of our temporary files: ".<name>.save-" and six letters or digits.
constexpr char kTempInfix[] = ".save-";
constexpr size_t kSuffixLength = 6;

bool IsOurTempName(const std::string& entry) {
    const size_t infix = sizeof(kTempInfix) - 1;
    if (entry.size() < 2 + infix + kSuffixLength || entry.front() != '.')
        return false;
    const size_t at = entry.size() - kSuffixLength - infix;
    if (entry.compare(at, infix, kTempInfix) != 0)
        return false;
    for (size_t i = entry.size() - kSuffixLength; i < entry.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return false;
    }
    return true;
}

std::string RandomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mutex mutex;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    std::uniform_int_distribution<size_t> pick(0, sizeof(letters) - 2);
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i)
        suffix += letters[pick(random)];
    return suffix;
}

// A writer holds an exclusive lock on its temporary file until it is renamed, and the lock
// goes with the writer's process: a file of ours that can be locked belongs to a dead writer.
void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsOurTempName(name))
            continue;
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            LOG(INFO) << "Removing a temporary file left by an interrupted save: " << name;
            unlinkat(dirFd, name.c_str(), 0);
        }
        close(fd);
    }
    closedir(dir);
}

// A file in `folder` that has no name yet; -1 where the file system cannot make one.
int OpenUnnamed(const std::string& folder) {
    if (refuseUnnamed)
        return -1;
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        flock(fd, LOCK_EX);
    return fd;
}

// Gives the complete unnamed file a hidden name beside the target, ready to be renamed.
bool LinkUnnamed(int fd, const std::string& prefix, std::string& temp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = prefix + RandomSuffix();
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    LOG(WARNING) << "Cannot name the new file " << temp << ": " << std::strerror(errno);
    temp.clear();
    return false;
}

// The fallback: a named file, locked before anyone may take it for a dead writer's.
int OpenNamed(const std::string& prefix, std::string& temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate = prefix + std::string(kSuffixLength, 'X');
        const int fd = mkostemp(candidate.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st {};
        // A cleanup may have removed the file between its creation and the lock.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
            temp = candidate;
            return fd;
        }
        close(fd);
    }
    return -1;
}

}  // namespace

namespace Testing {
void FailWritesAfter(long long bytes) { failAfter = bytes; }

void OnWriteProgress(std::function<void(long long written)> hook) {
    std::lock_guard<std::mutex> lock(progressMutex);
    progressHook = std::move(hook);
}

void RefuseUnnamedFiles(bool refuse) { refuseUnnamed = refuse; }
}  // namespace Testing

bool WriteFileAtomically(const ioPath& target, FileMode mode, const std::function<bool(const ByteSink&)>& produce,
                         std::string* problem) {
    std::string ignored;
    std::string& why = problem ? *problem : ignored;
    why.clear();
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
            why = "it is not a regular file";
            return false;
        }
        // The rename would replace a file whatever its own mode says; one its user may not
        // write is left as it is.
        if (faccessat(AT_FDCWD, finalPath.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM)) {
            LOG(WARNING) << "Cannot replace " << finalPath << ": the file is read-only";
            why = "the file is read-only";
            return false;
        }
        if (mode == FileMode::KeepOrUmask)
            bits = existing.st_mode & 07777;
    } else if (mode == FileMode::KeepOrUmask) {
        bits = 0666 & ~CurrentUmask();
    }

    RemoveStaleTempFiles(folder);
    const std::string prefix = folder + "/." + name + kTempInfix;
    std::string temp;
    int fd = OpenUnnamed(folder);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = OpenNamed(prefix, temp);
    if (fd < 0) {
        LOG(WARNING) << "Cannot create a temporary file beside " << finalPath << ": " << std::strerror(errno);
        why = std::string("no new file can be made in its folder: ") + std::strerror(errno);
        return false;
    }
    long long written = 0;
    int writeError = 0;
    const ByteSink sink = [fd, &written, &writeError](const void* data, size_t size) {
        const long long limit = failAfter.load();
        if (limit >= 0 && written + static_cast<long long>(size) > limit) {
            writeError = ENOSPC;
            return false;
        }
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeError = n < 0 ? errno : ENOSPC;
                return false;
            }
            bytes += n;
            size -= static_cast<size_t>(n);
            written += n;
        }
        std::lock_guard<std::mutex> lock(progressMutex);
        if (progressHook)
            progressHook(written);
        return true;
    };
    bool ok = fchmod(fd, bits) == 0 && produce(sink);
    if (!ok && writeError)
        why = std::strerror(writeError);
    if (ok && fsync(fd) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok && unnamed)
        ok = LinkUnnamed(fd, prefix, temp);
    if (ok && rename(temp.c_str(), finalPath.c_str()) != 0) {
        LOG(WARNING) << "Cannot replace " << finalPath << ": " << std::strerror(errno);
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok && !temp.empty())
        unlink(temp.c_str());
    // Closing last keeps the lock until the temporary name is gone.
    ok = (close(fd) == 0) && ok;
    if (!ok)
        LOG(WARNING) << "Writing " << finalPath << " failed";
    return ok;
}

}  // namespace Zarvel::PDF::Core
