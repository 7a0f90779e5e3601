#pragma once

#include <Foundation/ioPath.h>

#include <string>

namespace Zarvel::PDF {

// The hash of a file's bytes as text.
class IHashCalculator {
public:
    virtual ~IHashCalculator() = default;
    virtual std::string GetHash(const ioPath& path) = 0;
};

}  // namespace Zarvel::PDF
