#pragma once

#include <TestSupport/LoopbackHttpsServer.h>
#include <TestSupport/TempDir.h>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace Zarvel::Test {

// A WebDAV server (PROPFIND Depth 0/1, PROPPATCH, MKCOL, PUT, GET, DELETE) over a private folder,
// on a LoopbackHttpsServer in the test's process. Every request needs "Authorization: Bearer
// <token>" (401 otherwise); what the server reports and honours can be switched, every request is
// recorded, and faults are injected per method and path.
class WebDavServer {
public:
    using Recorded = LoopbackHttpsServer::Recorded;

    struct Switches {
        bool ifMatch = true;         // PUT honours If-Match
        bool ifNoneMatch = true;     // PUT honours If-None-Match: *
        bool quota = true;           // quota-used-bytes and quota-available-bytes of collections
        bool resourceId = true;      // DAV:resource-id as "urn:uuid:..."
        bool deadProperties = true;  // PROPPATCH stores properties (else 403 per property)
        bool creationDate = true;
    };

    enum class FaultKind {
        Status,        // answer `status` with an empty body
        Delay,         // the real answer after `delayMs`
        HoldHalfBody,  // the real answer's head and half its body, the rest at ReleaseHeld()
        CloseMidBody,  // the real answer's head and half its body, then the connection closes
        CloseMidBodyUnframed,  // as CloseMidBody, the head without Content-Length: the close ends the body
        Corrupted,     // the real answer with every byte of its body changed
        MalformedXml,  // 207 with broken XML
        OversizedXml,  // 207 with a valid multistatus of 9 MiB
        Redirect,      // 307 to `location` followed by the request's path
        Endless,       // the real head, then a chunked body that goes on (100 MB)
        Oversized,     // the real head announcing 100 MB, and that many bytes
        Trickle,       // the real answer, `bytes` of its body every `delayMs`
    };

    struct Fault {
        FaultKind kind = FaultKind::Status;
        int status = 500;
        int delayMs = 0;
        QString location;
        int bytes = 1;

        static Fault Status(int status) { return {FaultKind::Status, status, 0, {}}; }
        static Fault Delay(int ms) { return {FaultKind::Delay, 0, ms, {}}; }
        static Fault Trickle(int msPerByte) { return {FaultKind::Trickle, 0, msPerByte, {}}; }
        static Fault Trickle(int ms, int bytes) { return {FaultKind::Trickle, 0, ms, {}, bytes}; }
        static Fault Of(FaultKind kind) { return {kind, 0, 0, {}}; }
        static Fault RedirectTo(const QString& origin) { return {FaultKind::Redirect, 307, 0, origin}; }
    };

    static constexpr const char* kToken = "test-token";

    explicit WebDavServer(const ServerIdentity& identity = TestCertificates::Leaf());

    void SetPlainHttp() { http_.SetPlainHttp(); }
    bool Start();
    // The served root, "https://127.0.0.1:PORT/dav/".
    QString BaseUrl() const;
    QString Token() const { return token_; }
    void SetToken(const QString& token) { token_ = token; }
    Switches& Options() { return switches_; }
    void SetQuota(std::optional<qint64> used, std::optional<qint64> available);

    // The served files by path below the root ("pdf/a.pdf").
    void PutFile(const QString& path, const QByteArray& bytes);
    void MakeFolder(const QString& path);
    void Remove(const QString& path);
    QByteArray FileBytes(const QString& path) const;
    bool Exists(const QString& path) const;
    QString EtagOf(const QString& path) const;
    QMap<QString, QString> DeadProperties(const QString& path) const;

    // `path` is the request path as sent ("/dav/pdf/a.pdf"); an empty method matches every method.
    void Inject(const QByteArray& method, const QByteArray& path, Fault fault);
    void ClearFaults() { faults_.clear(); }
    void ReleaseHeld() { http_.ReleaseHeld(); }
    qint64 StreamedBytes() const { return http_.StreamedBytes(); }

    const std::vector<Recorded>& Requests() const { return http_.Requests(); }
    int Count(const QByteArray& method, const QByteArray& path = {}) const;
    void ClearRequests() { http_.ClearRequests(); }

private:
    LoopbackHttpsServer::Script Handle(const Recorded& request);
    LoopbackHttpsServer::Script Propfind(const Recorded& request, const QString& local, const QByteArray& path);
    LoopbackHttpsServer::Script Proppatch(const QString& local, const QByteArray& path, const QByteArray& body);
    LoopbackHttpsServer::Script Put(const Recorded& request, const QString& local);
    QByteArray PropsOf(const QString& local, const QByteArray& href) const;
    QString LocalPath(const QByteArray& requestPath) const;  // null when outside the root
    QString Key(const QString& local) const;

    LoopbackHttpsServer http_;
    TempDir root_;
    QString token_ = QString::fromLatin1(kToken);
    Switches switches_;
    std::optional<qint64> quotaUsed_ = 1024;
    std::optional<qint64> quotaAvailable_ = 10LL * 1024 * 1024 * 1024;
    mutable QHash<QString, QString> ids_;          // key -> resource id, made when first seen
    QHash<QString, QDateTime> created_;            // key -> creation time
    QHash<QString, QMap<QString, QString>> dead_;  // key -> "{ns}name" -> value
    std::map<std::pair<QByteArray, QByteArray>, Fault> faults_;
};

}  // namespace Zarvel::Test
