/*
 * Makes folders and files accessible to their owner alone. Success means that the path itself, not
 * something a link there points to, is of the right type and has its mode set.
 */
#include <Foundation/PrivateFiles.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>

namespace Zarvel::Core {

bool MakePrivateFolder(const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    // Only the folders made here, and the folder itself, get the mode; the ones above stay.
    QString path;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        if (mkdir(native.constData(), 0700) == 0) {
            // mkdir takes the umask's bits off the mode: a umask of 0277 would leave 0500.
            chmod(native.constData(), 0700);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    // EEXIST also comes back for a file or a link in the folder's place, so the last path is
    // looked at again.
    struct stat st {};
    const QByteArray native = QFile::encodeName(absolute);
    return lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ((st.st_mode & 0777) == 0700 || chmod(native.constData(), 0700) == 0);
}

bool MakePrivateFile(const QString& file) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(file);
    // The wider mask makes a file with a set-user, set-group or sticky bit, such as 04600, get its
    // mode set again.
    return lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & 07777) == 0600 || chmod(native.constData(), 0600) == 0);
}

}  // namespace Zarvel::Core
