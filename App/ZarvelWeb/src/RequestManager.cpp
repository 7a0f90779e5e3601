/*
 * Sends HTTP requests through Qt and hands the outcome to the requester as a Reply. Send draws an
 * id, checks the URL against the transport policy, builds the Qt request, starts it by method and
 * leaves Watch to follow it to the end. Failures found before anything is sent reach OnReply too,
 * but on a later turn of the event loop, so the caller has the id by then. Requesters are held
 * weakly, and a reply whose requester is gone is dropped. Cookies live in the jar of the network
 * manager and are shared by the requests of one RequestManager.
 */
#include <ZarvelWeb/RequestManager.h>

#include <Foundation/DataInput.h>
#include <Foundation/TransportPolicy.h>

#include <glog/logging.h>

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>
#include <utility>
#include <vector>

namespace Zarvel::App::Web {

using Core::TransportPolicy;

namespace {

// The numbers are those of QNetworkReply::NetworkError and must stay in step with it. Zero is
// listed too, so a reply without an error gets a name by the same lookup.
const std::pair<int, const char*> kNetworkErrorNames[] = {
    {0, "OK"},
    {1, "Connection Refused Error"},
    {2, "Remote Host Closed Error"},
    {3, "Host Not Found Error"},
    {4, "Timeout Error"},
    {5, "Operation Canceled Error"},
    {6, "Ssl Handshake Failed Error"},
    {7, "Temporary Network Failure Error"},
    {8, "Network Session Failed Error"},
    {9, "Background Request Not Allowed Error"},
    {10, "Too Many Redirects Error"},
    {11, "Insecure Redirect Error"},
    {99, "Unknown Network Error"},
    {101, "Proxy Connection Refused Error"},
    {102, "Proxy Connection Closed Error"},
    {103, "Proxy Not Found Error"},
    {104, "Proxy Timeout Error"},
    {105, "Proxy Authentication Required Error"},
    {199, "Unknown Proxy Error"},
    {201, "Content Access Denied"},
    {202, "Content Operation Not Permitted Error"},
    {203, "Content Not Found Error"},
    {204, "Authentication Required Error"},
    {205, "Content Resend Error"},
    {206, "Content Conflict Error"},
    {207, "Content Gone Error"},
    {299, "Unknown Content Error"},
    {301, "Protocol Unknown Error"},
    {302, "Protocol Invalid Operation Error"},
    {399, "Protocol Failure"},
    {401, "Internal ServerError"},
    {402, "Operation Not Implemented Error"},
    {403, "Service Unavailable Error"},
    {499, "Unknown Server Error"},
};

// One counter for the whole process, so two managers do not give out the same id; being atomic, it
// can be raised from several threads.
std::atomic<std::uint64_t> requestCounter{0};

// Increments before returning, so the first id is 1.
std::uint64_t NextRequestId() { return ++requestCounter; }

// The reply body: a copy of all bytes.
class DataInput : public Core::ForwardingDataInput {
public:
    explicit DataInput(const QByteArray& bytes) : DataInput(std::vector<unsigned char>(bytes.begin(), bytes.end())) {}

private:
    // The base is initialised before bytes_, so it takes the address of the argument's buffer.
    // Moving the vector hands that same buffer to bytes_, which keeps the address good; a copy
    // here would leave the base pointing at freed memory.
    explicit DataInput(std::vector<unsigned char>&& bytes)
        : ForwardingDataInput(bytes.data(), bytes.size()), bytes_(std::move(bytes)) {}

    std::vector<unsigned char> bytes_;
};

// The URL as logs may show it: no query, no user name or password.
std::string LoggedUrl(const std::string& url) {
    return QUrl(QString::fromStdString(url), QUrl::TolerantMode)
        .toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
        .toStdString();
}

// A reply that no network traffic produced, handed over on the next turn of the event loop.
void DeliverFailure(std::uint64_t id, const Request& request, QNetworkReply::NetworkError error) {
    // The request is captured by value because the caller's object may be gone when the timer
    // fires. Its requester is a weak pointer, so waiting here does not keep the requester alive.
    QTimer::singleShot(0, [id, request, error] {
        if (const auto requester = request.requester.lock()) {
            const QByteArray none;
            // Status 0 stands for no answer from a server, and the body is empty.
            requester->OnReply(request, Reply{id, error, 0, NetworkErrorName(error), new DataInput(none), {}});
        }
    });
}

}  // namespace

std::string NetworkErrorName(int code) {
    for (const auto& [value, name] : kNetworkErrorNames) {
        if (value == code) {
            return name;
        }
    }
    return "Unknown error";
}

struct RequestManager::Impl {
    QNetworkRequest MakeNetworkRequest(const Request& request) const;
    QNetworkReply* SendByMethod(const Request& request, const QNetworkRequest& networkRequest) const;
    void Watch(QNetworkReply* reply, std::uint64_t id, const Request& request) const;

    // Made by the first request: Qt's network access loads its bearer plug-ins and asks the
    // system bus as it is made, which a start that sends nothing need not wait for.
    QNetworkAccessManager& Manager() const {
        if (!manager)
            manager = std::make_unique<QNetworkAccessManager>();
        return *manager;
    }
    // Null until the first request: no cookie can be there before.
    QNetworkCookieJar* CookieJar() const { return manager ? manager->cookieJar() : nullptr; }

private:
    // Mutable because the const methods above create it on first use.
    mutable std::unique_ptr<QNetworkAccessManager> manager;
};

// Applies the parameters in their given order. Query items extend the URL and headers go into the
// request, but cookies go into the shared jar, from which Qt adds them on sending.
QNetworkRequest RequestManager::Impl::MakeNetworkRequest(const Request& request) const {
    QString url = QString::fromStdString(request.url);
    const QUrl parsedUrl(url, QUrl::TolerantMode);
    // Decides the first separator. Adding a=1 and b=2 to "/list" gives "/list?a=1&b=2", while
    // "/list?z=0" becomes "/list?z=0&a=1&b=2".
    bool hasQuery = !QUrlQuery(parsedUrl).queryItems().isEmpty();
    QNetworkRequest networkRequest;
    for (const auto& parameter : request.parameters) {
        switch (parameter.kind) {
        case Request::Parameter::Kind::QueryItem:
            // Encoding keeps a value from being read as URL syntax: "x&y" goes out as "x%26y".
            url += QStringLiteral("%1%2=%3")
                       .arg(hasQuery ? QLatin1Char('&') : QLatin1Char('?'))
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(parameter.name))))
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(parameter.value))));
            hasQuery = true;
            break;
        case Request::Parameter::Kind::Header:
            // A second header of the same name replaces the first.
            networkRequest.setRawHeader(QByteArray::fromStdString(parameter.name),
                                        QByteArray::fromStdString(parameter.value));
            break;
        case Request::Parameter::Kind::Cookie:
            // The cookie outlives this request: it stays in the jar and goes with later requests
            // to the same host until it is replaced or removed.
            if (QNetworkCookieJar* jar = Manager().cookieJar()) {
                // For the whole site, as servers set session cookies, so that the server's
                // next Set-Cookie replaces this one instead of sitting beside it.
                QNetworkCookie cookie(QByteArray::fromStdString(parameter.name),
                                      QByteArray::fromStdString(parameter.value));
                cookie.setPath(QStringLiteral("/"));
                jar->setCookiesFromUrl({cookie}, parsedUrl);
            }
            break;
        }
    }
    // Set after the loop, since the query items have been appended to the text by then.
    networkRequest.setUrl(QUrl(url, QUrl::TolerantMode));
    // Redirects are handed back as they came, so no header follows one to another host.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Read anew for each request, so a changed time-out applies to requests built afterwards and
    // not to those under way.
    networkRequest.setTransferTimeout(static_cast<int>(TransportPolicy::TransferTimeout().count()));
    return networkRequest;
}

// Returns null for a method without a case, which Send turns into a failed reply.
QNetworkReply* RequestManager::Impl::SendByMethod(const Request& request,
                                                  const QNetworkRequest& networkRequest) const {
    switch (request.method) {
    case Request::Method::Post: {
        VLOG(30) << "post: " << LoggedUrl(request.url);
        QByteArray body;
        // If the requester is already gone, the post still goes out with an empty body.
        if (const auto requester = request.requester.lock()) {
            const auto input = requester->GetBody();
            // Sized first to what the input announces, then cut to what Read returned, so a short
            // read leaves no filler bytes at the end.
            body.resize(static_cast<int>(input->GetSize()));
            body.resize(static_cast<int>(input->Read(body.data(), static_cast<std::uint64_t>(body.size()))));
        }
        return Manager().post(networkRequest, body);
    }
    case Request::Method::Get:
        VLOG(30) << "get: " << LoggedUrl(request.url);
        return Manager().get(networkRequest);
    case Request::Method::Delete:
        VLOG(30) << "delete: " << LoggedUrl(request.url);
        return Manager().deleteResource(networkRequest);
    }
    return nullptr;
}

// The reply is the context object of every connection, so the handlers go away with it. The size
// flag is shared, because the limit check is copied into two handlers and the finished handler
// reads its result.
void RequestManager::Impl::Watch(QNetworkReply* reply, std::uint64_t id, const Request& request) const {
    // Set when the transport itself ends the reply for its size.
    const auto oversized = std::make_shared<bool>(false);
    const auto limit = [reply, id, oversized](qint64 bytes) {
        // A reply of exactly the limit passes. The flag keeps later progress signals from logging
        // and aborting again.
        if (bytes > TransportPolicy::kMaxReplyBytes && !*oversized) {
            *oversized = true;
            LOG(WARNING) << "reply #" << id << " exceeds " << TransportPolicy::kMaxReplyBytes << " bytes";
            // Aborting emits finished, and the direct connection below handles it inside this
            // call. The flag must therefore be set beforehand, or the cancellation would be
            // reported as a time-out.
            reply->abort();
        }
    };
    // An announced length over the limit ends the reply before its body is loaded.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            limit(length.toLongLong());
        }
    });
    // Covers replies that announce no length or send more than they announced.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [limit](qint64 received, qint64) { limit(received); });
    // Logs the reasons and nothing more. As ignoreSslErrors is not called, Qt then fails the
    // connection, and the finished handler reports that.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [](const QList<QSslError>& errors) {
        for (const QSslError& error : errors) {
            LOG(WARNING) << "TLS certificate check failed: " << error.errorString().toStdString();
        }
    });
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [id, reply, request, oversized] {
            VLOG(4000) << "reply #" << id << " received";
            // Deferred because this runs inside a signal of the reply itself. It stands ahead of
            // the early return so that the reply is also freed when the requester is gone.
            reply->deleteLater();
            // Becomes 0 when no HTTP status was received.
            const int statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            int error = reply->error();
            QByteArray body;
            if (*oversized) {
                error = QNetworkReply::UnknownContentError;
            } else if (error == QNetworkReply::OperationCanceledError) {
                // Only the transfer time-out cancels a reply that the transport did not end.
                error = QNetworkReply::TimeoutError;
            } else {
                // Also read when the server answered with an error, so the requester can see the
                // body of a 400, for instance. Oversized and timed-out replies keep an empty body.
                body = reply->readAll();
            }
            // A time-out can strike after the headers came in. Reporting 0 then keeps a cut-off
            // reply with status 200 from looking like an answer.
            const int reportedStatus = error == QNetworkReply::TimeoutError ? 0 : statusCode;
            const std::string errorName = NetworkErrorName(error);
            VLOG(30) << "reply: " << LoggedUrl(request.url) << " " << reportedStatus << " " << errorName;
            const auto requester = request.requester.lock();
            if (!requester) {
                return;
            }
            const std::string contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
            requester->OnReply(request,
                               Reply{id, error, reportedStatus, errorName, new DataInput(body), contentType});
        },
        Qt::DirectConnection);
}

RequestManager::RequestManager() : impl(std::make_unique<Impl>()) {}

RequestManager::~RequestManager() = default;

// Returns an id on every path, also when nothing is sent; success or failure is learned through
// OnReply.
std::uint64_t RequestManager::Send(const Request& request) {
    const QUrl target(QString::fromStdString(request.url), QUrl::TolerantMode);
    // Drawn before the check, so that a refusal can be logged and delivered under its id.
    const std::uint64_t id = NextRequestId();
    if (!TransportPolicy::IsPermittedUrl(target)) {
        LOG(WARNING) << "request #" << id << " refused: only https is sent, not "
                     << target.scheme().toStdString() << "://" << target.host().toStdString();
        DeliverFailure(id, request, QNetworkReply::ProtocolUnknownError);
        return id;
    }
    const QNetworkRequest networkRequest = impl->MakeNetworkRequest(request);
    QNetworkReply* reply = impl->SendByMethod(request, networkRequest);
    if (!reply) {
        LOG(WARNING) << "request #" << id << " has no method that can be sent";
        DeliverFailure(id, request, QNetworkReply::ProtocolInvalidOperationError);
        return id;
    }
    impl->Watch(reply, id, request);
    VLOG(4000) << "request #" << id << " sent";
    return id;
}

// Lists the cookies the jar would send to this URL, matched by host and path. Before the first
// request there is no jar, and the list is empty.
std::vector<Request::Parameter> RequestManager::GetCookies(const std::string& url) const {
    std::vector<Request::Parameter> cookies;
    if (QNetworkCookieJar* jar = impl->CookieJar()) {
        for (const QNetworkCookie& cookie : jar->cookiesForUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode))) {
            cookies.push_back({Request::Parameter::Kind::Cookie, cookie.name().constData(), cookie.value().constData()});
        }
    }
    return cookies;
}

// Removes at most one cookie per call. True means that another of the same name may remain, so a
// caller that wants them all gone repeats the call until it gets false.
bool RequestManager::RemoveCookie(const std::string& url, const std::string& name) {
    QNetworkCookieJar* jar = impl->CookieJar();
    if (!jar) {
        return false;
    }
    for (const QNetworkCookie& cookie : jar->cookiesForUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode))) {
        if (cookie.name() == QByteArray::fromStdString(name)) {
            return jar->deleteCookie(cookie);
        }
    }
    return false;
}

void RequestManager::SetDefaultTransferTimeout(std::chrono::milliseconds timeout) {
    // The setting belongs to the policy and not to this object, so it reaches the other managers
    // as well.
    TransportPolicy::SetTransferTimeout(timeout);
}

}  // namespace Zarvel::App::Web
