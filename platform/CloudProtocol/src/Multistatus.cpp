#include "Multistatus.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <initializer_list>
#include <utility>

namespace Zarvel::Social {

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kOurs = QStringLiteral("urn:folvane:cloud");

bool Is(const QXmlStreamReader& xml, const QString& ns, const char* name) {
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

std::optional<qint64> Number(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

// The properties of one <prop>, into `member`.
void ReadProp(QXmlStreamReader& xml, DavMember& member) {
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, "resourcetype")) {
            while (xml.readNextStartElement()) {
                member.collection = member.collection || Is(xml, kDav, "collection");
                xml.skipCurrentElement();
            }
        } else if (Is(xml, kDav, "resource-id")) {
            while (xml.readNextStartElement()) {
                if (Is(xml, kDav, "href")) {
                    member.resourceId = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else {
            const bool dav = xml.namespaceUri() == kDav;
            const bool ours = xml.namespaceUri() == kOurs;
            const QString name = xml.name().toString();
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (dav && name == QLatin1String("getcontentlength")) {
                member.size = Number(text);
            } else if (dav && name == QLatin1String("getlastmodified")) {
                member.lastModified = text.trimmed();
            } else if (dav && name == QLatin1String("creationdate")) {
                member.creationDate = text.trimmed();
            } else if (dav && name == QLatin1String("getetag")) {
                member.etag = text.trimmed();
            } else if (dav && name == QLatin1String("quota-used-bytes")) {
                member.quotaUsed = Number(text);
            } else if (dav && name == QLatin1String("quota-available-bytes")) {
                member.quotaAvailable = Number(text);
            } else if (ours && name == QLatin1String("md5")) {
                member.md5 = text.trimmed().toLower();
            } else if (ours && name == QLatin1String("md5-validator")) {
                member.md5Validator = text;
            }
        }
    }
}

// "HTTP/1.1 200 OK" -> 200.
int StatusCode(const QString& line) {
    const QStringList parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

void ReadResponse(QXmlStreamReader& xml, const QUrl& requestUrl, QList<DavMember>& members) {
    DavMember member;
    bool hasHref = false;
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, "href") && !hasHref) {
            const QString href = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            member.url = requestUrl.resolved(QUrl(href, QUrl::StrictMode));
            hasHref = !href.isEmpty() && member.url.isValid();
        } else if (Is(xml, kDav, "propstat")) {
            // Each property counts only under a 2xx status of its own propstat.
            DavMember found;
            int status = 0;
            while (xml.readNextStartElement()) {
                if (Is(xml, kDav, "prop")) {
                    ReadProp(xml, found);
                } else if (Is(xml, kDav, "status")) {
                    status = StatusCode(xml.readElementText(QXmlStreamReader::SkipChildElements));
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (status >= 200 && status < 300) {
                member.collection = member.collection || found.collection;
                auto take = [](auto& to, const auto& from) {
                    if (!to.has_value() && from.has_value()) {
                        to = from;
                    }
                };
                take(member.size, found.size);
                take(member.quotaUsed, found.quotaUsed);
                take(member.quotaAvailable, found.quotaAvailable);
                const std::pair<QString*, const QString*> texts[] = {{&member.lastModified, &found.lastModified},
                                                                     {&member.creationDate, &found.creationDate},
                                                                     {&member.etag, &found.etag},
                                                                     {&member.resourceId, &found.resourceId},
                                                                     {&member.md5, &found.md5},
                                                                     {&member.md5Validator, &found.md5Validator}};
                for (const auto& [to, from] : texts) {
                    if (to->isEmpty()) {
                        *to = *from;
                    }
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (hasHref) {
        members.append(member);
    }
}

}  // namespace

QString DavMember::Validator() const {
    if (!etag.isEmpty()) {
        return etag;
    }
    if (lastModified.isEmpty()) {
        return {};
    }
    return lastModified + QLatin1Char('|') + QString::number(size.value_or(-1));
}

std::optional<QList<DavMember>> ParseMultistatus(const QByteArray& body, const QUrl& requestUrl) {
    QXmlStreamReader xml(body);
    QList<DavMember> members;
    if (!xml.readNextStartElement() || !Is(xml, kDav, "multistatus")) {
        return std::nullopt;
    }
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, "response")) {
            if (members.size() >= kMaxMultistatusMembers) {
                return std::nullopt;
            }
            ReadResponse(xml, requestUrl, members);
        } else {
            xml.skipCurrentElement();
        }
    }
    // Reading on finds malformed text after the document element too.
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        return std::nullopt;
    }
    return members;
}

namespace {

// <root xmlns:D="DAV:" xmlns:F="urn:folvane:cloud"><D:prop>…</D:prop></root>, the prop element
// inside `wrappers`.
QByteArray PropDocument(const char* root, std::initializer_list<const char*> wrappers,
                        const std::function<void(QXmlStreamWriter&)>& props) {
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.writeStartDocument();
    xml.writeNamespace(kDav, QStringLiteral("D"));
    xml.writeNamespace(kOurs, QStringLiteral("F"));
    xml.writeStartElement(kDav, QString::fromLatin1(root));
    for (const char* wrapper : wrappers) {
        xml.writeStartElement(kDav, QString::fromLatin1(wrapper));
    }
    xml.writeStartElement(kDav, QStringLiteral("prop"));
    props(xml);
    xml.writeEndDocument();  // closes every open element
    return body;
}

}  // namespace

QByteArray PropfindBody(DavProps props) {
    return PropDocument("propfind", {}, [props](QXmlStreamWriter& xml) {
        xml.writeEmptyElement(kDav, QStringLiteral("resourcetype"));
        if (props == DavProps::Listing) {
            // The quota too: it bounds the size of every listed document.
            for (const char* name : {"getcontentlength", "getlastmodified", "creationdate", "getetag", "resource-id",
                                     "quota-used-bytes", "quota-available-bytes"}) {
                xml.writeEmptyElement(kDav, QString::fromLatin1(name));
            }
            xml.writeEmptyElement(kOurs, QStringLiteral("md5"));
            xml.writeEmptyElement(kOurs, QStringLiteral("md5-validator"));
        } else if (props == DavProps::Quota) {
            xml.writeEmptyElement(kDav, QStringLiteral("quota-used-bytes"));
            xml.writeEmptyElement(kDav, QStringLiteral("quota-available-bytes"));
        }
    });
}

QByteArray Md5PropertyUpdate(const QString& md5, const QString& validator) {
    return PropDocument("propertyupdate", {"set"}, [&](QXmlStreamWriter& xml) {
        xml.writeTextElement(kOurs, QStringLiteral("md5"), md5);
        xml.writeTextElement(kOurs, QStringLiteral("md5-validator"), validator);
    });
}

}  // namespace Zarvel::Social
