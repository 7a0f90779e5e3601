#pragma once

#include <Docfila/IHashCalculator.h>

namespace Zarvel::PDF {

// MD5 of a file as lower-case hex; empty when the file is missing or cannot be read to the end.
class Md5HashCalculator : public IHashCalculator {
public:
    std::string GetHash(const ioPath& path) override;
};

}  // namespace Zarvel::PDF
