#pragma once

#include <Docfila/IHashCalculator.h>

#include <memory>

namespace Zarvel::PDF {

// Remembers each file's hash with the size and modification time it was computed for, and
// reads the file again only when one of them has changed (or the file is gone). Safe to call
// from several threads.
class CachingHashCalculator : public IHashCalculator {
public:
    explicit CachingHashCalculator(std::shared_ptr<IHashCalculator> hasher);
    ~CachingHashCalculator() override;

    std::string GetHash(const ioPath& path) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF
