/*
 * Takes the counter value under the lock, so concurrent callers of one instance never share it.
 */
#include <Uniqora/Uniqora.h>

#include <QDateTime>

namespace Zarvel::PDF {

std::string Uniqora::GenerateName() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t taken = counter_++;
    return std::to_string(QDateTime::currentMSecsSinceEpoch()) + std::to_string(taken);
}

}  // namespace Zarvel::PDF
