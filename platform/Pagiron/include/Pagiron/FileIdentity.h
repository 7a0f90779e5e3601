#pragma once

#include <cstdint>
#include <string>

namespace Zarvel::PDF {

// How the file at a document's path differs from the one the document was read from or saved to.
enum class FileChange {
    None,
    Rewritten,  // the same file with other contents (written in place)
    Replaced,   // another file goes by the name now (a rename over it, a new file after a removal)
    Gone,       // nothing goes by the name
};

// Which file a document holds (device and inode) and a mark of its contents then (size,
// modification and status-change time, a hash of its first and last blocks). Taken from the
// descriptor the engine read, so the file a name led to a moment later cannot stand in for it.
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedNs = 0;
    long long statusChangedNs = 0;
    std::uint64_t edges = 0;  // hash of the first and last blocks, where read
    bool edgesRead = false;

    // Of an open descriptor of a regular file, its blocks read with pread (the offset stays).
    static FileIdentity OfDescriptor(int fd);
    // Of the regular file a path leads to now, through links; none for a folder or a pipe.
    // Its blocks are read only with `readEdges` (the file is opened).
    static FileIdentity Of(const std::string& path, bool readEdges = false);

    bool IsSameFile(const FileIdentity& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    // What happened to this file, as the file at path is now.
    FileChange ChangeAt(const std::string& path) const;
    // Whether `now` (the same file) still holds what this identity saw. A change of the status
    // alone (mode, owner, links) moves the status time but leaves the bytes: the edges tell,
    // where both were read.
    bool HoldsSameAs(const FileIdentity& now) const;
};

// Why a file cannot be read, as the system says when it is opened.
enum class FileProblem { None, Missing, Folder, NotAFile, NoPermission };
FileProblem ProblemOpening(const std::string& path);

}  // namespace Zarvel::PDF
