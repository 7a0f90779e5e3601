#pragma once

#include <Foundation/ioPath.h>

#include <atomic>
#include <string>

namespace Zarvel::PDF {

// The hash of a file's bytes as text.
class IHashCalculator {
public:
    virtual ~IHashCalculator() = default;
    virtual std::string GetHash(const ioPath& path) = 0;
    // As GetHash, but empty once `stop` is set, also midway through the file where the hasher
    // can stop there (otherwise it reads to the end).
    virtual std::string GetHashUntil(const ioPath& path, const std::atomic<bool>& stop) {
        return stop ? std::string() : GetHash(path);
    }
};

}  // namespace Zarvel::PDF
