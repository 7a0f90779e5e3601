/*
 * Keeps one process-wide SSL default, initially on, in an atomic that threads may share.
 */
#include <QtUtils/SslUsage.h>

#include <atomic>

namespace Zarvel::Util {

namespace {
std::atomic<bool> defaultSslUsage{true};
}  // namespace

void SetDefaultSslUsage(bool useSsl) { defaultSslUsage = useSsl; }

bool DefaultSslUsage() { return defaultSslUsage; }

}  // namespace Zarvel::Util
