/*
 * Answers questions about local files for QML, opens them in the file manager, deletes them and
 * converts byte counts. The name functions only split the path's text, while size, folder and
 * removal look at the disk.
 */
#include <Foliandra/Utils/FileUtils.h>

#include <Foliandra/Utils/Conversions.h>
#include <Foliandra/Utils/ProductFolders.h>

#include <QtUtils/FileExplorer.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <glog/logging.h>

#include <vector>

namespace Zarvel::PDF::Util {

FileUtils::FileUtils(QObject* parent) : QObject(parent) {}

FileUtils::~FileUtils() = default;

qint64 FileUtils::getFileSizeInKb(const QUrl& url) const {
    // Whole thousands: 999 bytes give 0 and 1999 give 1, unlike the 1024-based converters below.
    return QFileInfo(url.toLocalFile()).size() / 1000;
}

QString FileUtils::fileExtension(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).suffix();
}

QString FileUtils::filenameWithoutExtension(const QUrl& url) {
    // For "report.v2.pdf" this gives "report", completeBaseName() gives "report.v2" and suffix()
    // gives "pdf".
    return QFileInfo(url.toLocalFile()).baseName();
}

QString FileUtils::filenameWithoutLastExtension(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).completeBaseName();
}

QString FileUtils::getFileName(const QUrl& url) {
    return QFileInfo(url.toLocalFile()).fileName();
}

QString FileUtils::getFileName(const QString& path) {
    // fromLocalFile() takes "#" and "%" as plain characters, so the path survives the way through
    // a URL.
    return getFileName(QUrl::fromLocalFile(path));
}

void FileUtils::openFileInFileManager(const QUrl& url) const {
    Zarvel::Util::ExploreSingleFile(url.toLocalFile());
}

void FileUtils::openFilesInFileManager(const QList<QUrl>& urls) const {
    if (urls.isEmpty()) {
        return;
    }
    std::vector<ioPath> paths;
    for (const QUrl& url : urls) {
        paths.push_back(ToIoPath(url.toLocalFile()));
    }
    // The folder comes from the first path alone, and front() needs the early return for an empty
    // list.
    Zarvel::Util::ExploreFile(paths.front().parent_path(), paths);
}

void FileUtils::removeFile(const QUrl& url) const {
    const QString path = url.toLocalFile();
    // Tested apart from the removal, so the log tells a missing file from one that cannot be
    // deleted.
    if (!QFile::exists(path)) {
        LOG(ERROR) << "Zarvel::PDF::Util::FileUtils::removeFile: File does not exist "
                   << path.toStdString();
        return;
    }
    if (!QFile::remove(path)) {
        LOG(ERROR) << "Zarvel::PDF::Util::FileUtils::removeFile: Unable to delete file "
                   << path.toStdString();
    }
}

QUrl FileUtils::getDirectoryByFilePath(const QUrl& url) {
    // canonicalPath() answers "." for a missing file; the file's own canonical form is empty.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // Links are resolved: "/tmp/a.pdf" linking to "/data/b.pdf" gives "/data".
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(QFileInfo(file).path());
}

QUrl FileUtils::getDefaultDocumentsFolder() const {
    // The closing slash marks a folder; without it, resolving a relative name against the URL
    // would replace the product folder.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                               "/" + kProductFolderName + "/");
}

SizeConverterUtils::SizeConverterUtils(QObject* parent) : QObject(parent) {}

SizeConverterUtils::~SizeConverterUtils() = default;

double SizeConverterUtils::bytesToKb(double bytes) const {
    return bytes / 1024.0;
}

double SizeConverterUtils::bytesToMb(double bytes) const {
    // 1024 squared, and cubed in bytesToGb: 1572864 bytes give 1.5.
    return bytes / 1048576.0;
}

double SizeConverterUtils::bytesToGb(double bytes) const {
    return bytes / 1073741824.0;
}

}  // namespace Zarvel::PDF::Util
