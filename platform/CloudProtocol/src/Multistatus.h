#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace Zarvel::Social {

// One response of a WebDAV multistatus, with the properties its propstats report as found.
struct DavMember {
    QUrl url;  // the href resolved against the request
    bool collection = false;
    std::optional<qint64> size;
    QString lastModified;  // RFC 1123 text
    QString creationDate;  // RFC 3339 text
    QString etag;
    QString resourceId;
    QString md5;
    QString md5Validator;
    std::optional<qint64> quotaUsed;
    std::optional<qint64> quotaAvailable;

    // What changes with every new version: the ETag, else the modification time with the size.
    QString Validator() const;
};

constexpr int kMaxMultistatusMembers = 10000;

// Reads a multistatus namespace-aware; nullopt when it is malformed or has too many members.
std::optional<QList<DavMember>> ParseMultistatus(const QByteArray& xml, const QUrl& requestUrl);

enum class DavProps { Listing, Quota, Type };
QByteArray PropfindBody(DavProps props);
QByteArray Md5PropertyUpdate(const QString& md5, const QString& validator);

}  // namespace Zarvel::Social
