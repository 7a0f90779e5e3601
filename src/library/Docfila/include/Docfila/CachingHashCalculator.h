#pragma once

#include <Docfila/IHashCalculator.h>

#include <memory>
#include <vector>

namespace Zarvel::PDF {

// Remembers each file's hash with the size and modification time it was computed for, and
// reads the file again only when one of them has changed (or the file is gone). Safe to call
// from several threads.
class CachingHashCalculator : public IHashCalculator {
public:
    explicit CachingHashCalculator(std::shared_ptr<IHashCalculator> hasher);
    ~CachingHashCalculator() override;

    std::string GetHash(const ioPath& path) override;
    std::string GetHashUntil(const ioPath& path, const std::atomic<bool>& stop) override;
    // Another calculator over the same remembered hashes.
    std::shared_ptr<CachingHashCalculator> Share() const;
    // Hashes the files in the global thread pool, so that later calls find them known.
    void Prefetch(std::vector<ioPath> paths);
    // Ends the background hashing of every calculator over these hashes at once (the file
    // being read is left unhashed) and returns when it has ended; later prefetches do nothing.
    // At the program's end, which then does not wait for large files being read.
    void StopPrefetch();

private:
    struct Impl;
    explicit CachingHashCalculator(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF
