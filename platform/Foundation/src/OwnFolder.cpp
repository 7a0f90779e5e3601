#include <Foundation/OwnFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::Core {
namespace {

// Deeper trees are left (with a log line) rather than run out of descriptors.
constexpr int kMaxDepth = 64;

// O_NONBLOCK: opening a pipe with O_DIRECTORY fails, but must never wait for a writer first.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

OwnFolder::Kind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return OwnFolder::Kind::File;
    if (S_ISDIR(mode))
        return OwnFolder::Kind::Folder;
    return S_ISLNK(mode) ? OwnFolder::Kind::Link : OwnFolder::Kind::Other;
}

std::string Shown(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The names in the open folder `fd`, which stays open.
std::vector<std::string> Names(int fd) {
    std::vector<std::string> names;
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveAt(int parent, const std::string& name, const std::string& shown, int depth);

// Empties the open folder `fd` (shown as `shown`); true when nothing is left in it.
bool EmptyFolder(int fd, const std::string& shown, int depth) {
    struct stat st {};
    // The folder is being removed: a mode that keeps its owner out of it is opened up, on the
    // folder itself (the descriptor), never through a name that could be a link.
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    bool empty = true;
    for (const std::string& name : Names(fd))
        empty = RemoveAt(fd, name, Shown(shown, name), depth + 1) && empty;
    return empty;
}

bool RemoveAt(int parent, const std::string& name, const std::string& shown, int depth) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    const OwnFolder::Kind kind = KindOf(st.st_mode);
    // A pipe or socket (a helper program's, left when it was killed) goes by its name too:
    // removing a name opens nothing and follows nothing.
    if (kind != OwnFolder::Kind::Folder) {
        if (kind == OwnFolder::Kind::Other)
            LOG(INFO) << "Clean-up: " << shown << " is not a regular file or folder; its name is removed";
        if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT)
            return true;
        LOG(WARNING) << "Clean-up: cannot remove " << shown << ": " << std::strerror(errno);
        return false;
    }
    if (depth >= kMaxDepth) {
        LOG(WARNING) << "Clean-up: " << shown << " lies too deep; it is left";
        return false;
    }
    int fd = ::openat(parent, name.c_str(), kFolderFlags);
    if (fd < 0 && errno == EACCES) {
        // A folder its owner cannot read: opened up by name, which fchmodat refuses to follow.
        if (::fchmodat(parent, name.c_str(), S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
            fd = ::openat(parent, name.c_str(), kFolderFlags);
    }
    if (fd < 0) {
        LOG(WARNING) << "Clean-up: cannot open " << shown << ": " << std::strerror(errno);
        return false;
    }
    const bool empty = EmptyFolder(fd, shown, depth);
    ::close(fd);
    if (!empty)
        return false;
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    LOG(WARNING) << "Clean-up: cannot remove " << shown << ": " << std::strerror(errno);
    return false;
}

QByteArray Native(const QString& name) { return QFile::encodeName(name); }

// A plain entry name: never a path that reaches past the folder.
bool IsEntryName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

}  // namespace

OwnFolder::OwnFolder(const QString& path) : path_(path) {
    if (path.isEmpty())
        return;
    fd_ = ::open(Native(path).constData(), kFolderFlags);
    struct stat st {};
    if (fd_ < 0 && errno != ENOENT) {
        const bool link = ::lstat(Native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
        LOG(WARNING) << "Clean-up: " << path.toStdString() << (link ? " is a symbolic link" : " is not a folder")
                     << "; it is left alone";
    }
}

OwnFolder::~OwnFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<OwnFolder::Entry> OwnFolder::Entries() const {
    std::vector<Entry> entries;
    if (fd_ < 0)
        return entries;
    for (const std::string& name : Names(fd_)) {
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entries.push_back({QFile::decodeName(name.c_str()), Core::KindOf(st.st_mode),
                               std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        }
    }
    return entries;
}

std::optional<OwnFolder::Kind> OwnFolder::KindOf(const QString& name) const {
    struct stat st {};
    const QByteArray native = Native(name);
    if (fd_ < 0 || !IsEntryName(native) || ::fstatat(fd_, native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Core::KindOf(st.st_mode);
}

int OwnFolder::OpenFile(const QString& name) const {
    const QByteArray native = Native(name);
    if (fd_ < 0 || !IsEntryName(native))
        return -1;
    const int fd = ::openat(fd_, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool OwnFolder::Remove(const QString& name) const {
    const QByteArray native = Native(name);
    if (fd_ < 0 || !IsEntryName(native))
        return false;
    return RemoveAt(fd_, native.toStdString(), Shown(path_.toStdString(), native.toStdString()), 0);
}

bool OwnFolder::Rename(const QString& from, const QString& to) const {
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    return fd_ >= 0 && IsEntryName(source) && IsEntryName(target) &&
           ::renameat(fd_, source.constData(), fd_, target.constData()) == 0;
}

bool RemoveTree(const QString& folder) {
    const QFileInfo info(QDir::cleanPath(folder));
    const QByteArray name = Native(info.fileName());
    if (folder.isEmpty() || !IsEntryName(name))
        return false;
    // The folders above are where the user keeps the program's data, links or not.
    const int parent = ::open(Native(info.absolutePath()).constData(), kFolderFlags & ~O_NOFOLLOW);
    if (parent < 0)
        return errno == ENOENT;
    struct stat st {};
    bool removed = false;
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        removed = errno == ENOENT;
    } else if (!S_ISDIR(st.st_mode)) {
        LOG(WARNING) << "Clean-up: " << folder.toStdString()
                     << (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a folder") << "; it is left alone";
    } else {
        removed = RemoveAt(parent, name.toStdString(), info.absoluteFilePath().toStdString(), 0);
    }
    ::close(parent);
    return removed;
}

}  // namespace Zarvel::Core
