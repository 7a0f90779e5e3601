/*
 * Runs a scripted HTTP or HTTPS server on the loopback address for client tests. A connection
 * gathers bytes until a whole request is there, records it, asks the server for the matching
 * script and acts it out: a normal answer, or a delayed, stalled, cut, oversized or slow one.
 * While an answer is pending, the connection's busy flag keeps later requests in its buffer. Call
 * Start before BaseUrl, since the port is known only once the server listens.
 */
#include <TestSupport/LoopbackHttpsServer.h>

#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace Zarvel::Test {

namespace {

const QByteArray kReasons[][2] = {{"200", "OK"},           {"302", "Found"},       {"400", "Bad Request"},
                                  {"401", "Unauthorized"}, {"404", "Not Found"},   {"500", "Internal Server Error"},
                                  {"201", "Created"},      {"204", "No Content"},  {"207", "Multi-Status"},
                                  {"307", "Temporary Redirect"}, {"403", "Forbidden"}, {"405", "Method Not Allowed"},
                                  {"409", "Conflict"},     {"412", "Precondition Failed"}};

QByteArray Reason(int status) {
    for (const auto& row : kReasons) {
        // The search compares numbers, and a status without a row gets the neutral word "Status"
        // from the end of the function.
        if (row[0].toInt() == status) {
            return row[1];
        }
    }
    return "Status";
}

constexpr qint64 kOversizedBytes = 100LL * 1000 * 1000;
constexpr qint64 kChunk = 64 * 1024;

}  // namespace

QByteArray LoopbackHttpsServer::Recorded::path() const {
    // The target "/a?b=1" gives the path "/a", and the query below gives "b=1".
    const int query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

QByteArray LoopbackHttpsServer::Recorded::query() const {
    const int query = target.indexOf('?');
    return query < 0 ? QByteArray() : target.mid(query + 1);
}

QByteArray LoopbackHttpsServer::Recorded::header(const QByteArray& name) const {
    QByteArray value;
    // The loop does not stop at a match, so with a repeated header the last one wins. An absent
    // header and an empty one look alike here; hasHeader tells them apart.
    for (const auto& [key, text] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            value = text;
        }
    }
    return value;
}

bool LoopbackHttpsServer::Recorded::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QByteArray LoopbackHttpsServer::Recorded::cookie(const QByteArray& name) const {
    for (const QByteArray& part : header("Cookie").split(';')) {
        const QByteArray pair = part.trimmed();
        const int equals = pair.indexOf('=');
        // The first matching pair wins, and only its first equals sign separates: in "a=1; b=x=y"
        // the cookie b is "x=y". Unlike header names, cookie names are compared with their case.
        if (equals > 0 && pair.left(equals) == name) {
            return pair.mid(equals + 1);
        }
    }
    return {};
}

bool LoopbackHttpsServer::Recorded::hasCookie(const QByteArray& name) const {
    for (const QByteArray& part : header("Cookie").split(';')) {
        // The equals sign is part of the prefix, so asking for "sid" does not match "sidx=1".
        if (part.trimmed().startsWith(name + "=")) {
            return true;
        }
    }
    return false;
}

// One client connection: reads requests one after another and answers them as scripted.
class LoopbackHttpsServer::Connection : public QObject {
public:
    // The socket is the parent, so the connection and its timers go when the socket is deleted
    // after the disconnect.
    Connection(LoopbackHttpsServer* server, QTcpSocket* socket) : QObject(socket), server_(server), socket_(socket) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { ReadRequests(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void ReadRequests() {
        buffer_ += socket_->readAll();
        // Pipelined requests are taken in turn. The loop stops as soon as an answer sets busy_,
        // and whoever clears that flag must call ReadRequests again, because bytes already
        // buffered raise no new readyRead.
        while (!busy_) {
            const int end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            // Splitting at the line feed leaves a carriage return on the lines, which trimmed()
            // removes.
            const QList<QByteArray> lines = buffer_.left(end).split('\n');
            Recorded request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            qint64 length = 0;
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                if (colon > 0) {
                    request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                }
            }
            // A header that is absent or not a number converts to 0, so such a request counts as
            // having no body.
            length = request.header("Content-Length").toLongLong();
            // The 4 is the blank line's length: with the headers ending at 50 and a body of 10
            // bytes, 64 bytes must be there. Until then nothing is removed, and the next readyRead
            // parses the request afresh.
            if (buffer_.size() < end + 4 + length) {
                return;
            }
            request.body = buffer_.mid(end + 4, static_cast<int>(length));
            buffer_.remove(0, static_cast<int>(end + 4 + length));
            // The request is recorded before its script is chosen, so requests that get no answer
            // can be inspected too.
            server_->requests_.push_back(request);
            Answer(server_->ScriptFor(request));
        }
    }

    void Answer(const Script& script) {
        switch (script.behaviour) {
        case Behaviour::Answer:
            Write(script);
            return;
        case Behaviour::AnswerAfterDelay: {
            busy_ = true;
            // Passing this as context cancels the call if the connection has gone by then. The
            // flag is cleared before ReadRequests, whose loop would otherwise not run.
            QTimer::singleShot(script.delayMs, this, [this, script] {
                busy_ = false;
                Write(script);
                ReadRequests();
            });
            return;
        }
        case Behaviour::NeverAnswer:
            // The flag stays set, so further bytes are buffered but not acted on.
            busy_ = true;
            return;
        case Behaviour::CloseAfterRequest:
            busy_ = true;
            socket_->disconnectFromHost();
            return;
        case Behaviour::StreamOversized:
            busy_ = true;
            Stream(script);
            return;
        case Behaviour::Trickle:
            busy_ = true;
            Trickle(script);
            return;
        case Behaviour::HoldHalfBody:
        case Behaviour::CloseMidBody: {
            busy_ = true;
            // A body of 5 bytes is split into 2 now and 3 for the held part.
            const int half = script.body.size() / 2;
            const QByteArray length = "Content-Length: " + QByteArray::number(script.body.size()) + "\r\n";
            // Without a length the head says "Connection: close", so the client can take the end
            // of the connection for the end of the body and cannot notice the cut by counting.
            socket_->write(Head(script, script.withContentLength ? length : QByteArray("Connection: close\r\n")) +
                           script.body.left(half));
            if (script.behaviour == Behaviour::CloseMidBody) {
                socket_->disconnectFromHost();
            } else {
                // The connection may be gone before ReleaseHeld runs, and the guarded pointer
                // turns the release into a no-op then.
                QPointer<Connection> self(this);
                server_->held_.emplace_back([self, rest = script.body.mid(half)] {
                    if (self) {
                        self->socket_->write(rest);
                        self->busy_ = false;
                        self->ReadRequests();
                    }
                });
            }
            return;
        }
        }
    }

    QByteArray Head(const Script& script, const QByteArray& framing) const {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(script.status) + " " + Reason(script.status) + "\r\n";
        for (const auto& [name, value] : script.headers) {
            head += name + ": " + value + "\r\n";
        }
        // The framing must bring its own line end, as the one added here forms the blank line that
        // closes the head.
        return head + framing + "\r\n";
    }

    void Write(const Script& script) {
        socket_->write(Head(script, "Content-Length: " + QByteArray::number(script.body.size()) + "\r\n") +
                       script.body);
    }

    void Stream(const Script& script) {
        socket_->write(Head(script, script.withContentLength
                                        ? "Content-Length: " + QByteArray::number(kOversizedBytes) + "\r\n"
                                        : QByteArray("Transfer-Encoding: chunked\r\n")));
        auto* pump = new QTimer(this);
        pump->setInterval(1);
        const bool chunked = !script.withContentLength;
        connect(pump, &QTimer::timeout, this, [this, pump, chunked] {
            if (socket_->state() != QAbstractSocket::ConnectedState || sent_ >= kOversizedBytes) {
                pump->stop();
                return;
            }
            // At most about 256 KiB wait in the socket, so a client that stops reading also stops
            // the stream instead of filling memory. The server's total counts bytes handed to the
            // socket, without chunk framing.
            while (socket_->bytesToWrite() < 4 * kChunk && sent_ < kOversizedBytes) {
                const QByteArray data(kChunk, 'x');
                // In chunked form the size goes first in hexadecimal: 65536 is written as 10000.
                socket_->write(chunked ? QByteArray::number(kChunk, 16) + "\r\n" + data + "\r\n" : data);
                sent_ += kChunk;
                server_->streamed_ += kChunk;
            }
        });
        pump->start();
    }

    void Trickle(const Script& script) {
        socket_->write(Head(script, "Content-Length: " + QByteArray::number(script.body.size()) + "\r\n"));
        auto* pump = new QTimer(this);
        pump->setInterval(qMax(1, script.delayMs));
        connect(pump, &QTimer::timeout, this,
                [this, pump, body = script.body, step = qMax(1, script.trickleBytes), next = 0]() mutable {
            if (socket_->state() != QAbstractSocket::ConnectedState) {
                pump->stop();
                return;
            }
            // The end is noticed one tick after the last piece: 10 bytes in steps of 4 go out as
            // 4, 4 and 2, and the fourth tick frees the connection for its next request.
            if (next >= body.size()) {
                pump->stop();
                busy_ = false;
                ReadRequests();
                return;
            }
            socket_->write(body.mid(next, step));
            next += step;
        });
        pump->start();
    }

    LoopbackHttpsServer* server_;
    QTcpSocket* socket_;
    // Received bytes not yet taken as a complete request.
    QByteArray buffer_;
    bool busy_ = false;
    qint64 sent_ = 0;
};

LoopbackHttpsServer::LoopbackHttpsServer(const ServerIdentity& identity) : identity_(identity) {}

LoopbackHttpsServer::~LoopbackHttpsServer() { close(); }

// Port 0 lets the system choose a free port, so several servers can run side by side.
bool LoopbackHttpsServer::Start() { return listen(QHostAddress::LocalHost, 0); }

QString LoopbackHttpsServer::BaseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(plain_ ? "http" : "https").arg(serverPort());
}

QString LoopbackHttpsServer::ClosedPortUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The port has to be read before closing, since a closed server reports 0. Nothing listens
    // there afterwards, so a connection is refused unless another process takes the port.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1").arg(port);
}

void LoopbackHttpsServer::On(const QByteArray& method, const QByteArray& path, Script script) {
    // Registering the same method and path again replaces the earlier script.
    scripts_[{method, path}] = std::move(script);
}

void LoopbackHttpsServer::OnJson(const QByteArray& method, const QByteArray& path, int status,
                                 const QByteArray& json, QList<QPair<QByteArray, QByteArray>> headers) {
    Script script;
    script.status = status;
    script.headers = std::move(headers);
    script.headers.prepend({"Content-Type", "application/json"});
    script.body = json;
    On(method, path, std::move(script));
}

void LoopbackHttpsServer::ReleaseHeld() {
    // The list is emptied before the calls: a release may go on to the next buffered request,
    // which can add a new held entry while this loop is running.
    for (const auto& release : std::exchange(held_, {})) {
        release();
    }
}

LoopbackHttpsServer::Script LoopbackHttpsServer::ScriptFor(const Recorded& request) const {
    // The handler comes first, and when it returns no script the table decides. The lookup takes
    // the path without its query; an unregistered pair gets a 404 with an empty JSON object.
    if (handler_) {
        if (std::optional<Script> answer = handler_(request)) {
            return *answer;
        }
    }
    static const Script notFound{404, {{"Content-Type", "application/json"}}, "{}", Behaviour::Answer, 0, true};
    const auto found = scripts_.find({request.method, request.path()});
    return found == scripts_.end() ? notFound : found->second;
}

void LoopbackHttpsServer::incomingConnection(qintptr descriptor) {
    QTcpSocket* socket = nullptr;
    if (plain_) {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    } else {
        auto* secure = new QSslSocket(this);
        secure->setSocketDescriptor(descriptor);
        // Certificate and key must be in place before the handshake starts.
        secure->setLocalCertificate(identity_.certificate);
        secure->setPrivateKey(identity_.key);
        secure->setPeerVerifyMode(QSslSocket::VerifyNone);
        secure->startServerEncryption();
        socket = secure;
    }
    // No pointer is kept, as the socket owns the connection.
    new Connection(this, socket);
}

}  // namespace Zarvel::Test
