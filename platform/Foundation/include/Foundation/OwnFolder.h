#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Zarvel::Core {

// One of the program's own folders (working folders, previews, logs, crash reports), for
// clean-up and reads that never follow a symbolic link: anyone who can put a link (or a named
// pipe) there must not make the program delete, change, read or wait for anything elsewhere.
// The folder is opened once, refused when it is itself a link, and every entry is then looked
// at, opened, removed and renamed relative to it, as what it is.
class OwnFolder {
public:
    enum class Kind { File, Folder, Link, Other };  // Other: a pipe, socket or device
    struct Entry {
        QString name;
        Kind kind;
        std::int64_t modifiedNs;  // since the epoch
    };

    // Not open (with a log line when it is there) when `path` is a link or not a folder.
    explicit OwnFolder(const QString& path);
    ~OwnFolder();
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }

    // Every entry but "." and "..", in name order; empty when not open.
    std::vector<Entry> Entries() const;
    // What the entry is; nothing when it is not there (or the folder is not open).
    std::optional<Kind> KindOf(const QString& name) const;

    // Opens a regular file for reading (O_NOFOLLOW | O_NONBLOCK: a link is refused and a pipe
    // never blocks); -1 for anything else. The caller closes the descriptor.
    int OpenFile(const QString& name) const;

    // Removes a file, or a link itself, or a folder with everything in it: a link inside is
    // removed, never followed; a folder inside that keeps its owner out (0500) is opened up to
    // 0700 first, it being part of what goes; a pipe, socket or device loses its name, unopened,
    // with a log line. True when the entry is gone (or never was).
    bool Remove(const QString& name) const;

    bool Rename(const QString& from, const QString& to) const;

private:
    QString path_;
    int fd_ = -1;
};

// Removes `folder` with everything in it as OwnFolder::Remove does; refuses (false, with a log
// line, nothing removed) a `folder` that is a link. True when it is gone or never was.
bool RemoveTree(const QString& folder);

}  // namespace Zarvel::Core
