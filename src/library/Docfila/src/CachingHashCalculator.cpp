/*
 * Remembers the hash of each regular file next to its size and modification time, and asks the
 * wrapped hasher again only when one of them differs. Calculators made by Share hold the same
 * Impl, so they have the remembered hashes, the running background jobs and the stop flag in
 * common. The mutex guards the map and the job count. StopPrefetch is final: the flag is not
 * cleared again, and later Prefetch calls return at once.
 */
#include <Docfila/CachingHashCalculator.h>

#include <QThreadPool>

#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace Zarvel::PDF {

namespace {

struct Stamp {
    long long size = -1;
    long long seconds = 0;
    long long nanoseconds = 0;
    bool operator==(const Stamp& other) const {
        return size == other.size && seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

// Follows links, as the hash does: a link's hash is its target's.
bool StampOf(const std::string& path, Stamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    stamp = {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
             static_cast<long long>(st.st_mtim.tv_nsec)};
    return true;
}

}  // namespace

struct CachingHashCalculator::Impl {
    struct Known {
        Stamp stamp;
        std::string hash;
    };

    std::string GetHash(const ioPath& path, const std::atomic<bool>& stop) {
        const std::string key = path.utf8string();
        Stamp before;
        if (!StampOf(key, before)) {
            const std::lock_guard<std::mutex> lock(mutex);
            // A path that is gone or is no regular file loses its entry, so a file that comes back
            // with its old size and time is read again.
            known.erase(key);
            return hasher->GetHashUntil(path, stop);
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            const auto found = known.find(key);
            if (found != known.end() && found->second.stamp == before) {
                return found->second.hash;
            }
        }
        // The mutex is free during this read, so other threads can look up hashes meanwhile. Two
        // threads that miss the same file may both read it.
        std::string hash = hasher->GetHashUntil(path, stop);
        // A file written while it was read is hashed again next time.
        Stamp after;
        // An empty hash comes from a failed or stopped read and is not stored, so the next call
        // tries again.
        if (!hash.empty() && StampOf(key, after) && after == before) {
            const std::lock_guard<std::mutex> lock(mutex);
            known[key] = {before, hash};
        }
        return hash;
    }

    std::shared_ptr<IHashCalculator> hasher;
    std::mutex mutex;
    std::map<std::string, Known> known;
    // The background hashing: how many jobs run, and whether they are to end.
    std::atomic<bool> stopping{false};
    std::condition_variable ended;
    int running = 0;
};

CachingHashCalculator::CachingHashCalculator(std::shared_ptr<IHashCalculator> hasher)
    : impl(std::make_shared<Impl>()) {
    impl->hasher = std::move(hasher);
}

CachingHashCalculator::CachingHashCalculator(std::shared_ptr<Impl> impl) : impl(std::move(impl)) {}

CachingHashCalculator::~CachingHashCalculator() = default;

std::string CachingHashCalculator::GetHash(const ioPath& path) {
    const std::atomic<bool> never{false};
    return impl->GetHash(path, never);
}

std::string CachingHashCalculator::GetHashUntil(const ioPath& path, const std::atomic<bool>& stop) {
    return impl->GetHash(path, stop);
}

std::shared_ptr<CachingHashCalculator> CachingHashCalculator::Share() const {
    return std::shared_ptr<CachingHashCalculator>(new CachingHashCalculator(impl));
}

void CachingHashCalculator::Prefetch(std::vector<ioPath> paths) {
    {
        const std::lock_guard<std::mutex> lock(impl->mutex);
        if (paths.empty() || impl->stopping) {
            return;
        }
        // Counted before the job is queued and under the mutex that StopPrefetch sets the flag
        // with, so a stop either waits for this job or keeps it from being queued.
        ++impl->running;
    }
    // The pool holds the remembered hashes for as long as it works on them.
    QThreadPool::globalInstance()->start([impl = impl, paths = std::move(paths)] {
        for (const ioPath& path : paths) {
            if (impl->stopping) {
                break;
            }
            // The returned hash is dropped; the call is made for the entry it leaves in the map.
            // Passing the flag lets a stop break off inside a file, not just between files.
            impl->GetHash(path, impl->stopping);
        }
        const std::lock_guard<std::mutex> lock(impl->mutex);
        --impl->running;
        impl->ended.notify_all();
    });
}

void CachingHashCalculator::StopPrefetch() {
    std::unique_lock<std::mutex> lock(impl->mutex);
    impl->stopping = true;
    // Waiting releases the mutex, which a job needs to lower the count. Jobs still queued in the
    // pool are counted too, so each must get a thread before this returns.
    impl->ended.wait(lock, [this] { return impl->running == 0; });
}

}  // namespace Zarvel::PDF
