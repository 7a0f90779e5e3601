/*
 * Forwards each IFileSystem call to ioPath, with rules of its own only in Remove, Move and
 * GetCanonicalPath.
 */
#include <Diskwell/FSOnIOTypes.h>

namespace Zarvel::PDF {

ioPath FSOnIOTypes::GetTempDir() { return ioPath::temp_directory_path(); }

// A missing path counts as removed, so removing twice succeeds.
bool FSOnIOTypes::Remove(const ioPath& path) { return !path.exists() || path.remove(); }

bool FSOnIOTypes::Exists(const ioPath& path) { return path.exists(); }

bool FSOnIOTypes::Copy(const ioPath& from, const ioPath& to) { return from.copy_file(to); }

bool FSOnIOTypes::Rename(const ioPath& from, const ioPath& to) { return from.rename(to); }

bool FSOnIOTypes::Move(const ioPath& from, const ioPath& to) {
    // The source goes only after a successful copy; if removing it fails, the result is false and
    // both files remain.
    return from.copy_file(to) && from.remove();
}

bool FSOnIOTypes::Mkdir(const ioPath& path) { return ioPath::create_directories(path); }

ioPath FSOnIOTypes::GetCanonicalPath(const ioPath& path) const {
    return path.exists() ? path.canonical_path() : ioPath();
}

}  // namespace Zarvel::PDF
