#pragma once

#include <Foundation/IFileSystem.h>

namespace Zarvel::PDF {

// IFileSystem over ioPath, stateless. Copy and Rename refuse an existing destination, so Move
// onto one fails and keeps the source. Reached only through the interface.
class FSOnIOTypes : public IFileSystem {
public:
    FSOnIOTypes() = default;
    FSOnIOTypes(const FSOnIOTypes&) = default;
    FSOnIOTypes(FSOnIOTypes&&) = default;
    FSOnIOTypes& operator=(const FSOnIOTypes&) = default;
    FSOnIOTypes& operator=(FSOnIOTypes&&) = default;
    ~FSOnIOTypes() override = default;

private:
    ioPath GetTempDir() override;
    bool Remove(const ioPath& path) override;
    bool Exists(const ioPath& path) override;
    bool Copy(const ioPath& from, const ioPath& to) override;
    bool Rename(const ioPath& from, const ioPath& to) override;
    bool Move(const ioPath& from, const ioPath& to) override;
    bool Mkdir(const ioPath& path) override;
    ioPath GetCanonicalPath(const ioPath& path) const override;
};

}  // namespace Zarvel::PDF
