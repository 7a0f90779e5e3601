#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace Zarvel::Social {

// The outcome handed to every completion callback.
enum class RequestResult : int {
    Success = 0,
    Error = 1,
    Canceled = 2,
};

namespace OAuth2 {

// Client registration of an OAuth2 service; the WebDAV protocol sends none of it.
struct AuthInfo {
    QString clientId;
    QString clientSecret;
    QString authorizationUrl;
    QString tokenUrl;
    QString redirectUrl;
    QString scope;
};

}  // namespace OAuth2

// What an upload produced.
struct ZarvelCloudSharingResult {
    bool isPrivate = true;
    QString id;
    QString name;
    QUrl downloadUrl;
    QDateTime created;
    QDateTime modified;
    int lifetime = 0;  // seconds
};

namespace Ability {

// Every request returns an operation id (-1: not started) that its callbacks repeat.
class Cancel {
public:
    virtual ~Cancel() = default;
    // Nothing is called back for `id` once this returns.
    virtual void cancelOperation(qint64 id) = 0;
};

class Auth : public virtual Cancel {
public:
    using Completion = std::function<void(qint64, RequestResult)>;
    using NameCompletion = std::function<void(qint64, RequestResult, QString)>;
    using ProfileCompletion = std::function<void(qint64, RequestResult, QUrl)>;
    using PictureUrlCompletion = std::function<void(qint64, RequestResult, QString)>;
    using PictureCompletion = std::function<void(qint64, RequestResult, QPixmap)>;

    ~Auth() override = default;

    virtual qint64 auth(const QMap<QString, QString>& fields, Completion&& completion) = 0;
    virtual void logout() = 0;
    virtual bool loggedIn() const = 0;
    virtual qint64 userName(NameCompletion&& completion) = 0;
    virtual qint64 userProfile(ProfileCompletion&& completion) = 0;
    virtual qint64 userPic(PictureUrlCompletion&& completion) = 0;
    virtual qint64 userPic(PictureCompletion&& completion) = 0;
};

template <typename Result>
class Upload {
public:
    virtual ~Upload() = default;
};

template <typename Result>
class File : public virtual Cancel, public Upload<Result> {
public:
    // The fields of a file request; `listFields` stays empty here.
    struct FileFieldData {
        QMap<QString, QString> fields;
        QMap<QString, QStringList> listFields;
    };

    // One cloud file of a list.
    struct FileInfo {
        QString id;
        QString name;
        qint64 size = 0;  // bytes
        bool isShared = false;
        bool isFavorite = false;
        QString description;
        QString md5;       // lower-case hex
        QString created;   // ISO 8601, UTC
        QString modified;  // ISO 8601, UTC
    };

    using Completion = std::function<void(qint64, RequestResult)>;
    using Progress = std::function<void(qint64, int)>;  // 0-100
    using InfoCompletion = std::function<void(qint64, RequestResult, FileInfo)>;
    using ListCompletion = std::function<void(qint64, RequestResult, QList<FileInfo>)>;
    using UploadCompletion = std::function<void(qint64, RequestResult, const Result&)>;

    ~File() override = default;

    virtual qint64 retriveFileInfo(const FileFieldData& data, InfoCompletion&& completion) = 0;
    virtual qint64 retriveFileList(const FileFieldData& data, ListCompletion&& completion) = 0;
    virtual qint64 downloadFile(const FileFieldData& data, Completion&& completion, Progress&& progress) = 0;
    virtual qint64 deleteFile(const FileFieldData& data, Completion&& completion) = 0;
    virtual qint64 uploadFile(const QString& localPath, const QMap<QString, QString>& fields,
                              UploadCompletion&& completion, Progress&& progress) = 0;
};

class Quota {
public:
    struct QuotaValue {
        qint64 used = 0;   // bytes
        qint64 limit = 0;  // bytes
    };
    using Completion = std::function<void(qint64, RequestResult, const QMap<QString, QuotaValue>&)>;

    virtual ~Quota() = default;

    virtual qint64 userQuota(Completion&& completion) = 0;
};

class Preview {
public:
    using Completion = std::function<void(qint64, RequestResult, QPixmap)>;

    virtual ~Preview() = default;

    virtual qint64 retrievePreview(const QMap<QString, QString>& fields, Completion&& completion) = 0;
};

}  // namespace Ability

// A client with the given abilities.
template <typename... Abilities>
class Protocol : public Abilities... {
public:
    ~Protocol() override = default;
};

}  // namespace Zarvel::Social
