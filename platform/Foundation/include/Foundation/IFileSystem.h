#pragma once

#include <Foundation/ioPath.h>

namespace Zarvel::PDF {

// The document layer's access to the file system, replaceable as a whole.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    virtual ioPath GetTempDir() = 0;
    // Removing what is not there counts as success.
    virtual bool Remove(const ioPath& path) = 0;
    virtual bool Exists(const ioPath& path) = 0;
    virtual bool Copy(const ioPath& from, const ioPath& to) = 0;
    virtual bool Rename(const ioPath& from, const ioPath& to) = 0;
    // A copy followed by removing the source; not atomic.
    virtual bool Move(const ioPath& from, const ioPath& to) = 0;
    virtual bool Mkdir(const ioPath& path) = 0;
    // Empty when nothing exists at the path.
    virtual ioPath GetCanonicalPath(const ioPath& path) const = 0;
};

}  // namespace Zarvel::PDF
