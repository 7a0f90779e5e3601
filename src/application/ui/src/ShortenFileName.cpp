/*
 * Prepares file names for messages and tests readability by opening the file, which closes again
 * on return.
 */
#include "ShortenFileName.h"

#include <QFile>

namespace Zarvel::PDF::UI {

QString ShortenFileName(const QString& fileName) {
    constexpr int MaxLength = 40;
    constexpr int KeptLength = 30;
    if (fileName.size() <= MaxLength)
        return fileName;
    const int dot = fileName.lastIndexOf('.');
    const QString suffix = dot < 0 ? fileName : fileName.mid(dot + 1);
    // A 50-character name ending in ".pdf" becomes 30 + 3 + 3 = 36 characters.
    return fileName.left(KeptLength) + "..." + suffix;
}

bool CanBeRead(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

}  // namespace Zarvel::PDF::UI
