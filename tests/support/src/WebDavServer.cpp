/*
 * Serves a small WebDAV share from a temporary folder, so that a client can be tested against real
 * requests. Each request goes to Handle, which looks for an injected fault, checks the bearer
 * token, maps the URL to a path under files and answers by method. Some faults replace the answer
 * before the token check, others alter the finished one. Contents live on disk, while creation
 * dates, resource ids and dead properties are kept in maps keyed by the cleaned local path.
 * Helpers such as PutFile work on the disk directly and pass by the HTTP server.
 */
#include <TestSupport/WebDavServer.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>

namespace Zarvel::Test {

namespace {

using Script = LoopbackHttpsServer::Script;
using Behaviour = LoopbackHttpsServer::Behaviour;

const QString kDav = QStringLiteral("DAV:");
const QByteArray kRootPath = "/dav/";

Script Answer(int status, QByteArray body = {}, QList<QPair<QByteArray, QByteArray>> headers = {}) {
    Script script;
    script.status = status;
    script.body = std::move(body);
    script.headers = std::move(headers);
    return script;
}

Script Multistatus(const QByteArray& responses) {
    // Prefixes unlike the client's, so only a namespace-aware reader understands them.
    return Answer(207,
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<lp1:multistatus xmlns:lp1=\"DAV:\" xmlns:z=\"urn:folvane:cloud\">" +
                      responses + "</lp1:multistatus>",
                  {{"Content-Type", "application/xml; charset=utf-8"}});
}

QByteArray Escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// The time is turned to UTC first because the GMT suffix is only literal text; the C locale keeps
// the day and month names English on any machine.
QString HttpDate(const QDateTime& time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

}  // namespace

WebDavServer::WebDavServer(const ServerIdentity& identity) : http_(identity) {
    // The handler holds this, so the object must stay at its address for as long as http_ may call
    // it.
    http_.SetHandler([this](const Recorded& request) { return std::optional<Script>(Handle(request)); });
    // Made up front, so that a PROPFIND on the root finds an empty folder and not a 404.
    QDir(root_.path()).mkpath(QStringLiteral("files"));
}

bool WebDavServer::Start() { return http_.Start(); }

QString WebDavServer::BaseUrl() const { return http_.BaseUrl() + QString::fromLatin1(kRootPath); }

// Both values are needed: with either one empty, PropsOf reports the two quota properties as
// missing.
void WebDavServer::SetQuota(std::optional<qint64> used, std::optional<qint64> available) {
    quotaUsed_ = used;
    quotaAvailable_ = available;
}

void WebDavServer::PutFile(const QString& path, const QByteArray& bytes) {
    root_.writeFile(QStringLiteral("files/") + path, bytes);
}

void WebDavServer::MakeFolder(const QString& path) { root_.makeDir(QStringLiteral("files/") + path); }

// Unlike a DELETE request, this leaves the date and dead properties kept for the path; Put
// replaces the one and drops the other when it next creates a file there.
void WebDavServer::Remove(const QString& path) {
    const QString local = root_.filePath(QStringLiteral("files/") + path);
    if (QFileInfo(local).isDir()) {
        QDir(local).removeRecursively();
    } else {
        QFile::remove(local);
    }
}

// Empty for a file that cannot be opened as well as for an empty one; Exists tells a missing file
// apart.
QByteArray WebDavServer::FileBytes(const QString& path) const {
    QFile file(root_.filePath(QStringLiteral("files/") + path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WebDavServer::Exists(const QString& path) const {
    return QFileInfo::exists(root_.filePath(QStringLiteral("files/") + path));
}

QString WebDavServer::EtagOf(const QString& path) const {
    // Changes with the content, as a strong validator must.
    const QByteArray bytes = FileBytes(path);
    // The first 16 hex digits of the hash, inside the quotes that belong to an ETag. A missing
    // file gets the tag of an empty one, so existence has to be checked separately.
    return QStringLiteral("\"%1\"").arg(
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16)));
}

QMap<QString, QString> WebDavServer::DeadProperties(const QString& path) const {
    return dead_.value(Key(root_.filePath(QStringLiteral("files/") + path)));
}

// An empty method stands for any method on the path. Handle never erases a fault, so it meets each
// later matching request too; a second one for the same pair replaces it.
void WebDavServer::Inject(const QByteArray& method, const QByteArray& path, Fault fault) {
    faults_[{method, path}] = std::move(fault);
}

// An empty path counts the method's requests on all paths.
int WebDavServer::Count(const QByteArray& method, const QByteArray& path) const {
    int count = 0;
    for (const Recorded& request : Requests()) {
        count += request.method == method && (path.isEmpty() || request.path() == path) ? 1 : 0;
    }
    return count;
}

// Gives a null string, which Handle answers with 403, when the path does not begin with /dav or
// has a dot segment. For /dav/pdf/a%20b.pdf the cut leaves /pdf/a%20b.pdf with its slash, and the
// result is files/pdf/a b.pdf under the root; /dav/ alone gives files.
QString WebDavServer::LocalPath(const QByteArray& requestPath) const {
    if (!requestPath.startsWith(kRootPath.chopped(1))) {
        return {};
    }
    const QString relative = QUrl::fromPercentEncoding(requestPath.mid(kRootPath.size() - 1));
    // Checked after decoding, so that a segment sent as %2e%2e is caught as well.
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") || part == QLatin1String(".")) {
            return {};
        }
    }
    QString local = root_.filePath(QStringLiteral("files") + relative);
    // With the slash kept, the parent of files/new/ would come out as files/new itself, and MKCOL
    // on a new folder would answer 409.
    while (local.endsWith(QLatin1Char('/'))) {
        local.chop(1);
    }
    return local;
}

// The one form in which the maps are addressed, whether a path was joined from strings or came
// from a directory listing.
QString WebDavServer::Key(const QString& local) const { return QDir::cleanPath(local); }

Script WebDavServer::Handle(const Recorded& request) {
    // A fault for the exact method wins over one for any method on the same path.
    auto fault = faults_.find({request.method, request.path()});
    if (fault == faults_.end()) {
        fault = faults_.find({QByteArray(), request.path()});
    }
    std::optional<Fault> injected;
    if (fault != faults_.end()) {
        injected = fault->second;
        switch (injected->kind) {
        case FaultKind::Status:
            return Answer(injected->status);
        case FaultKind::MalformedXml:
            // The response and propstat elements stay open, so the closing tag that Multistatus
            // adds does not match and the XML is not well formed.
            return Multistatus("<lp1:response><lp1:href>/dav/pdf/</lp1:href><lp1:propstat>");
        case FaultKind::OversizedXml: {
            QByteArray responses;
            const QByteArray one = "<lp1:response><lp1:href>" + request.path() +
                                   "x.pdf</lp1:href><lp1:propstat><lp1:prop><lp1:getcontentlength>1"
                                   "</lp1:getcontentlength></lp1:prop><lp1:status>HTTP/1.1 200 OK"
                                   "</lp1:status></lp1:propstat></lp1:response>\n";
            // Filled with well-formed entries up to at least 9 MiB, 9,437,184 bytes, so that only
            // the size is out of the ordinary.
            while (responses.size() < 9 * 1024 * 1024) {
                responses += one;
            }
            return Multistatus(responses);
        }
        case FaultKind::Redirect:
            // A 307 asks the client to repeat the same method and body elsewhere. The request's
            // path is appended here, so location holds only what comes before it.
            return Answer(307, {}, {{"Location", injected->location.toUtf8() + request.path()}});
        default:
            break;
        }
    }

    Script script;
    // Decided before the path is looked at, so a request without the right token gets 401 for
    // existing and missing files alike and changes nothing.
    if (request.header("Authorization") != "Bearer " + token_.toUtf8()) {
        script = Answer(401, {}, {{"WWW-Authenticate", "Bearer"}});
    } else {
        const QString local = LocalPath(request.path());
        const QFileInfo info(local);
        const QByteArray& method = request.method;
        if (local.isNull()) {
            script = Answer(403);
        } else if (method == "PROPFIND") {
            script = Propfind(request, local, request.path());
        } else if (method == "PROPPATCH") {
            script = info.exists() ? Proppatch(local, request.path(), request.body) : Answer(404);
        } else if (method == "MKCOL") {
            // The order of the tests picks the status: 405 for whatever exists already, 409 when
            // the parent folder is missing, and only then an attempt to create it.
            script = info.exists()                             ? Answer(405)
                     : !QFileInfo(info.absolutePath()).isDir() ? Answer(409)
                     : QDir().mkdir(local)                     ? Answer(201)
                                                               : Answer(500);
            if (script.status == 201) {
                // Kept because a folder's modification time, the fallback in PropsOf, moves when
                // its entries change.
                created_[Key(local)] = QDateTime::currentDateTimeUtc();
            }
        } else if (method == "PUT") {
            script = Put(request, local);
        } else if (method == "GET") {
            QFile file(local);
            if (info.isDir()) {
                script = Answer(405);
            } else if (!file.open(QIODevice::ReadOnly)) {
                script = Answer(404);
            } else {
                const QString relative = QDir(root_.filePath(QStringLiteral("files"))).relativeFilePath(local);
                script = Answer(
                    200, file.readAll(),
                    {{"ETag", EtagOf(relative).toUtf8()}, {"Last-Modified", HttpDate(info.lastModified()).toUtf8()}});
            }
        } else if (method == "DELETE") {
            if (!info.exists()) {
                script = Answer(404);
            } else {
                const bool removed = info.isDir() ? QDir(local).removeRecursively() : QFile::remove(local);
                // Forgotten with the resource, so that a new one at this path gets a fresh id and
                // none of the old properties.
                ids_.remove(Key(local));
                dead_.remove(Key(local));
                created_.remove(Key(local));
                script = Answer(removed ? 204 : 500);
            }
        } else {
            script = Answer(405);
        }
    }
    // By now a PUT or DELETE has had its effect on the disk; the faults below change only the
    // delivery or the bytes of the answer, which may also be an error.
    if (injected && injected->kind == FaultKind::Delay) {
        script.behaviour = Behaviour::AnswerAfterDelay;
        script.delayMs = injected->delayMs;
    } else if (injected && injected->kind == FaultKind::HoldHalfBody) {
        script.behaviour = Behaviour::HoldHalfBody;
    } else if (injected && (injected->kind == FaultKind::CloseMidBody || injected->kind == FaultKind::CloseMidBodyUnframed)) {
        script.behaviour = Behaviour::CloseMidBody;
        // With a declared length a client can notice that bytes are missing; without one it has no
        // such measure.
        script.withContentLength = injected->kind == FaultKind::CloseMidBody;
    } else if (injected && injected->kind == FaultKind::Corrupted) {
        // Every bit is flipped, 0x25 becoming 0xDA, while the length and the ETag still fit the
        // real content, so only a look at the content shows the damage.
        for (char& byte : script.body) {
            byte = static_cast<char>(~byte);
        }
    } else if (injected && (injected->kind == FaultKind::Endless || injected->kind == FaultKind::Oversized)) {
        script.behaviour = Behaviour::StreamOversized;
        script.withContentLength = injected->kind == FaultKind::Oversized;
    } else if (injected && injected->kind == FaultKind::Trickle) {
        script.behaviour = Behaviour::Trickle;
        script.delayMs = injected->delayMs;
        script.trickleBytes = injected->bytes;
    }
    return script;
}

// Builds the response element of one resource. Properties it has are gathered in found, under
// status 200, and the others in missing, under 404.
QByteArray WebDavServer::PropsOf(const QString& local, const QByteArray& href) const {
    const QFileInfo info(local);
    const QString relative = QDir(root_.filePath(QStringLiteral("files"))).relativeFilePath(local);
    QByteArray found;
    QByteArray missing;
    auto prop = [&found](const QByteArray& name, const QByteArray& value) {
        found += "<" + name + ">" + value + "</" + name + ">";
    };
    if (info.isDir()) {
        prop("lp1:resourcetype", "<lp1:collection/>");
        if (switches_.quota && quotaUsed_ && quotaAvailable_) {
            prop("lp1:quota-used-bytes", QByteArray::number(*quotaUsed_));
            prop("lp1:quota-available-bytes", QByteArray::number(*quotaAvailable_));
        } else {
            missing += "<lp1:quota-used-bytes/><lp1:quota-available-bytes/>";
        }
    } else {
        found += "<lp1:resourcetype/>";
        prop("lp1:getcontentlength", QByteArray::number(info.size()));
        prop("lp1:getetag", Escaped(EtagOf(relative)));
    }
    prop("lp1:getlastmodified", HttpDate(info.lastModified()).toUtf8());
    if (switches_.creationDate) {
        // What PutFile or MakeFolder made has no recorded date and falls back to its modification
        // time.
        const QDateTime created = created_.value(Key(local), info.lastModified().toUTC());
        prop("lp1:creationdate", created.toUTC().toString(Qt::ISODate).toUtf8());
    } else {
        missing += "<lp1:creationdate/>";
    }
    // Made at the first listing and then kept, even while the switch is off, so that repeated
    // listings give the same id.
    QString& id = ids_[Key(local)];
    if (id.isEmpty()) {
        id = QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    if (switches_.resourceId) {
        prop("lp1:resource-id", "<lp1:href>" + Escaped(id) + "</lp1:href>");
    } else {
        missing += "<lp1:resource-id/>";
    }
    const QMap<QString, QString> dead = dead_.value(Key(local));
    // Only these two dead properties are listed; others that Proppatch stored can be read through
    // DeadProperties.
    for (const char* name : {"md5", "md5-validator"}) {
        const QString key = QStringLiteral("{urn:folvane:cloud}") + QLatin1String(name);
        if (dead.contains(key)) {
            prop(QByteArray("z:") + name, Escaped(dead.value(key)));
        } else {
            missing += QByteArray("<z:") + name + "/>";
        }
    }
    QByteArray response = "<lp1:response><lp1:href>" + href + "</lp1:href>" + "<lp1:propstat><lp1:prop>" + found +
                          "</lp1:prop><lp1:status>HTTP/1.1 200 OK</lp1:status></lp1:propstat>";
    if (!missing.isEmpty()) {
        response += "<lp1:propstat><lp1:prop>" + missing +
                    "</lp1:prop><lp1:status>HTTP/1.1 404 Not Found</lp1:status></lp1:propstat>";
    }
    return response + "</lp1:response>\n";
}

Script WebDavServer::Propfind(const Recorded& request, const QString& local, const QByteArray& path) {
    const QFileInfo info(local);
    if (!info.exists()) {
        return Answer(404);
    }
    if (!info.isDir()) {
        return Multistatus(PropsOf(local, path));
    }
    // The children's hrefs are built on this, so it must end in a slash: /dav/pdf becomes
    // /dav/pdf/, and a child /dav/pdf/a%20b.pdf.
    QByteArray base = path.endsWith('/') ? path : path + '/';
    QByteArray responses = PropsOf(local, base);
    // Any other Depth, or none at all, lists the direct children and goes no deeper.
    if (request.header("Depth") != "0") {
        QDir dir(local);
        for (const QFileInfo& child :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            const QByteArray href = base + QUrl::toPercentEncoding(child.fileName()) + (child.isDir() ? "/" : "");
            responses += PropsOf(child.absoluteFilePath(), href);
        }
    }
    return Multistatus(responses);
}

Script WebDavServer::Proppatch(const QString& local, const QByteArray& path, const QByteArray& body) {
    QXmlStreamReader xml(body);
    QStringList names;
    QMap<QString, QString> values;
    bool inProp = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("prop")) {
                inProp = true;
            } else if (inProp) {
                const QString key = QLatin1Char('{') + xml.namespaceUri() + QLatin1Char('}') + xml.name();
                names.append(xml.name().toString());
                // This moves the reader past the property's end tag, so its name has to be taken
                // before.
                values.insert(key, xml.readElementText(QXmlStreamReader::SkipChildElements));
            }
        } else if (xml.isEndElement()) {
            if (xml.namespaceUri() == kDav && xml.name() == QLatin1String("prop")) {
                inProp = false;
            }
        }
    }
    // A parse error also ends the loop. Asking before anything is stored means that a broken body
    // changes no property, not even those already read.
    if (xml.hasError()) {
        return Answer(400);
    }
    // One status covers all the properties named. With the switch off the answer is still a 207,
    // but with 403 inside.
    const bool stored = switches_.deadProperties;
    if (stored) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            dead_[Key(local)].insert(it.key(), it.value());
        }
    }
    QByteArray props;
    for (const QString& name : names) {
        props += "<z:" + name.toUtf8() + "/>";
    }
    return Multistatus("<lp1:response><lp1:href>" + path + "</lp1:href><lp1:propstat><lp1:prop>" + props +
                       "</lp1:prop><lp1:status>HTTP/1.1 " + (stored ? "200 OK" : "403 Forbidden") +
                       "</lp1:status></lp1:propstat></lp1:response>");
}

Script WebDavServer::Put(const Recorded& request, const QString& local) {
    const QFileInfo info(local);
    if (info.isDir()) {
        return Answer(405);
    }
    if (!QFileInfo(info.absolutePath()).isDir()) {
        return Answer(409);
    }
    const bool exists = info.exists();
    const QString relative = QDir(root_.filePath(QStringLiteral("files"))).relativeFilePath(local);
    // Both preconditions must come before the open below, as Truncate would already have emptied
    // the file that a 412 leaves alone.
    if (switches_.ifNoneMatch && request.header("If-None-Match") == "*" && exists) {
        return Answer(412);
    }
    // A missing file fails by itself, since EtagOf would give it the tag of an empty file and
    // could match.
    if (switches_.ifMatch && request.hasHeader("If-Match") &&
        (!exists || request.header("If-Match") != EtagOf(relative).toUtf8())) {
        return Answer(412);
    }
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(request.body) != request.body.size()) {
        return Answer(500);
    }
    // Closed before EtagOf reads the file back from disk, or bytes still buffered would be left
    // out of the hash.
    file.close();
    if (!exists) {
        created_[Key(local)] = QDateTime::currentDateTimeUtc();
        dead_.remove(Key(local));
    }
    return Answer(exists ? 204 : 201, {}, {{"ETag", EtagOf(relative).toUtf8()}});
}

}  // namespace Zarvel::Test
