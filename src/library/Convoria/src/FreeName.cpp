#include <Convoria/FreeName.h>

#include <Foundation/WorkFolder.h>
#include <Indexa/NextAvailableIndex.h>

#include <QFileInfo>

#include <glog/logging.h>

namespace Zarvel::PDF::Converter {
namespace {

ioPath ToPath(const QString& path) { return ioPath(path.toUtf8().toStdString()); }

// Attempts at a free numbered name when another process takes each one first.
constexpr int kMoveAttempts = 16;

// Leaving a working folder (0600) for the user's folder.
QString Placed(const QString& target) {
    Zarvel::Core::GiveUsualFileMode(target);
    return target;
}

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
        // Neither replaces an existing file. A copy that reached the target is the result even
        // when the source cannot be removed: copying again would leave a second one.
        if (fileSystem.Rename(ToPath(from), ToPath(target)))
            return Placed(target);
        if (fileSystem.Copy(ToPath(from), ToPath(target))) {
            if (!fileSystem.Remove(ToPath(from)))
                LOG(WARNING) << "Zarvel::PDF::Converter::MoveToFreeName: copied to " << target.toStdString()
                             << " but could not remove " << from.toStdString();
            return Placed(target);
        }
        if (!fileSystem.Exists(ToPath(target)))
            break;
    }
    return {};
}

}  // namespace Zarvel::PDF::Converter
