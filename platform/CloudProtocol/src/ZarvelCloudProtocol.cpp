#include <CloudProtocol/ZarvelCloudProtocol.h>

#include "Md5Cache.h"
#include "Multistatus.h"

#include <Foundation/TransportPolicy.h>

#include <glog/logging.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::Social {

const QString ZarvelCloudProtocol::ID = QStringLiteral("id");
const QString ZarvelCloudProtocol::FILE_NAME = QStringLiteral("file_name");
const QString ZarvelCloudProtocol::FILE_SIZE = QStringLiteral("file_size");
const QString ZarvelCloudProtocol::FILE_MIME_TYPE = QStringLiteral("file_mime_type");
const QString ZarvelCloudProtocol::CHUNK_MIME_TYPE = QStringLiteral("chunk_mime_type");
const QString ZarvelCloudProtocol::MD5_HASH = QStringLiteral("md5_hash");
const QString ZarvelCloudProtocol::SSO_TOKEN = QStringLiteral("sso_token");
const QString ZarvelCloudProtocol::FILE_PREVIEW_WIDTH = QStringLiteral("file_preview_width");
const QString ZarvelCloudProtocol::FILE_PREVIEW_HEIGHT = QStringLiteral("file_preview_height");
const QString ZarvelCloudProtocol::APP_ID_ON_CLOUD = QStringLiteral("app_id_on_cloud");
const QString ZarvelCloudProtocol::API_VERSION = QStringLiteral("api_version");

namespace {

using FileInfo = ZarvelCloudProtocol::FileInfo;
using Headers = QList<QPair<QByteArray, QByteArray>>;

constexpr qint64 kMaxMultistatusBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxQuotaBytes = 64 * 1024;
constexpr qint64 kMaxPreviewBytes = 2 * 1024 * 1024;
constexpr int kMaxPreviewSide = 1024;
constexpr int kStoredPreviewSide = 256;
constexpr int kMaxIdBytes = 512;
constexpr int kMaxNameTries = 1000;
constexpr int kParallelHashes = 2;
constexpr int kLifetime = std::numeric_limits<int>::max();
// What a reply may hold in Qt's buffer before its bytes are taken.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// A body of unknown size (no listed size, no Content-Length) stops here.
constexpr qint64 kMaxUnknownBodyBytes = 2LL * 1024 * 1024 * 1024;
// The slowest average a transfer keeps after its first while: what a slow real link moves
// (128 kbit/s), far more than a server that trickles its bytes.
constexpr qint64 kSlowestPace = 16 * 1024;
// How long the end of the client waits for clean-up requests still on their way.
constexpr int kCleanupWaitMs = 2000;

const QString kPreviewFolder = QStringLiteral(".previews");

bool IsSuccess(int status) { return status >= 200 && status < 300; }

QDateTime ParseTime(const QString& text, bool iso) {
    QDateTime time = QDateTime::fromString(text, iso ? Qt::ISODate : Qt::RFC2822Date);
    if (!time.isValid() && !iso) {
        time = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        time.setTimeSpec(Qt::UTC);
    }
    return time.toUTC();
}

QString IsoText(const QDateTime& time) { return time.isValid() ? time.toString(Qt::ISODate) : QString(); }

// The path of `url` below `collection` (decoded), or a null text when it lies elsewhere.
QString PathBelow(const QUrl& url, const QUrl& collection) {
    if (url.scheme() != collection.scheme() || url.host() != collection.host() || url.port(-1) != collection.port(-1)) {
        return {};
    }
    const QString base = collection.path();
    const QString path = url.path();
    if (!path.startsWith(base) && path + QLatin1Char('/') != base) {
        return {};
    }
    return path.mid(base.size()).isNull() ? QStringLiteral("") : path.mid(base.size());
}

// Whether `url` names `collection` itself.
bool IsSame(const QUrl& url, const QUrl& collection) {
    const QString path = PathBelow(url, collection);
    return !path.isNull() && path.isEmpty();
}

QString LastSegment(const QString& path) {
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// "report.pdf", 2 -> "report(2).pdf"
QString NumberedName(const QString& name, int number) {
    if (number == 0) {
        return name;
    }
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int split = dot > 0 ? dot : name.size();
    return name.left(split) + QStringLiteral("(%1)").arg(number) + name.mid(split);
}

bool IsListedDocument(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

// The member `name` of `collection`: a file, or with `file` false a collection (trailing slash).
QUrl Child(const QUrl& collection, const QString& name, bool file = true) {
    QUrl url = collection;
    url.setPath(collection.path() + name + (file ? QString() : QStringLiteral("/")));
    return url;
}

qint64 SaturatingAdd(qint64 a, qint64 b) {
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

// The most body bytes a GET may bring: the expected size (or else the announced length) with a
// margin for a copy that grew since it was listed, and never more than `ceiling` (what the
// account holds, the free disk).
qint64 BodyLimit(qint64 expected, qint64 contentLength, qint64 ceiling) {
    const qint64 size = expected > 0 ? expected : contentLength;
    return qMin(ceiling, size > 0 ? SaturatingAdd(size, size / 4 + 64 * 1024) : kMaxUnknownBodyBytes);
}

// Whether a body that has brought `received` bytes so far stays within its limit.
bool WithinLimit(QNetworkReply* reply, qint64 received, qint64 expected, qint64 ceiling) {
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 limit = BodyLimit(expected, length, ceiling);
    if (received <= limit && length <= limit) {
        return true;
    }
    LOG(WARNING) << "ZarvelCloudProtocol: the body of " << reply->url().path().toStdString()
                 << " is larger than the " << limit << " bytes expected";
    return false;
}

// How long a transfer may move no byte: WebDAV bodies and listings may pause longer than the
// web services' requests, twice the process-wide time-out (a minute by default).
std::chrono::milliseconds Inactivity() { return 2 * Core::TransportPolicy::TransferTimeout(); }

// However slowly a server answers, a request ends unless it keeps a real link's pace: after a
// first inactivity time of grace it must have moved kSlowestPace bytes for every further second.
// A server that sends a few kibibytes a second ends within about a minute, and as no transfer
// moves more than its byte cap, none runs longer than the grace and its cap at that pace.
void KeepPace(QNetworkReply* reply) {
    auto moved = std::make_shared<std::pair<qint64, qint64>>(0, 0);  // received, sent
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [moved](qint64 received, qint64) { moved->first = qMax<qint64>(0, received); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [moved](qint64 sent, qint64) { moved->second = qMax<qint64>(0, sent); });
    auto* pace = new QTimer(reply);
    pace->setSingleShot(true);
    QElapsedTimer clock;
    clock.start();
    const qint64 grace = Inactivity().count();
    QObject::connect(pace, &QTimer::timeout, reply, [reply, pace, moved, clock, grace] {
        const qint64 bytes = SaturatingAdd(moved->first, moved->second);
        const qint64 earned = SaturatingAdd(grace, bytes / kSlowestPace * 1000);
        const qint64 spent = clock.elapsed();
        if (spent < earned) {
            pace->start(static_cast<int>(qMin<qint64>(earned - spent, std::numeric_limits<int>::max())));
            return;
        }
        LOG(WARNING) << "ZarvelCloudProtocol: " << reply->url().path().toStdString() << " moved " << bytes
                     << " bytes in " << spent << " ms, slower than " << kSlowestPace << " bytes a second";
        reply->abort();
    });
    pace->start(static_cast<int>(grace));
}

// Free bytes on the file system of `folder`.
qint64 FreeSpace(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : std::numeric_limits<qint64>::max();
}

// The MD5 a listing gives for the listed version, when it gives one.
QString StoredMd5(const DavMember& member) {
    return member.md5.size() == 32 && member.md5Validator == member.Validator() ? member.md5 : QString();
}

// 0-100 that never falls.
class ProgressMeter {
public:
    explicit ProgressMeter(ZarvelCloudProtocol::Progress progress, qint64 id)
        : progress_(std::move(progress)), id_(id) {}
    void Report(qint64 done, qint64 total) {
        if (!progress_ || total <= 0) {
            return;
        }
        const int percent = static_cast<int>(qMin<qint64>(100, done * 100 / total));
        if (percent > last_) {
            last_ = percent;
            progress_(id_, percent);
        }
    }

private:
    ZarvelCloudProtocol::Progress progress_;
    qint64 id_;
    int last_ = -1;
};

}  // namespace

class ZarvelCloudProtocol::Impl {
public:
    struct Entry {
        QUrl url;
        QString name;
        QString validator;
        qint64 size = 0;  // as listed; 0 when unknown
        QString md5;      // as listed; empty when the listing gave none
    };

    struct Operation {
        QByteArray token;
        std::vector<QPointer<QNetworkReply>> replies;
        // Undoes what the operation made when it is cancelled or fails; cleared on success.
        std::function<void()> cleanup;
        bool finishing = false;
    };

    struct Reply {
        int status = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
        bool oversized = false;
        QByteArray etag;
        QDateTime lastModified;
        qint64 contentLength = -1;  // -1 when not announced
        // Neither a length nor a chunked or HTTP/2 framing marked the body's end: a connection
        // that closed early ended it as a whole one would.
        bool framedByClose = false;
        bool Ok() const { return error == QNetworkReply::NoError && IsSuccess(status) && !oversized; }
    };

    struct Request {
        Request(QByteArray verb, QUrl url, QByteArray depth = {}, Headers headers = {}, QByteArray body = {})
            : verb(std::move(verb)),
              url(std::move(url)),
              depth(std::move(depth)),
              headers(std::move(headers)),
              body(std::move(body)) {}

        QByteArray verb;
        QUrl url;
        QByteArray depth;
        Headers headers;
        QByteArray body;
        QIODevice* upload = nullptr;  // owned by the reply once sent
        qint64 cap = 0;               // most bytes of body kept; 0 drops the body
        // Takes the body as it arrives instead; false stops the transfer.
        std::function<bool(QNetworkReply*, const QByteArray&)> sink;
        std::function<void(qint64, qint64)> uploadProgress;
    };

    using Done = std::function<void(const Reply&)>;

    Impl(ZarvelCloudProtocol* owner, const std::string& baseUrl)
        : q(owner), base(QUrl(QString::fromStdString(baseUrl), QUrl::StrictMode)), md5Cache(Md5Cache::DefaultFile()) {
        if (!base.path().endsWith(QLatin1Char('/'))) {
            base.setPath(base.path() + QLatin1Char('/'));
        }
    }

    ~Impl() {
        for (auto& [id, operation] : operations) {
            Drop(*operation);
            if (operation->cleanup) {
                operation->cleanup();
            }
        }
        AwaitDetached();
    }

    // The network manager ends with this object and would abort what it still carries: a
    // clean-up DELETE gets a short while to arrive.
    void AwaitDetached() {
        const auto running = [this] {
            return std::any_of(detached.begin(), detached.end(),
                               [](const QPointer<QNetworkReply>& reply) { return reply && !reply->isFinished(); });
        };
        if (!running()) {
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(kCleanupWaitMs, &loop, &QEventLoop::quit);
        for (const QPointer<QNetworkReply>& reply : detached) {
            if (reply) {
                QObject::connect(reply, &QNetworkReply::finished, &loop, [&loop, running] {
                    if (!running()) {
                        loop.quit();
                    }
                });
            }
        }
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // ---- operations ------------------------------------------------------------------------

    bool BaseIsPermitted() const {
        if (Core::TransportPolicy::IsPermittedUrl(base)) {
            return true;
        }
        LOG(ERROR) << "ZarvelCloudProtocol: the scheme \"" << base.scheme().toStdString()
                   << "\" of the cloud address is not permitted";
        return false;
    }

    bool Ready() const { return loggedIn && BaseIsPermitted(); }

    qint64 Start() {
        const qint64 id = nextId++;
        auto operation = std::make_unique<Operation>();
        operation->token = token;
        operations.emplace(id, std::move(operation));
        return id;
    }

    Operation* Find(qint64 id) {
        const auto found = operations.find(id);
        return found == operations.end() || found->second->finishing ? nullptr : found->second.get();
    }

    static void Drop(Operation& operation) {
        for (const QPointer<QNetworkReply>& reply : operation.replies) {
            if (reply) {
                QObject::disconnect(reply, nullptr, nullptr, nullptr);
                reply->abort();
                reply->deleteLater();
            }
        }
        operation.replies.clear();
    }

    // Ends the operation: its callback runs from the event loop unless it is cancelled first.
    void Complete(qint64 id, std::function<void()> callback) {
        Operation* operation = Find(id);
        if (!operation) {
            return;
        }
        operation->finishing = true;
        Drop(*operation);
        QTimer::singleShot(0, q, [this, id, callback = std::move(callback)] {
            const auto found = operations.find(id);
            if (found == operations.end()) {
                return;
            }
            operations.erase(found);
            md5Cache.Flush();
            callback();
        });
    }

    // Ends the operation with its cleanup run.
    void Fail(qint64 id, std::function<void()> callback) {
        if (Operation* operation = Find(id); operation && operation->cleanup) {
            std::exchange(operation->cleanup, nullptr)();
        }
        Complete(id, std::move(callback));
    }

    void Cancel(qint64 id) {
        const auto found = operations.find(id);
        if (found == operations.end()) {
            return;
        }
        std::unique_ptr<Operation> operation = std::move(found->second);
        operations.erase(found);
        Drop(*operation);
        if (operation->cleanup && !operation->finishing) {
            operation->cleanup();
        }
    }

    // ---- HTTP ------------------------------------------------------------------------------

    QNetworkReply* Issue(const QByteArray& token, Request request) {
        QNetworkRequest network(request.url);
        network.setRawHeader("Authorization", "Bearer " + token);
        network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        network.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        network.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        network.setTransferTimeout(static_cast<int>(Inactivity().count()));
        // Certificates are checked whatever the process-wide default says.
        QSslConfiguration ssl = network.sslConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        network.setSslConfiguration(ssl);
        if (!request.depth.isEmpty()) {
            network.setRawHeader("Depth", request.depth);
        }
        if (!request.body.isEmpty() && !request.upload) {
            network.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
        }
        for (const auto& [name, value] : request.headers) {
            network.setRawHeader(name, value);
        }
        QNetworkReply* reply = request.upload ? Network().sendCustomRequest(network, request.verb, request.upload)
                                              : Network().sendCustomRequest(network, request.verb, request.body);
        if (request.upload) {
            request.upload->setParent(reply);
        }
        reply->setReadBufferSize(kReadBufferBytes);
        // The inactivity time-out alone lets a server that trickles bytes hold a request for ever.
        KeepPace(reply);
        return reply;
    }

    // Sends one request of operation `id`; `done` runs when it ends, unless the operation ended.
    void Send(qint64 id, Request request, Done done) {
        Operation* operation = Find(id);
        if (!operation) {
            return;
        }
        const QByteArray verb = request.verb;
        const QString path = request.url.path();
        const qint64 cap = request.cap;
        auto sink = std::move(request.sink);
        auto uploadProgress = std::move(request.uploadProgress);
        QNetworkReply* reply = Issue(operation->token, std::move(request));
        operation->replies.emplace_back(reply);
        auto result = std::make_shared<Reply>();
        QObject::connect(reply, &QNetworkReply::readyRead, q, [reply, result, sink, cap] {
            const QByteArray data = reply->readAll();
            if (sink) {
                if (!sink(reply, data)) {
                    reply->abort();
                }
                return;
            }
            if (cap == 0) {
                return;
            }
            if (result->body.size() + data.size() > cap) {
                result->oversized = true;
                reply->abort();
                return;
            }
            result->body += data;
        });
        if (uploadProgress) {
            QObject::connect(reply, &QNetworkReply::uploadProgress, q, uploadProgress);
        }
        QObject::connect(reply, &QNetworkReply::finished, q, [this, id, reply, result, done, verb, path] {
            reply->deleteLater();
            result->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result->error = reply->error();
            result->etag = reply->rawHeader("ETag");
            result->lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            result->contentLength = length.isValid() ? length.toLongLong() : -1;
            result->framedByClose =
                result->contentLength < 0 && !reply->rawHeader("Transfer-Encoding").toLower().contains("chunked") &&
                !reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
            if (result->status == 401) {
                loggedIn = false;
            }
            if (!result->Ok()) {
                LOG(WARNING) << "ZarvelCloudProtocol: " << verb.toStdString() << " " << path.toStdString()
                             << " ended with status " << result->status << ", error " << result->error
                             << (result->oversized ? ", reply too large" : "");
            }
            Operation* operation = Find(id);
            if (!operation) {
                return;
            }
            auto& replies = operation->replies;
            replies.erase(std::remove(replies.begin(), replies.end(), reply), replies.end());
            done(*result);
        });
    }

    // A request that nobody waits for (clean-ups and stored extras).
    void SendDetached(const QByteArray& token, Request request) {
        QNetworkReply* reply = Issue(token, std::move(request));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        detached.erase(std::remove(detached.begin(), detached.end(), nullptr), detached.end());
        detached.emplace_back(reply);
    }

    // PROPFIND; `then` gets the members, or nullopt with the status when it failed.
    using Members = std::optional<QList<DavMember>>;
    void Propfind(qint64 id, const QUrl& url, const char* depth, DavProps props, qint64 cap,
                  std::function<void(int status, const Members&)> then) {
        Request request{"PROPFIND", url, depth, {}, PropfindBody(props)};
        request.cap = cap;
        Send(id, std::move(request), [url, then](const Reply& reply) {
            Members members;
            if (reply.Ok() && reply.status == 207) {
                members = ParseMultistatus(reply.body, url);
                if (!members) {
                    LOG(WARNING) << "ZarvelCloudProtocol: the multistatus of " << url.path().toStdString()
                                 << " cannot be read";
                }
            }
            then(reply.status, members);
        });
    }

    // ---- ids -------------------------------------------------------------------------------

    QString IdOf(const DavMember& member, const QString& path) const {
        const QUrl resource(member.resourceId, QUrl::StrictMode);
        if (!member.resourceId.isEmpty() && member.resourceId.toUtf8().size() <= kMaxIdBytes && resource.isValid() &&
            !resource.isRelative() && resource.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
            return member.resourceId;
        }
        return QStringLiteral("path:") + path;
    }

    // The documents among `members`, remembered with their ids.
    QList<std::pair<QString, DavMember>> Documents(const QList<DavMember>& members) {
        NoteQuota(members);
        QList<std::pair<QString, DavMember>> documents;
        for (const DavMember& member : members) {
            const QString path = PathBelow(member.url, app);
            if (path.isNull() || member.collection || path.contains(QLatin1Char('/')) || !IsListedDocument(path)) {
                continue;
            }
            const QString id = IdOf(member, path);
            Remember(id, member, path);
            documents.append({id, member});
        }
        return documents;
    }

    // The app collection's quota among `members`, when they give it: no document of the
    // account can be larger than what the account holds.
    void NoteQuota(const QList<DavMember>& members) {
        for (const DavMember& member : members) {
            if (IsSame(member.url, app) && member.quotaUsed && member.quotaAvailable) {
                accountLimit = SaturatingAdd(*member.quotaUsed, *member.quotaAvailable);
            }
        }
    }

    qint64 AccountLimit() const { return accountLimit.value_or(std::numeric_limits<qint64>::max()); }

    void Remember(const QString& id, const DavMember& member, const QString& name) {
        entries[id] = Entry{member.url, name, member.Validator(), member.size.value_or(0), StoredMd5(member)};
    }

    void Forget(const QString& id) {
        entries.remove(id);
        localCopies.remove(id);
        previews.remove(id);
        previewMisses.remove(id);
    }

    // Finds the entry of `cloudId`, looking it up on the server when this run has not seen it.
    void Resolve(qint64 id, const QString& cloudId, std::function<void(const Entry&)> then,
                 std::function<void()> fail) {
        if (entries.contains(cloudId)) {
            then(entries.value(cloudId));
            return;
        }
        Propfind(id, app, "1", DavProps::Listing, kMaxMultistatusBytes,
                 [this, cloudId, then, fail](int, const Members& members) {
                     if (members) {
                         Documents(*members);
                     }
                     if (!members || !entries.contains(cloudId)) {
                         fail();
                         return;
                     }
                     then(entries.value(cloudId));
                 });
    }

    // ---- MD5s ------------------------------------------------------------------------------

    FileInfo InfoOf(const QString& id, const DavMember& member) const {
        FileInfo info;
        info.id = id;
        info.name = LastSegment(member.url.path());
        info.size = member.size.value_or(0);
        const QDateTime modified = ParseTime(member.lastModified, false);
        const QDateTime created = member.creationDate.isEmpty() ? modified : ParseTime(member.creationDate, true);
        info.created = IsoText(created.isValid() ? created : modified);
        info.modified = IsoText(modified);
        return info;
    }

    struct Hashing {
        QList<FileInfo> infos;
        QList<std::pair<int, DavMember>> queue;  // index into infos, member to hash
        int running = 0;
        std::function<void(bool)> then;
    };

    // Gives every document its MD5: the stored property, the cache, or a hash of its bytes.
    void FillMd5s(qint64 id, const QList<std::pair<QString, DavMember>>& documents,
                  std::function<void(bool, QList<FileInfo>)> then) {
        auto hashing = std::make_shared<Hashing>();
        for (const auto& [cloudId, member] : documents) {
            FileInfo info = InfoOf(cloudId, member);
            const QString validator = member.Validator();
            info.md5 = StoredMd5(member);
            if (info.md5.isEmpty()) {
                info.md5 = md5Cache.Find(member.url, validator);
            }
            if (info.md5.isEmpty()) {
                hashing->queue.append({static_cast<int>(hashing->infos.size()), member});
            }
            hashing->infos.append(info);
        }
        // A raw pointer: the callback is a member of what it points to, so it cannot outlive it.
        hashing->then = [state = hashing.get(), then](bool ok) { then(ok, ok ? state->infos : QList<FileInfo>()); };
        if (hashing->queue.isEmpty()) {
            hashing->then(true);
            return;
        }
        for (int i = 0; i < kParallelHashes; ++i) {
            HashNext(id, hashing);
        }
    }

    void HashNext(qint64 id, const std::shared_ptr<Hashing>& hashing) {
        if (hashing->queue.isEmpty()) {
            if (hashing->running == 0 && hashing->then) {
                std::exchange(hashing->then, nullptr)(true);
            }
            return;
        }
        const auto [index, member] = hashing->queue.takeFirst();
        ++hashing->running;
        auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
        auto received = std::make_shared<qint64>(0);
        const qint64 expected = member.size.value_or(0);
        Request request{"GET", member.url};
        request.sink = [hash, received, expected, ceiling = AccountLimit()](QNetworkReply* reply,
                                                                           const QByteArray& data) {
            *received += data.size();
            if (!WithinLimit(reply, *received, expected, ceiling)) {
                return false;
            }
            hash->addData(data);
            return true;
        };
        Send(id, std::move(request), [this, id, hashing, hash, received, expected, index = index,
                                      member = member](const Reply& reply) {
            auto next = [this, id, hashing] {
                --hashing->running;
                HashNext(id, hashing);
            };
            // A body that the connection's close ended short of the listed size is no hash.
            if (!reply.Ok() || (reply.framedByClose && *received != expected)) {
                if (hashing->then) {
                    std::exchange(hashing->then, nullptr)(false);
                }
                return;
            }
            const QString md5 = QString::fromLatin1(hash->result().toHex());
            hashing->infos[index].md5 = md5;
            const QString validator = member.Validator();
            // A body of another version than the listed one is not remembered for the listed one.
            if (!reply.etag.isEmpty() && QString::fromLatin1(reply.etag) != member.etag) {
                next();
                return;
            }
            md5Cache.Put(member.url, validator, md5);
            // A server that refuses the property only costs the next run this lookup.
            Send(id, Request{"PROPPATCH", member.url, {}, {}, Md5PropertyUpdate(md5, validator)},
                 [next](const Reply&) { next(); });
        });
    }

    // Whether a download brought the whole document. Its end must be known and met: the size
    // the listing gave for its version, else the announced length (a chunked body's end is
    // checked by Qt); and the MD5 known for the listed version must match. A body that only the
    // connection's close ended, without a length, counts only when its MD5 is the listed one: a
    // server that closes early sends a body that looks complete.
    bool IsWhole(const Entry& entry, const Reply& reply, qint64 received, qint64 listedSize,
                 const QString& md5) const {
        const bool listedVersion = reply.etag.isEmpty() || QString::fromLatin1(reply.etag) == entry.validator;
        const qint64 size = listedVersion && listedSize > 0 ? listedSize : reply.contentLength;
        const QString listedMd5 = listedVersion ? (entry.md5.isEmpty() ? md5Cache.Find(entry.url, entry.validator)
                                                                       : entry.md5)
                                                : QString();
        const std::string path = entry.url.path().toStdString();
        if (size >= 0 && received != size) {
            LOG(WARNING) << "ZarvelCloudProtocol::downloadFile: " << path << " brought " << received << " of " << size
                         << " bytes";
            return false;
        }
        if (!listedMd5.isEmpty() && listedMd5 != md5) {
            LOG(WARNING) << "ZarvelCloudProtocol::downloadFile: " << path << " does not match its MD5";
            return false;
        }
        if (reply.framedByClose && listedMd5.isEmpty()) {
            LOG(WARNING) << "ZarvelCloudProtocol::downloadFile: " << path
                         << " came without a length and without an MD5 to check it: it may be cut short";
            return false;
        }
        return true;
    }

    // ---- previews --------------------------------------------------------------------------

    QUrl PreviewUrl(const QString& name) const {
        return Child(Child(app, kPreviewFolder, false), name + QStringLiteral(".png"));
    }

    QImage RenderPreview(const QString& localPath) const {
        if (!renderer || localPath.isEmpty() || !QFileInfo(localPath).isFile()) {
            return {};
        }
        QImage image = renderer(localPath, QSize(kStoredPreviewSide, kStoredPreviewSide));
        if (!image.isNull() && (image.width() > kStoredPreviewSide || image.height() > kStoredPreviewSide)) {
            image = image.scaled(kStoredPreviewSide, kStoredPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    }

    // PUTs the preview PNG, making the preview folder when the server says it is missing.
    void StorePreview(qint64 id, const QString& name, const QImage& image, std::function<void()> then) {
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            then();
            return;
        }
        const QUrl url = PreviewUrl(name);
        auto put = [this, id, url, png](std::function<void(const Reply&)> done) {
            Send(id, Request{"PUT", url, {}, {{"Content-Type", "image/png"}}, png}, std::move(done));
        };
        put([this, id, put, then](const Reply& reply) {
            if (reply.status != 404 && reply.status != 409) {
                then();
                return;
            }
            Send(id, Request{"MKCOL", Child(app, kPreviewFolder, false)},
                 [put, then](const Reply&) { put([then](const Reply&) { then(); }); });
        });
    }

    static QPixmap Fitted(const QImage& image, int width, int height) {
        return QPixmap::fromImage(image.scaled(QSize(width, height), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    // The account calls have no WebDAV counterpart.
    template <typename Completion, typename Value>
    qint64 Unsupported(Completion&& completion, Value value) {
        const qint64 id = Start();
        Complete(id, [id, completion = std::move(completion), value] { completion(id, RequestResult::Error, value); });
        return id;
    }

    // ---- state -----------------------------------------------------------------------------

    // Made by the first request: Qt's network access loads its bearer plug-ins and asks the
    // system bus as it is made, which a start that sends nothing need not wait for.
    QNetworkAccessManager& Network() {
        if (!nam)
            nam = std::make_unique<QNetworkAccessManager>();
        return *nam;
    }

    ZarvelCloudProtocol* q;
    std::unique_ptr<QNetworkAccessManager> nam;
    QUrl base;
    QUrl app;
    QByteArray token;
    bool loggedIn = false;
    qint64 nextId = 1;
    std::map<qint64, std::unique_ptr<Operation>> operations;
    std::vector<QPointer<QNetworkReply>> detached;  // sent by SendDetached, possibly still running
    QHash<QString, Entry> entries;
    QHash<QString, QString> localCopies;                  // id -> file this run uploaded or downloaded
    QHash<QString, std::pair<QString, QImage>> previews;  // id -> validator, image
    QHash<QString, QString> previewMisses;                // id -> validator without a preview
    std::optional<qint64> accountLimit;                   // used + available bytes, once read
    Md5Cache md5Cache;
    PreviewRenderer renderer;
};

ZarvelCloudProtocol::ZarvelCloudProtocol(const OAuth2::AuthInfo&, const std::string& baseUrl, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(this, baseUrl)) {}

ZarvelCloudProtocol::~ZarvelCloudProtocol() = default;

qint64 ZarvelCloudProtocol::auth(const QMap<QString, QString>& fields, Ability::Auth::Completion&& completion) {
    const QString token = fields.value(SSO_TOKEN);
    const QString appId = fields.value(APP_ID_ON_CLOUD);
    if (token.isEmpty() || appId.isEmpty() || appId.contains(QLatin1Char('/')) || appId == QLatin1String(".") ||
        appId == QLatin1String("..")) {
        LOG(ERROR) << "ZarvelCloudProtocol::auth: no token or no valid app id";
        return -1;
    }
    if (!impl_->BaseIsPermitted()) {
        return -1;
    }
    Impl& d = *impl_;
    d.token = token.toUtf8();
    d.app = Child(d.base, appId, false);
    const qint64 id = d.Start();
    const QByteArray sentToken = d.token;
    auto finish = [&d, id, sentToken, completion](bool ok) {
        if (ok && d.token == sentToken) {
            d.loggedIn = true;
        }
        d.Complete(id, [id, ok, completion] { completion(id, ok ? RequestResult::Success : RequestResult::Error); });
    };
    d.Propfind(id, d.app, "0", DavProps::Type, kMaxMultistatusBytes,
               [&d, id, finish](int status, const Impl::Members& members) {
                   if (status == 404) {
                       d.Send(id, Impl::Request{"MKCOL", d.app},
                              [finish](const Impl::Reply& reply) { finish(reply.status == 201); });
                       return;
                   }
                   bool collection = false;
                   for (const DavMember& member : members.value_or(QList<DavMember>())) {
                       collection = collection || (IsSame(member.url, d.app) && member.collection);
                   }
                   finish(collection);
               });
    return id;
}

void ZarvelCloudProtocol::logout() {
    impl_->token.clear();
    impl_->loggedIn = false;
}

bool ZarvelCloudProtocol::loggedIn() const { return impl_->loggedIn; }

qint64 ZarvelCloudProtocol::userName(NameCompletion&& completion) {
    return impl_->Unsupported(std::move(completion), QString());
}

qint64 ZarvelCloudProtocol::userProfile(ProfileCompletion&& completion) {
    return impl_->Unsupported(std::move(completion), QUrl());
}

qint64 ZarvelCloudProtocol::userPic(PictureUrlCompletion&& completion) {
    return impl_->Unsupported(std::move(completion), QString());
}

qint64 ZarvelCloudProtocol::userPic(PictureCompletion&& completion) {
    return impl_->Unsupported(std::move(completion), QPixmap());
}

qint64 ZarvelCloudProtocol::retriveFileInfo(const FileFieldData& data, InfoCompletion&& completion) {
    const QString cloudId = data.fields.value(ID);
    if (cloudId.isEmpty() || !impl_->Ready()) {
        return -1;
    }
    Impl& d = *impl_;
    const qint64 id = d.Start();
    auto fail = [&d, id, completion] {
        d.Complete(id, [id, completion] { completion(id, RequestResult::Error, {}); });
    };
    d.Resolve(
        id, cloudId,
        [&d, id, cloudId, completion, fail](const Impl::Entry& entry) {
            d.Propfind(id, entry.url, "0", DavProps::Listing, kMaxMultistatusBytes,
                       [&d, id, cloudId, completion, fail](int, const Impl::Members& members) {
                           const auto documents =
                               members ? d.Documents(*members) : QList<std::pair<QString, DavMember>>();
                           if (documents.size() != 1) {
                               fail();
                               return;
                           }
                           d.FillMd5s(id, documents, [&d, id, completion, fail](bool ok, const QList<FileInfo>& infos) {
                               if (!ok) {
                                   fail();
                                   return;
                               }
                               const FileInfo info = infos.value(0);
                               d.Complete(id, [id, completion, info] { completion(id, RequestResult::Success, info); });
                           });
                       });
        },
        fail);
    return id;
}

qint64 ZarvelCloudProtocol::retriveFileList(const FileFieldData&, ListCompletion&& completion) {
    if (!impl_->Ready()) {
        return -1;
    }
    Impl& d = *impl_;
    const qint64 id = d.Start();
    d.Propfind(id, d.app, "1", DavProps::Listing, kMaxMultistatusBytes,
               [&d, id, completion](int, const Impl::Members& members) {
                   if (!members) {
                       d.Complete(id, [id, completion] { completion(id, RequestResult::Error, {}); });
                       return;
                   }
                   d.FillMd5s(id, d.Documents(*members), [&d, id, completion](bool ok, const QList<FileInfo>& infos) {
                       d.Complete(id, [id, completion, ok, infos] {
                           completion(id, ok ? RequestResult::Success : RequestResult::Error, infos);
                       });
                   });
               });
    return id;
}

qint64 ZarvelCloudProtocol::downloadFile(const FileFieldData& data, FileAbility::Completion&& completion,
                                         Progress&& progress) {
    const QString target = data.fields.value(FILE_NAME);
    const QString cloudId = data.fields.value(ID);
    const qint64 askedSize = data.fields.value(FILE_SIZE).toLongLong();
    if (target.isEmpty() || !QDir::isAbsolutePath(target) || cloudId.isEmpty() || !impl_->Ready()) {
        return -1;
    }
    const QByteArray native = QFile::encodeName(target);
    struct stat st {};
    bool placeholder = false;
    if (lstat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            LOG(ERROR) << "ZarvelCloudProtocol::downloadFile: the target is not a regular file";
            return -1;
        }
    } else {
        // The caller reads the target's canonical path at once, so a file must be there.
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(target).absolutePath())) {
            return -1;
        }
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            LOG(ERROR) << "ZarvelCloudProtocol::downloadFile: the target cannot be made";
            return -1;
        }
        ::close(fd);
        placeholder = true;
    }
    Impl& d = *impl_;
    const qint64 id = d.Start();
    auto temporary = std::make_shared<QTemporaryFile>(QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                                                      QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
    d.operations.at(id)->cleanup = [temporary, native, placeholder] {
        if (!temporary->fileName().isEmpty()) {
            temporary->remove();
        }
        struct stat now {};
        if (placeholder && lstat(native.constData(), &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0) {
            ::unlink(native.constData());
        }
    };
    auto fail = [&d, id, completion] { d.Fail(id, [id, completion] { completion(id, RequestResult::Error); }); };
    d.Resolve(
        id, cloudId,
        [&d, id, cloudId, target, native, temporary, askedSize, completion, progress,
         fail](const Impl::Entry& entry) {
            if (!temporary->open()) {
                fail();
                return;
            }
            const qint64 expectedSize = askedSize > 0 ? askedSize : entry.size;
            // Neither the disk nor the account can hold more, whatever the listing says.
            const qint64 room = FreeSpace(QFileInfo(target).absolutePath());
            const qint64 ceiling = qMin(room, d.AccountLimit());
            if (expectedSize > ceiling) {
                LOG(WARNING) << "ZarvelCloudProtocol::downloadFile: " << entry.url.path().toStdString() << " is listed with "
                             << expectedSize << " bytes, more than "
                             << (room <= d.AccountLimit() ? "the free disk space" : "the account holds");
                fail();
                return;
            }
            auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
            auto meter = std::make_shared<ProgressMeter>(progress, id);
            auto received = std::make_shared<qint64>(0);
            Impl::Request request{"GET", entry.url};
            request.sink = [temporary, hash, meter, received, expectedSize, ceiling](QNetworkReply* reply,
                                                                                     const QByteArray& chunk) {
                if (!WithinLimit(reply, *received + chunk.size(), expectedSize, ceiling) ||
                    temporary->write(chunk) != chunk.size()) {
                    return false;
                }
                hash->addData(chunk);
                *received += chunk.size();
                const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                meter->Report(*received, length > 0 ? length : expectedSize);
                return true;
            };
            d.Send(id, std::move(request),
                   [&d, id, cloudId, entry, target, native, temporary, hash, received, expectedSize, completion,
                    fail](const Impl::Reply& reply) {
                       const QString md5 = QString::fromLatin1(hash->result().toHex());
                       if (!reply.Ok() || !d.IsWhole(entry, reply, *received, expectedSize, md5) ||
                           !temporary->flush() || ::fsync(temporary->handle()) != 0 ||
                           ::rename(QFile::encodeName(temporary->fileName()).constData(), native.constData()) != 0) {
                           fail();
                           return;
                       }
                       temporary->setAutoRemove(false);
                       d.operations.at(id)->cleanup = nullptr;
                       const QString validator =
                           reply.etag.isEmpty() ? entry.validator : QString::fromLatin1(reply.etag);
                       d.md5Cache.Put(entry.url, validator, md5);
                       d.localCopies.insert(cloudId, target);
                       d.Complete(id, [id, completion] { completion(id, RequestResult::Success); });
                   });
        },
        fail);
    return id;
}

qint64 ZarvelCloudProtocol::deleteFile(const FileFieldData& data, FileAbility::Completion&& completion) {
    const QString cloudId = data.fields.value(ID);
    if (cloudId.isEmpty() || !impl_->Ready()) {
        return -1;
    }
    Impl& d = *impl_;
    const qint64 id = d.Start();
    auto finish = [&d, id, completion](bool ok) {
        d.Complete(id, [id, ok, completion] { completion(id, ok ? RequestResult::Success : RequestResult::Error); });
    };
    d.Resolve(
        id, cloudId,
        [&d, id, cloudId, finish](const Impl::Entry& entry) {
            d.Send(id, Impl::Request{"DELETE", entry.url}, [&d, id, cloudId, entry, finish](const Impl::Reply& reply) {
                if (!(reply.Ok() || reply.status == 404)) {
                    finish(false);
                    return;
                }
                d.Forget(cloudId);
                d.Send(id, Impl::Request{"DELETE", d.PreviewUrl(entry.name)},
                       [finish](const Impl::Reply&) { finish(true); });
            });
        },
        [finish] { finish(false); });
    return id;
}

namespace {

struct UploadState {
    QString localPath;
    QString mime;
    QString cloudId;  // sent by the caller: a replacement
    QString name;
    QUrl url;
    QString md5;
    bool created = false;  // a new resource exists on the server
    ZarvelCloudSharingResult result;
};

}  // namespace

qint64 ZarvelCloudProtocol::uploadFile(const QString& localPath, const QMap<QString, QString>& fields,
                                       UploadCompletion&& completion, Progress&& progress) {
    struct stat st {};
    if (localPath.isEmpty() || lstat(QFile::encodeName(localPath).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !QFileInfo(localPath).isReadable() || !impl_->Ready()) {
        return -1;
    }
    Impl& d = *impl_;
    const qint64 id = d.Start();
    auto state = std::make_shared<UploadState>();
    state->localPath = localPath;
    state->mime = fields.value(FILE_MIME_TYPE, QStringLiteral("application/octet-stream"));
    // The caller's hash (kept with the file's size and time) spares reading the file once more.
    if (const QByteArray given = fields.value(MD5_HASH).toLower().toLatin1();
        given.size() == 32 && QByteArray::fromHex(given).toHex() == given) {
        state->md5 = QString::fromLatin1(given);
    }
    state->cloudId = fields.value(ID);
    state->result.isPrivate = true;
    state->result.lifetime = kLifetime;
    state->result.id = state->cloudId;
    const QByteArray token = d.operations.at(id)->token;
    // A new resource that a cancelled upload leaves goes again, with nobody waiting for it.
    d.operations.at(id)->cleanup = [&d, state, token] {
        if (state->created || (state->cloudId.isEmpty() && state->url.isValid())) {
            d.SendDetached(token, Impl::Request{"DELETE", state->url});
        }
    };
    auto meter = std::make_shared<ProgressMeter>(progress, id);
    auto fail = [&d, id, state, token, completion] {
        d.operations.at(id)->cleanup = nullptr;
        ZarvelCloudSharingResult result = state->result;
        if (state->cloudId.isEmpty() && state->created) {
            // Whatever the server calls it, the new resource is where the PUT put it: it goes
            // again from there, and the caller has nothing left to remove.
            d.SendDetached(token, Impl::Request{"DELETE", state->url});
            state->created = false;
        }
        if (state->cloudId.isEmpty() && !state->created) {
            result = ZarvelCloudSharingResult{};
            result.lifetime = kLifetime;
        }
        d.Complete(id, [id, completion, result] { completion(id, RequestResult::Error, result); });
    };

    // After the PUT: read what the server made of it, store the MD5 and the preview.
    auto finish = [&d, id, state, completion, fail] {
        d.Propfind(
            id, state->url, "0", DavProps::Listing, kMaxMultistatusBytes,
            [&d, id, state, completion, fail](int, const Impl::Members& members) {
                const auto documents = members ? d.Documents(*members) : QList<std::pair<QString, DavMember>>();
                if (documents.size() != 1) {
                    fail();
                    return;
                }
                const auto& [listedId, member] = documents.first();
                const QString cloudId = state->cloudId.isEmpty() ? listedId : state->cloudId;
                if (cloudId != listedId) {
                    d.entries[cloudId] = d.entries.take(listedId);
                }
                const QString validator = member.Validator();
                d.md5Cache.Put(member.url, validator, state->md5);
                d.localCopies.insert(cloudId, state->localPath);
                d.previews.remove(cloudId);
                d.previewMisses.remove(cloudId);
                const FileInfo info = d.InfoOf(cloudId, member);
                ZarvelCloudSharingResult& result = state->result;
                result.id = cloudId;
                result.name = state->name;
                QUrl download = member.url;
                download.setUserInfo({});
                download.setQuery(QString());
                download.setFragment(QString());
                result.downloadUrl = download;
                result.created = QDateTime::fromString(info.created, Qt::ISODate);
                result.modified = QDateTime::fromString(info.modified, Qt::ISODate);
                d.Send(id, Impl::Request{"PROPPATCH", state->url, {}, {}, Md5PropertyUpdate(state->md5, validator)},
                       [&d, id, state, cloudId, validator, completion](const Impl::Reply&) {
                           const QImage image = d.RenderPreview(state->localPath);
                           if (!image.isNull()) {
                               d.previews.insert(cloudId, {validator, image});
                           }
                           d.StorePreview(id, state->name, image, [&d, id, state, completion] {
                               d.operations.at(id)->cleanup = nullptr;
                               const ZarvelCloudSharingResult result = state->result;
                               d.Complete(id,
                                          [id, completion, result] { completion(id, RequestResult::Success, result); });
                           });
                       });
            });
    };

    auto put = std::make_shared<std::function<void(const QByteArray&, const QByteArray&)>>();
    auto findName = std::make_shared<std::function<void(int)>>();
    // The name search holds the PUT and not the other way round, so the two closures free each other.
    *put = [&d, id, state, meter, finish, fail, weakFindName = std::weak_ptr(findName)](const QByteArray& condition,
                                                                                        const QByteArray& value) {
        auto file = new QFile(state->localPath);
        QCryptographicHash hash(QCryptographicHash::Md5);
        const bool known = !state->md5.isEmpty();
        if (!file->open(QIODevice::ReadOnly) || (!known && (!hash.addData(file) || !file->seek(0)))) {
            delete file;
            fail();
            return;
        }
        if (!known) {
            state->md5 = QString::fromLatin1(hash.result().toHex());
        }
        Impl::Request request{"PUT", state->url};
        request.headers = {{"Content-Type", state->mime.toUtf8()}};
        if (!condition.isEmpty()) {
            request.headers.append({condition, value});
        }
        request.upload = file;
        request.uploadProgress = [meter](qint64 sent, qint64 total) { meter->Report(sent, total); };
        d.Send(id, std::move(request), [state, finish, fail, findName = weakFindName.lock()](const Impl::Reply& reply) {
            if (reply.Ok()) {
                state->created = state->cloudId.isEmpty();
                if (state->created) {
                    state->result.name = state->name;
                }
                finish();
            } else if (reply.status == 412 && findName && *findName) {
                // Someone took the name since it was looked up.
                state->url = QUrl();
                (*findName)(1);
            } else {
                fail();
            }
        });
    };
    if (state->cloudId.isEmpty()) {
        const QString localName = QFileInfo(localPath).fileName();
        auto tries = std::make_shared<int>(0);
        *findName = [&d, id, state, localName, put, fail, self = std::weak_ptr(findName), tries](int number) {
            if (number > kMaxNameTries || ++*tries > kMaxNameTries) {
                fail();
                return;
            }
            const QString name = NumberedName(localName, number);
            const QUrl url = Child(d.app, name);
            d.Propfind(id, url, "0", DavProps::Type, kMaxMultistatusBytes,
                       [state, name, url, number, put, fail, findName = self.lock()](int status,
                                                                                     const Impl::Members& members) {
                           if (status == 404) {
                               state->name = name;
                               state->url = url;
                               (*put)("If-None-Match", "*");
                           } else if (members) {
                               (*findName)(number + 1);
                           } else {
                               fail();
                           }
                       });
        };
        (*findName)(0);
    } else {
        d.Resolve(
            id, state->cloudId,
            [&d, id, state, put, fail](const Impl::Entry& entry) {
                state->url = entry.url;
                state->name = entry.name;
                // A copy changed by someone else since it was listed is not overwritten.
                d.Propfind(id, entry.url, "0", DavProps::Listing, kMaxMultistatusBytes,
                           [state, entry, put, fail](int, const Impl::Members& members) {
                               const QList<DavMember> found = members.value_or(QList<DavMember>());
                               if (found.size() != 1 || found.first().collection ||
                                   found.first().Validator() != entry.validator || entry.validator.isEmpty()) {
                                   LOG(WARNING)
                                       << "ZarvelCloudProtocol::uploadFile: the cloud copy changed since it was listed";
                                   fail();
                                   return;
                               }
                               // A weak ETag never matches If-Match; the check above has to do then.
                               const QString etag = found.first().etag;
                               if (etag.isEmpty() || etag.startsWith(QLatin1String("W/"))) {
                                   (*put)({}, {});
                               } else {
                                   (*put)("If-Match", etag.toUtf8());
                               }
                           });
            },
            fail);
    }
    return id;
}

qint64 ZarvelCloudProtocol::userQuota(Ability::Quota::Completion&& completion) {
    if (!impl_->Ready()) {
        return -1;
    }
    Impl& d = *impl_;
    const qint64 id = d.Start();
    d.Propfind(id, d.app, "0", DavProps::Quota, kMaxQuotaBytes,
               [&d, id, completion](int, const Impl::Members& members) {
                   d.NoteQuota(members.value_or(QList<DavMember>()));
                   QMap<QString, QuotaValue> quota;
                   for (const DavMember& member : members.value_or(QList<DavMember>())) {
                       if (IsSame(member.url, d.app) && member.quotaUsed && member.quotaAvailable) {
                           quota.insert(QStringLiteral("pdf"),
                                        {*member.quotaUsed, SaturatingAdd(*member.quotaUsed, *member.quotaAvailable)});
                       }
                   }
                   const bool ok = members.has_value();
                   d.Complete(id, [id, completion, ok, quota] {
                       completion(id, ok ? RequestResult::Success : RequestResult::Error, quota);
                   });
               });
    return id;
}

qint64 ZarvelCloudProtocol::retrievePreview(const QMap<QString, QString>& fields,
                                            Ability::Preview::Completion&& completion) {
    const QString cloudId = fields.value(ID);
    const int width = fields.value(FILE_PREVIEW_WIDTH).toInt();
    const int height = fields.value(FILE_PREVIEW_HEIGHT).toInt();
    if (cloudId.isEmpty() || width <= 0 || height <= 0 || !impl_->Ready()) {
        return -1;
    }
    Impl& d = *impl_;
    const qint64 id = d.Start();
    auto succeed = [&d, id, completion, width, height](const QImage& image) {
        d.Complete(id, [id, completion, image, width, height] {
            completion(id, RequestResult::Success, Impl::Fitted(image, width, height));
        });
    };
    auto fail = [&d, id, completion] {
        d.Complete(id, [id, completion] { completion(id, RequestResult::Error, {}); });
    };
    d.Resolve(
        id, cloudId,
        [&d, id, cloudId, succeed, fail](const Impl::Entry& entry) {
            const auto remembered = d.previews.find(cloudId);
            if (remembered != d.previews.end() && remembered->first == entry.validator) {
                succeed(remembered->second);
                return;
            }
            if (d.previewMisses.value(cloudId) == entry.validator && d.previewMisses.contains(cloudId)) {
                fail();
                return;
            }
            Impl::Request request{"GET", d.PreviewUrl(entry.name)};
            request.cap = kMaxPreviewBytes;
            d.Send(id, std::move(request), [&d, id, cloudId, entry, succeed, fail](const Impl::Reply& reply) {
                if (reply.status == 404 && !reply.oversized) {
                    const QImage image = d.RenderPreview(d.localCopies.value(cloudId));
                    if (image.isNull()) {
                        d.previewMisses.insert(cloudId, entry.validator);
                        fail();
                        return;
                    }
                    d.previews.insert(cloudId, {entry.validator, image});
                    d.StorePreview(id, entry.name, image, [succeed, image] { succeed(image); });
                    return;
                }
                QBuffer buffer;
                buffer.setData(reply.body);
                QImageReader reader(&buffer, "PNG");
                const QSize size = reader.size();
                QImage image;
                if (!reply.Ok() || !size.isValid() || size.width() > kMaxPreviewSide ||
                    size.height() > kMaxPreviewSide || !reader.read(&image)) {
                    fail();
                    return;
                }
                d.previews.insert(cloudId, {entry.validator, image});
                succeed(image);
            });
        },
        fail);
    return id;
}

void ZarvelCloudProtocol::cancelOperation(qint64 id) { impl_->Cancel(id); }

void ZarvelCloudProtocol::SetPreviewRenderer(PreviewRenderer renderer) { impl_->renderer = std::move(renderer); }

}  // namespace Zarvel::Social
