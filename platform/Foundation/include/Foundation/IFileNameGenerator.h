#pragma once

#include <string>

namespace Zarvel::PDF {

// Hands out file names that are unique within a run (callers append their own extension).
class IFileNameGenerator {
public:
    virtual ~IFileNameGenerator() = default;
    virtual std::string GenerateName() = 0;
};

}  // namespace Zarvel::PDF
