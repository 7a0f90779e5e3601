#pragma once

#include <QString>

namespace Zarvel::PDF::UI {

// A file name for a message: names over 40 characters become their first 30, "..." and the
// text after the last dot.
QString ShortenFileName(const QString& fileName);

// Whether this process may open the file for reading: a file that does not open for want of a
// permission is named as such, not as broken.
bool CanBeRead(const QString& path);

}  // namespace Zarvel::PDF::UI
