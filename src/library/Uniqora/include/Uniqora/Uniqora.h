#pragma once

#include <Foundation/IFileNameGenerator.h>

#include <cstdint>
#include <mutex>

namespace Zarvel::PDF {

// Names are the current milliseconds since the epoch followed by a per-instance counter, so
// one instance never repeats a name; two instances can within one millisecond.
class Uniqora : public IFileNameGenerator {
public:
    Uniqora() = default;
    ~Uniqora() override = default;

    std::string GenerateName() override;

private:
    std::mutex mutex_;
    std::uint64_t counter_ = 0;
};

}  // namespace Zarvel::PDF
