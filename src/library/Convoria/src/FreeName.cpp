#include <Convoria/FreeName.h>

#include <Indexa/NextAvailableIndex.h>

#include <QFileInfo>

namespace Zarvel::PDF::Converter {
namespace {

ioPath ToPath(const QString& path) { return ioPath(path.toUtf8().toStdString()); }

// Attempts at a free numbered name when another process takes each one first.
constexpr int kMoveAttempts = 16;

}  // namespace

QString MoveToFreeName(IFileSystem& fileSystem, const QString& from, QString target) {
    const QString directory = QFileInfo(target).path();
    const QString name = QFileInfo(target).fileName();
    const int dot = name.lastIndexOf('.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        if (fileSystem.Exists(ToPath(target))) {
            const std::regex pattern =
                Util::MakeNumberedNamePattern(base.toUtf8().toStdString(), suffix.toUtf8().toStdString(), true);
            const QString next = QString::fromStdString(Util::GetNextAvailableIndex(ToPath(directory), pattern));
            target = directory + "/" + base + "(" + next + ")." + suffix;
        }
        // Neither replaces an existing file.
        if (fileSystem.Rename(ToPath(from), ToPath(target)) || fileSystem.Move(ToPath(from), ToPath(target)))
            return target;
        if (!fileSystem.Exists(ToPath(target)))
            break;
    }
    return {};
}

}  // namespace Zarvel::PDF::Converter
