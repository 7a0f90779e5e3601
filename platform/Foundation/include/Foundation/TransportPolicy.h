#pragma once

#include <QUrl>

#include <chrono>
#include <cstdint>

namespace Zarvel::Core {

// What every request of the network clients must satisfy before it leaves the machine.
struct TransportPolicy {
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{30000};
    static constexpr std::int64_t kMaxReplyBytes = 4 * 1024 * 1024;

    // https anywhere; plain http only to a loopback host (localhost, 127.0.0.0/8, ::1).
    static bool IsPermittedUrl(const QUrl& url);

    // Inactivity after which a transfer ends as a time-out; process-wide.
    static std::chrono::milliseconds TransferTimeout();
    static void SetTransferTimeout(std::chrono::milliseconds timeout);
};

}  // namespace Zarvel::Core
