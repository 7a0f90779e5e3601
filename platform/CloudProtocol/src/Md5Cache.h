#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

namespace Zarvel::Social {

// MD5s of server files by URL and validator, kept in a private file of the user's cache folder so
// that a later run need not download a file again to hash it.
class Md5Cache {
public:
    explicit Md5Cache(QString file);
    ~Md5Cache();

    QString Find(const QUrl& url, const QString& validator) const;
    void Put(const QUrl& url, const QString& validator, const QString& md5);
    // Writes what was put since the last write.
    void Flush();

    // <cache folder>/cloud/md5.json
    static QString DefaultFile();

private:
    void Load();
    void Save();

    QString file_;
    QHash<QString, QString> md5s_;
    bool dirty_ = false;
};

}  // namespace Zarvel::Social
