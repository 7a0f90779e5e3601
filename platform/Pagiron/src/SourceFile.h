#pragma once

#include <Pagiron/FileIdentity.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Zarvel::PDF::Core {

// The bytes a document is read from, held open for the document's life: the engine, and the
// page workers, read them through the descriptor (ReadPath), never through the file's name, so
// a file renamed over the name or removed changes nothing here. A file up to the copy limit is
// copied, as it was identified, into an unnamed file of this run's working folder, so that a
// rewrite in place cannot reach the document either; a longer one, or one there is no room
// for, is read where it is.
class SourceFile {
public:
    // Null, with the reason, when the path leads to no readable regular file.
    static std::unique_ptr<SourceFile> Open(const std::string& path, FileProblem* problem);
    // Reads from a private copy from now on, where the file is at most `limit` bytes and the
    // working folder has room for it.
    void KeepPrivateCopy(std::uint64_t limit);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // The user's file as it was read.
    const FileIdentity& Identity() const { return identity; }
    // A name of the bytes, for MuPDF's own opening: this process's link to the descriptor.
    const std::string& ReadPath() const { return readPath; }
    // The bytes are a private copy: nothing another program does to the file reaches them.
    bool IsPrivateCopy() const { return copy; }
    // The bytes are still those identified: always for a copy, else while the file was not
    // rewritten in place.
    bool Unchanged() const;

private:
    SourceFile() = default;

    int fd = -1;  // the copy, or the user's file
    bool copy = false;
    FileIdentity identity;
    std::string readPath;
};

}  // namespace Zarvel::PDF::Core
