#include "Md5Cache.h"

#include <Foundation/AppLocations.h>
#include <Foundation/PrivateFiles.h>

#include <glog/logging.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace Zarvel::Social {

namespace {

// Enough for every document of a user; a full cache starts afresh.
constexpr int kMaxEntries = 20000;
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

QString Key(const QUrl& url, const QString& validator) {
    return url.toString(QUrl::FullyEncoded) + QLatin1Char('\n') + validator;
}

}  // namespace

Md5Cache::Md5Cache(QString file) : file_(std::move(file)) { Load(); }

Md5Cache::~Md5Cache() { Flush(); }

void Md5Cache::Flush() {
    if (dirty_) {
        Save();
    }
}

QString Md5Cache::DefaultFile() {
    return QString::fromStdString(Core::AppLocations::GetLocations().GetCacheFolder().utf8string()) +
           QStringLiteral("/cloud/md5.json");
}

QString Md5Cache::Find(const QUrl& url, const QString& validator) const {
    return validator.isEmpty() ? QString() : md5s_.value(Key(url, validator));
}

void Md5Cache::Put(const QUrl& url, const QString& validator, const QString& md5) {
    if (validator.isEmpty() || md5.isEmpty()) {
        return;
    }
    const QString key = Key(url, validator);
    if (md5s_.value(key) == md5) {
        return;
    }
    if (md5s_.size() >= kMaxEntries) {
        md5s_.clear();
    }
    md5s_.insert(key, md5);
    dirty_ = true;
}

void Md5Cache::Load() {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString md5 = it.value().toString();
        if (md5.size() == 32) {
            md5s_.insert(it.key(), md5);
        }
    }
}

void Md5Cache::Save() {
    dirty_ = false;
    if (!Core::MakePrivateFolder(QFileInfo(file_).absolutePath())) {
        LOG(WARNING) << "Md5Cache::Save: the cache folder cannot be made";
        return;
    }
    QJsonObject object;
    for (auto it = md5s_.begin(); it != md5s_.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    QSaveFile file(file_);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit() || !Core::MakePrivateFile(file_)) {
        LOG(WARNING) << "Md5Cache::Save: " << file_.toStdString() << " cannot be written";
    }
}

}  // namespace Zarvel::Social
