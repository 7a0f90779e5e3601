#include <Foundation/TransportPolicy.h>

#include <QHostAddress>

#include <atomic>

namespace Zarvel::Core {

namespace {

std::atomic<std::int64_t> transferTimeoutMs{TransportPolicy::kDefaultTransferTimeout.count()};

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

bool TransportPolicy::IsPermittedUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host()));
}

std::chrono::milliseconds TransportPolicy::TransferTimeout() {
    return std::chrono::milliseconds(transferTimeoutMs.load());
}

void TransportPolicy::SetTransferTimeout(std::chrono::milliseconds timeout) { transferTimeoutMs = timeout.count(); }

}  // namespace Zarvel::Core
