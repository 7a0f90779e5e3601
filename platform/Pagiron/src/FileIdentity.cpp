#include <Pagiron/FileIdentity.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF {
namespace {

// A writer that rewrites a file in place and puts its old times back still changes where a
// PDF keeps its header and its cross-reference table.
constexpr long long kEdgeBytes = 64 * 1024;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

FileIdentity FromStat(const struct stat& st) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modifiedNs = Nanoseconds(st.st_mtim);
    identity.statusChangedNs = Nanoseconds(st.st_ctim);
    return identity;
}

// FNV-1a over the first and the last blocks (one read when they overlap), eight bytes a step:
// a byte at a time, the dependent multiplications of two 64 KiB blocks took about 0.3 ms of each
// open. Each step is a bijection of the hash, so blocks that differ in one word always differ.
std::uint64_t HashEdges(int fd, long long size) {
    std::uint64_t hash = 14695981039346656037ULL;
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    const std::unique_ptr<unsigned char[]> block(new unsigned char[static_cast<size_t>(kEdgeBytes)]);
    const auto add = [&](long long from) {
        const ssize_t got = pread(fd, block.get(), static_cast<size_t>(kEdgeBytes), from);
        const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
        size_t i = 0;
        for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, block.get() + i, sizeof word);
            hash = (hash ^ word) * kPrime;
        }
        for (; i < n; ++i)
            hash = (hash ^ block[i]) * kPrime;
    };
    add(0);
    if (size > kEdgeBytes)
        add(std::max(kEdgeBytes, size - kEdgeBytes));
    return hash;
}

}  // namespace

FileIdentity FileIdentity::OfDescriptor(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    FileIdentity identity = FromStat(st);
    identity.edges = HashEdges(fd, identity.size);
    identity.edgesRead = true;
    return identity;
}

FileIdentity FileIdentity::Of(const std::string& path, bool readEdges) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (!readEdges)
        return FromStat(st);
    // Opened without waiting (a pipe that took the name meanwhile is no file); a file this
    // user may not read keeps its times as the mark.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FromStat(st);
    FileIdentity identity = OfDescriptor(fd);
    close(fd);
    return identity.exists ? identity : FromStat(st);
}

bool FileIdentity::HoldsSameAs(const FileIdentity& now) const {
    if (!IsSameFile(now) || size != now.size || modifiedNs != now.modifiedNs)
        return false;
    return statusChangedNs == now.statusChangedNs || (edgesRead && now.edgesRead && edges == now.edges);
}

FileChange FileIdentity::ChangeAt(const std::string& path) const {
    if (!exists)
        return FileChange::None;
    const FileIdentity now = Of(path);
    if (!now.exists)
        return FileChange::Gone;
    if (!IsSameFile(now))
        return FileChange::Replaced;
    if (HoldsSameAs(now))
        return FileChange::None;
    // Only the status time moved: the bytes are read to tell.
    const bool statusOnly = size == now.size && modifiedNs == now.modifiedNs;
    return statusOnly && HoldsSameAs(Of(path, true)) ? FileChange::None : FileChange::Rewritten;
}

FileProblem ProblemOpening(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return errno == EACCES ? FileProblem::NoPermission : FileProblem::Missing;
    if (S_ISDIR(st.st_mode))
        return FileProblem::Folder;
    if (!S_ISREG(st.st_mode))
        return FileProblem::NotAFile;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? FileProblem::Missing : FileProblem::NoPermission;
    close(fd);
    return FileProblem::None;
}

}  // namespace Zarvel::PDF
