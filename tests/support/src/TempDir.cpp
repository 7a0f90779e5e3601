/*
 * Wraps a temporary folder for tests and throws when the folder, a file or a subfolder can't be
 * made, so a broken setup stops at its cause. Relative names are resolved against that folder.
 */
#include <TestSupport/TempDir.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace Zarvel::Test {

TempDir::TempDir() {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot make a temporary folder");
    }
}

QString TempDir::path() const { return dir_.path(); }

QString TempDir::filePath(const QString& relative) const { return dir_.filePath(relative); }

std::string TempDir::filePathUtf8(const QString& relative) const {
    return filePath(relative).toStdString();
}

QString TempDir::writeFile(const QString& relative, const QByteArray& content) {
    const QString full = filePath(relative);
    // Makes missing parents, so "a/b.ini" works in a new folder; a failure here shows up in open
    // below.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        throw std::runtime_error("cannot write " + full.toStdString());
    }
    return full;
}

QString TempDir::makeDir(const QString& relative) {
    const QString full = filePath(relative);
    // mkpath also succeeds when the folder exists, so a repeated call does not throw.
    if (!QDir().mkpath(full)) {
        throw std::runtime_error("cannot make " + full.toStdString());
    }
    return full;
}

}  // namespace Zarvel::Test
