/*
 * Checks the MD5 calculator on real files and the caching one through two substitute hashers. One
 * counts its reads, which tells a remembered hash from a fresh read; the other stays inside a read
 * until it is stopped, so a stop can be tested in the middle of a file. Prefetch works on the
 * global thread pool, so the tests wait for that pool or for a signal from the hasher before they
 * look at results.
 */
#include <Docfila/CachingHashCalculator.h>
#include <Docfila/Md5HashCalculator.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <sys/stat.h>
#include <utime.h>

namespace Zarvel::PDF {
namespace {

using ::Zarvel::Test::TempDir;

TEST(Md5HashCalculator, HashesFilesAndGivesEmptyForWhatCannotBeRead) {
    TempDir dir;
    const struct {
        ioPath path;
        std::string expected;
    } cases[] = {
        {dir.writeFile("known.txt", "The quick brown fox jumps over the lazy dog").toStdString(),
         "9e107d9d372bb6826bd81d3542a419d6"},
        {dir.writeFile("empty.txt", {}).toStdString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {dir.filePathUtf8("missing.txt"), ""},
        {dir.makeDir("folder").toStdString(), ""},
    };
    Md5HashCalculator calculator;
    // Set from the start, so even the readable files must give an empty string.
    const std::atomic<bool> stopped{true};
    for (const auto& c : cases) {
        EXPECT_EQ(calculator.GetHash(c.path), c.expected) << c.path;
        EXPECT_EQ(calculator.GetHashUntil(c.path, stopped), "") << c.path;
    }
}

// Counts the reads of the real hasher.
struct CountingHasher : IHashCalculator {
    // The cache calls GetHashUntil, which is not overridden here, so the count relies on the
    // inherited one calling this method.
    std::string GetHash(const ioPath& path) override {
        ++reads;
        return Md5HashCalculator().GetHash(path);
    }
    // A plain int is enough: the test looks at it only after the pool is done, and later reads
    // happen on the test's own thread.
    int reads = 0;
};

// The file is read again only when its size or modification time moved, or it was gone.
TEST(CachingHashCalculator, ReadsAFileAgainOnlyWhenItsSizeOrTimeChanged) {
    TempDir dir;
    const std::string path = dir.writeFile("doc.pdf", "first").toStdString();
    auto counting = std::make_shared<CountingHasher>();
    CachingHashCalculator original(counting);
    // Calculators shared from one know what each of them learnt.
    const auto shared = original.Share();
    const auto cache = original.Share();
    const auto setTime = [&](long seconds) {
        // utime takes whole seconds, so a time set again matches the remembered one down to the
        // nanoseconds.
        const struct utimbuf times {seconds, seconds};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    };
    setTime(1000);
    // Read in the background first; the call after that finds the hash known.
    shared->Prefetch({ioPath(path)});
    // Without this wait the next GetHash could miss too and read the file a second time.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(counting->reads, 1);
    const std::string first = cache->GetHash(ioPath(path));
    EXPECT_EQ(first, Md5HashCalculator().GetHash(ioPath(path)));
    const struct {
        const char* name;
        std::function<void()> change;
        // The total of reads so far, including the one by Prefetch, not the reads of this step
        // alone.
        int reads;
    } steps[] = {
        {"unchanged", [] {}, 1},
        {"same size and time, other bytes (not seen, as intended)", [&] {
             // Five bytes like first, and the time is put back, so the stamp is equal and the old
             // hash is returned.
             dir.writeFile("doc.pdf", "firsT");
             setTime(1000);
         }, 1},
        {"touched", [&] { setTime(2000); }, 2},
        {"other size, same time", [&] {
             dir.writeFile("doc.pdf", "longer");
             setTime(2000);
         }, 3},
        {"removed", [&] { QFile::remove(QString::fromStdString(path)); }, 4},
        {"back with its old size and time", [&] {
             // The stamp equals the one from before the removal. The file is read only because
             // looking up the missing file erased its entry.
             dir.writeFile("doc.pdf", "longer");
             setTime(2000);
         }, 5},
    };
    for (const auto& step : steps) {
        step.change();
        const std::string hash = cache->GetHash(ioPath(path));
        EXPECT_EQ(counting->reads, step.reads) << step.name;
        // The first two steps read nothing new, the second one returning the old hash on purpose,
        // and a removed file has no hash to compare.
        if (step.reads > 1 && QFile::exists(QString::fromStdString(path))) {
            EXPECT_EQ(hash, Md5HashCalculator().GetHash(ioPath(path))) << step.name;
        }
    }
}

// Reads a file until it is told to stop, or for ten seconds.
struct StoppableHasher : IHashCalculator {
    std::string GetHash(const ioPath&) override { return "read"; }
    std::string GetHashUntil(const ioPath& path, const std::atomic<bool>& stop) override {
        std::unique_lock<std::mutex> lock(mutex);
        reading.push_back(path.utf8string());
        // Tells the test that a read has begun.
        changed.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop && std::chrono::steady_clock::now() < deadline) {
            // StopPrefetch does not notify this condition, so the flag is polled every 10 ms. The
            // deadline keeps a stop that does not arrive from hanging the test.
            changed.wait_for(lock, std::chrono::milliseconds(10));
        }
        sawStop = sawStop || stop;
        return stop ? std::string() : std::string("read");
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> reading;
    bool sawStop = false;
};

// A quit does not wait for the background reads: the file being read is left at once, unhashed,
// and the rest is not read.
TEST(CachingHashCalculator, StopPrefetchLeavesTheFileBeingRead) {
    TempDir dir;
    const std::string first = dir.writeFile("large.pdf", "large").toStdString();
    const std::string second = dir.writeFile("next.pdf", "next").toStdString();
    auto hasher = std::make_shared<StoppableHasher>();
    CachingHashCalculator cache(hasher);
    cache.Prefetch({ioPath(first), ioPath(second)});
    {
        std::unique_lock<std::mutex> lock(hasher->mutex);
        // The stop must come while the first file is being read; an earlier one could end the job
        // before it read anything.
        ASSERT_TRUE(hasher->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !hasher->reading.empty(); }));
    }
    cache.StopPrefetch();
    {
        const std::lock_guard<std::mutex> lock(hasher->mutex);
        EXPECT_TRUE(hasher->sawStop);
        // The job checks the flag again before each file, so next.pdf was not begun.
        EXPECT_EQ(hasher->reading, std::vector<std::string>{first});
    }
    // A prefetch after the stop reads nothing.
    cache.Prefetch({ioPath(second)});
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(hasher->reading.size(), 1u);
}

}  // namespace
}  // namespace Zarvel::PDF
