#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace Zarvel::Test {

// A private temporary folder (mode 0700), removed when the object goes.
class TempDir {
public:
    TempDir();

    QString path() const;
    // Absolute path of a name inside the folder.
    QString filePath(const QString& relative) const;
    std::string filePathUtf8(const QString& relative) const;
    // Writes a file (making its folders); returns its absolute path.
    QString writeFile(const QString& relative, const QByteArray& content);
    // Makes a folder with its parents; returns its absolute path.
    QString makeDir(const QString& relative);

private:
    QTemporaryDir dir_;
};

}  // namespace Zarvel::Test
