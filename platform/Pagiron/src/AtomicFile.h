#pragma once

#include <Foundation/ioPath.h>

#include <cstddef>
#include <functional>

namespace Zarvel::PDF::Core {

// Receives the bytes of a file being written; false stops the writing.
using ByteSink = std::function<bool(const void* data, size_t size)>;

enum class FileMode { KeepOrUmask, OwnerOnly };

// Writes a new, uniquely named file in the target's folder and renames it over the target, so
// the target is either replaced whole or left as it was. With KeepOrUmask a symbolic link keeps
// pointing to the replaced file and an existing file keeps its permission bits; an OwnerOnly
// file is always new, mode 0600, and replaces a link instead of following it.
bool WriteFileAtomically(const ioPath& target, FileMode mode, const std::function<bool(const ByteSink&)>& produce);

namespace Testing {
// Makes every file write fail after that many bytes; a negative value turns it off.
void FailWritesAfter(long long bytes);
}  // namespace Testing

}  // namespace Zarvel::PDF::Core
