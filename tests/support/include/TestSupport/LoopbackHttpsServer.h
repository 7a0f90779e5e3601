#pragma once

#include <TestSupport/TestCertificates.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Zarvel::Test {

// An HTTP/1.1 server on 127.0.0.1 that the test scripts and reads back, on the test's own
// event loop. TLS with a test certificate unless SetPlainHttp() is called before Start().
class LoopbackHttpsServer : public QTcpServer {
    Q_OBJECT

public:
    enum class Behaviour {
        Answer,             // at once
        AnswerAfterDelay,   // after `delayMs`
        NeverAnswer,        // read the request and stay silent
        CloseAfterRequest,  // read the request and close the connection
        StreamOversized,    // 100 MB of body, with or without Content-Length
        HoldHalfBody,       // the head and half the body, the rest at ReleaseHeld()
        CloseMidBody,       // the head and half the body, then close
        Trickle,            // the head, then `trickleBytes` of the body every `delayMs`
    };

    struct Script {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Behaviour behaviour = Behaviour::Answer;
        int delayMs = 0;
        bool withContentLength = true;  // StreamOversized and CloseMidBody only
        int trickleBytes = 1;
    };

    struct Recorded {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray path() const;
        QByteArray query() const;
        // The last header of that name (case-insensitive); empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        // The value of a cookie sent in "Cookie"; empty when absent.
        QByteArray cookie(const QByteArray& name) const;
        bool hasCookie(const QByteArray& name) const;
    };

    explicit LoopbackHttpsServer(const ServerIdentity& identity = TestCertificates::Leaf());
    ~LoopbackHttpsServer() override;

    void SetPlainHttp() { plain_ = true; }
    bool Start();
    // The base URL, "https://127.0.0.1:PORT" (or http), without a trailing slash.
    QString BaseUrl() const;
    std::string Url(const char* path) const { return (BaseUrl() + QString::fromUtf8(path)).toStdString(); }
    // A port that was bound and closed again: connections are refused.
    static QString ClosedPortUrl();

    // Scripts the answer to (method, path); unscripted requests get 404 with "{}".
    void On(const QByteArray& method, const QByteArray& path, Script script);
    void OnJson(const QByteArray& method, const QByteArray& path, int status, const QByteArray& json,
                QList<QPair<QByteArray, QByteArray>> headers = {});

    // Answers computed per request; a handler that gives nullopt leaves the request to the scripts.
    using Handler = std::function<std::optional<Script>(const Recorded&)>;
    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    // Sends the rest of every body held by HoldHalfBody.
    void ReleaseHeld();

    const std::vector<Recorded>& Requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }
    // Bytes of streamed bodies handed to the sockets so far.
    qint64 StreamedBytes() const { return streamed_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    class Connection;
    friend class Connection;

    Script ScriptFor(const Recorded& request) const;

    ServerIdentity identity_;
    bool plain_ = false;
    std::map<std::pair<QByteArray, QByteArray>, Script> scripts_;
    std::vector<Recorded> requests_;
    Handler handler_;
    std::vector<std::function<void()>> held_;
    qint64 streamed_ = 0;
};

}  // namespace Zarvel::Test
