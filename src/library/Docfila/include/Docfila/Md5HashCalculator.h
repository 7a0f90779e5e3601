#pragma once

#include <Docfila/IHashCalculator.h>

namespace Zarvel::PDF {

// MD5 of a file as lower-case hex; empty when the file is missing or cannot be read to the end.
class Md5HashCalculator : public IHashCalculator {
public:
    std::string GetHash(const ioPath& path) override;
    // Looks at `stop` between blocks of the file.
    std::string GetHashUntil(const ioPath& path, const std::atomic<bool>& stop) override;
};

}  // namespace Zarvel::PDF
