/*
 * Decides which URLs are permitted and holds one transfer timeout for the whole process. Any host
 * may be reached over https, but plain http is limited to loopback hosts, judged from the host's
 * text without a name lookup. The timeout is an atomic count of milliseconds, so threads may read
 * and set it without a lock.
 */
#include <Foundation/TransportPolicy.h>

#include <QStringList>

#include <atomic>

namespace Zarvel::Core {

namespace {

std::atomic<std::int64_t> transferTimeoutMs{TransportPolicy::kDefaultTransferTimeout.count()};

bool IsLoopbackIpv4(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255) {
            return false;
        }
    }
    return parts[0] == QLatin1String("127");
}

// Without QHostAddress, so that this library loads no network code: QUrl already gives an IPv6
// host in its shortest lower-case form.
bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1")) {
        return true;
    }
    const QLatin1String mapped("::ffff:");
    return IsLoopbackIpv4(host.startsWith(mapped) ? host.mid(mapped.size()) : host);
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
