#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace Zarvel::PDF::Core {

class PageWorkers;
class SourceFile;
class WorkerPool;
struct PageWorker;  // a context of its own with its copy of one document's file

// The page workers of every document drawn on one pool. A pool thread draws on one worker at a
// time, so at most the pool's width are open at once over all documents. A document that needs
// one when all are open closes the unused one used longest ago of another document that is not
// drawing now (of any other document, while it has none of its own), or else draws on the
// shared path: two documents drawn at once do not take turns closing each other's workers.
// A worker left unused for the idle time closes, and the memory it held goes back to the system.
class PageWorkerSet : public std::enable_shared_from_this<PageWorkerSet> {
public:
    PageWorkerSet(WorkerPool& pool, unsigned width, std::chrono::milliseconds idle);
    ~PageWorkerSet();
    PageWorkerSet(const PageWorkerSet&) = delete;
    PageWorkerSet& operator=(const PageWorkerSet&) = delete;

    // Workers open now (their file read), over all documents.
    unsigned Open() const;
    // The pool is going: no closing of idle workers is scheduled on it from now on.
    void Detach();

private:
    friend class PageWorkers;
    // Whether the worker may be closed to make room for one of the document.
    bool MayCloseLocked(const PageWorker& worker, const PageWorkers& forDocument) const;
    void ScheduleCloseLocked();
    void CloseIdle();

    const unsigned width;
    const std::chrono::milliseconds idle;
    mutable std::mutex mutex;  // guards the workers of every document of the set
    WorkerPool* pool;
    std::vector<std::unique_ptr<PageWorker>> workers;  // those being opened included
    bool closeScheduled = false;
};

// Page images of one document drawn side by side without MuPDF's process-wide locks. Each worker
// has a context of its own (its own store and glyph cache, no locks) and its own read-only copy
// of the document's file, opened the first time more pages are drawn at once than the document
// has workers open (the first one beside the document's first pages, which the shared path
// draws meanwhile). Drawing on a worker is only right while the document in memory is what the
// file holds; the caller decides that, the workers read the very bytes the document was read
// from (its SourceFile), while they are unchanged, and check that each page is where the
// document has it.
class PageWorkers {
public:
    // Workers of the set for the document (id for its log lines) read from source.
    PageWorkers(long long documentId, std::shared_ptr<const SourceFile> source, std::shared_ptr<PageWorkerSet> set);
    ~PageWorkers();
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    // Each worker's store holds at most this much of fonts, images and other resources.
    static constexpr size_t kStoreBytes = size_t(32) << 20;

    // A worker lent to the calling thread until the lease ends, which must be before these
    // workers go; an empty lease when they are stopped, none could be opened or the set has
    // none to spare.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();
        explicit operator bool() const { return worker != nullptr; }

    private:
        friend class PageWorkers;
        Lease(PageWorkers* from, PageWorker* lent) : owner(from), worker(lent) {}
        PageWorkers* owner = nullptr;
        PageWorker* worker = nullptr;
    };
    Lease Borrow();

    // Draws the page at index, which must be the file's object pageObject, scaled into the
    // white BGRA buffer. False (the buffer then undefined) when no worker could draw it: no
    // lease could be had, the page is elsewhere in the file or MuPDF failed on it.
    bool Draw(int index, int pageObject, bool print, int width, int height, unsigned char* data,
              std::ptrdiff_t stride);

    // Aborts the pages being drawn and closes every worker; none opens after it. The idle ones
    // are freed on the pool when asked and the set has one, else at once.
    void Stop(bool freeInBackground);

    // Workers of the document open now (their file read), idle or drawing.
    unsigned Open() const;
    // Whether a worker may still open: not stopped, and no worker failed to read the file.
    bool CanOpen() const;

private:
    void GiveBack(PageWorker* worker);
    bool OpenWorker(PageWorker* worker) const;

    const long long documentId;
    const std::shared_ptr<const SourceFile> source;
    const std::shared_ptr<PageWorkerSet> set;

    // Guarded by the set's mutex.
    bool stopped = false;
    bool failed = false;  // a worker could not open the file: the shared path from now on
};

}  // namespace Zarvel::PDF::Core
