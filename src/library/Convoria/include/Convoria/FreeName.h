#pragma once

#include <Foundation/IFileSystem.h>

#include <QString>

namespace Zarvel::PDF::Converter {

// Moves a file to target, or, when that name is taken, to the next free numbered name
// base(N).suffix in the target's folder (numbers never fill gaps; letter case does not count).
// Nothing is ever replaced: a name taken between the test and the move costs one more try, a
// bounded number of times. Where renaming is not possible the file is copied and the source
// removed; a copy that arrived ends the moving, whether or not the source could be removed. The
// placed file gets the usual mode of the user's new files. The final path, empty on failure (the
// file then stays where it was).
QString MoveToFreeName(IFileSystem& fileSystem, const QString& from, QString target);

}  // namespace Zarvel::PDF::Converter
