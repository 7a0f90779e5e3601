#pragma once

#include <Foundation/ioPath.h>

#include <cstddef>
#include <functional>
#include <string>

namespace Zarvel::PDF::Core {

// Receives the bytes of a file being written; false stops the writing.
using ByteSink = std::function<bool(const void* data, size_t size)>;

enum class FileMode { KeepOrUmask, OwnerOnly };

// Writes a new file in the target's folder and renames it over the target, so the target is
// either replaced whole or left as it was. The new file has no name until it is complete; where
// the file system cannot make such a file, it is written under a hidden name, and a later write
// into that folder removes those of dead writers. With KeepOrUmask a symbolic link keeps
// pointing to the replaced file and an existing file keeps its permission bits; an OwnerOnly
// file is always new, mode 0600, and replaces a link instead of following it. A file that the
// process may not write (its mode, an immutable file) is never replaced. A failure of the file
// system (a full disk, a read-only file) is told in `problem`, in words; empty otherwise.
bool WriteFileAtomically(const ioPath& target, FileMode mode, const std::function<bool(const ByteSink&)>& produce,
                         std::string* problem = nullptr);

namespace Testing {
// Makes every file write fail after that many bytes; a negative value turns it off.
void FailWritesAfter(long long bytes);
// Called with the bytes written so far after each piece of a file write; null turns it off.
void OnWriteProgress(std::function<void(long long written)> hook);
// Writes as on a file system without unnamed temporary files.
void RefuseUnnamedFiles(bool refuse);
}  // namespace Testing

}  // namespace Zarvel::PDF::Core
