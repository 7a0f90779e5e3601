/*
 * Lends out MuPDF contexts, each with its own parsed copy of a document's file, so that several
 * threads can draw pages at once. Draw borrows a worker, checks that the page is where the caller
 * expects it, renders without holding the mutex, and the lease gives the worker back. All workers
 * sit in the set's one list under the set's one mutex, which also guards each document's stopped
 * and failed flags. The busy flag decides who may free a worker: an idle one can be taken by
 * whoever holds the mutex, a busy one only by the thread using it.
 */
#include "PageWorkers.h"

#include "MuPdf.h"
#include "SourceFile.h"
#include "WorkerPool.h"

#include <glog/logging.h>

#include <algorithm>
#include <malloc.h>
#include <optional>
#include <thread>
#include <utility>

namespace Zarvel::PDF::Core {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct PageWorker {
    explicit PageWorker(const PageWorkers* owner_) : owner(owner_) {}
    // The document is dropped through its context, so it has to go first. The context is null when
    // opening ended before one was made.
    ~PageWorker() {
        if (ctx) {
            Mu::DropDocument(ctx, doc);
            Mu::DropSeparateContext(ctx);
        }
        if (cookie)
            Mu::DeleteCookie(cookie);
    }

    const PageWorkers* const owner;
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    Mu::Cookie* cookie = nullptr;  // of the page being drawn
    bool busy = false;             // lent out, or being opened
    bool opened = false;           // its file is read: it can draw
    std::thread::id lastThread;
    Clock::time_point lastUsed;
};

// ---- The set ------------------------------------------------------------------------------

PageWorkerSet::PageWorkerSet(WorkerPool& pool_, unsigned width_, std::chrono::milliseconds idle_)
    : width(width_), idle(idle_), pool(&pool_) {}

// Every document has stopped by now: its workers went with it.
PageWorkerSet::~PageWorkerSet() = default;

unsigned PageWorkerSet::Open() const {
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<unsigned>(std::count_if(workers.begin(), workers.end(), [](const auto& w) { return w->opened; }));
}

void PageWorkerSet::Detach() {
    std::lock_guard<std::mutex> guard(mutex);
    pool = nullptr;
}

// Say A draws on one worker and has three idle. B, with none, may take an idle one of A's; once B
// has one, A's are left alone until A stops drawing.
bool PageWorkerSet::MayCloseLocked(const PageWorker& worker, const PageWorkers& forDocument) const {
    if (worker.busy)
        return false;
    bool hasOne = false, ownerDrawing = false;
    for (const auto& w : workers) {
        hasOne = hasOne || w->owner == &forDocument;
        ownerDrawing = ownerDrawing || (w->owner == worker.owner && w->busy);
    }
    return !hasOne || !ownerDrawing;
}

// At most one closing task is pending, timed for the worker unused longest: with an idle time of
// 1000 ms and a last use 300 ms ago it waits 700 ms. Called with the mutex held.
void PageWorkerSet::ScheduleCloseLocked() {
    if (closeScheduled || !pool)
        return;
    std::optional<Clock::time_point> oldest;
    for (const auto& worker : workers)
        if (!worker->busy && (!oldest || worker->lastUsed < *oldest))
            oldest = worker->lastUsed;
    if (!oldest)
        return;  // the next one given back schedules it
    closeScheduled = true;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*oldest + idle - Clock::now());
    // The weak reference lets the set go while the task still waits; the task then does nothing.
    pool->SubmitAfter(std::max(wait, std::chrono::milliseconds(0)), [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->CloseIdle();
    }, WorkerPool::Priority::Background);
}

void PageWorkerSet::CloseIdle() {
    std::vector<std::unique_ptr<PageWorker>> closing;
    {
        std::lock_guard<std::mutex> guard(mutex);
        closeScheduled = false;
        const Clock::time_point now = Clock::now();
        for (auto& worker : workers)
            if (!worker->busy && now - worker->lastUsed >= idle)
                closing.push_back(std::move(worker));
        // The workers moved out left null pointers behind. They must be gone before
        // ScheduleCloseLocked, which looks into each entry.
        workers.erase(std::remove(workers.begin(), workers.end(), nullptr), workers.end());
        ScheduleCloseLocked();
    }
    if (closing.empty())
        return;
    // Freed after the mutex is released, so that borrowing threads need not wait, and before the
    // trim, which can only return memory already freed.
    closing.clear();
    // The workers' stores were spread over the pool threads' allocator arenas.
    malloc_trim(0);
}

// ---- A document's workers -----------------------------------------------------------------

PageWorkers::Lease::Lease(Lease&& other) noexcept : owner(other.owner), worker(other.worker) {
    other.worker = nullptr;
}

// The worker held so far is given back first, or it would stay busy for good. Leaving the other
// lease empty makes sure that a worker is given back once.
PageWorkers::Lease& PageWorkers::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        if (worker)
            owner->GiveBack(worker);
        owner = other.owner;
        worker = std::exchange(other.worker, nullptr);
    }
    return *this;
}

PageWorkers::Lease::~Lease() {
    if (worker)
        owner->GiveBack(worker);
}

PageWorkers::PageWorkers(long long documentId_, std::shared_ptr<const SourceFile> source_,
                         std::shared_ptr<PageWorkerSet> set_)
    : documentId(documentId_), source(std::move(source_)), set(std::move(set_)) {}

PageWorkers::~PageWorkers() { Stop(false); }

bool PageWorkers::CanOpen() const {
    std::lock_guard<std::mutex> guard(set->mutex);
    return !stopped && !failed;
}

unsigned PageWorkers::Open() const {
    std::lock_guard<std::mutex> guard(set->mutex);
    return static_cast<unsigned>(std::count_if(set->workers.begin(), set->workers.end(),
                                               [this](const auto& w) { return w->owner == this && w->opened; }));
}

// Reads the file and so runs without the mutex. On failure the worker may be half filled; its
// destructor frees what there is.
bool PageWorkers::OpenWorker(PageWorker* worker) const {
    // A file rewritten in place since the document was read no longer shows its pages.
    if (!source->Unchanged())
        return false;
    worker->ctx = Mu::NewSeparateContext(kStoreBytes);
    if (!worker->ctx)
        return false;
    // Without a password: a document that needs one stays on the shared path.
    Mu::Opened result;
    if (Mu::OpenPdf(worker->ctx, source->ReadPath(), std::string(), &result) != Mu::OpenResult::Opened)
        return false;
    worker->doc = result.doc;
    return true;
}

PageWorkers::Lease PageWorkers::Borrow() {
    std::vector<std::unique_ptr<PageWorker>>& workers = set->workers;
    std::unique_lock<std::mutex> lock(set->mutex);
    if (stopped || failed)
        return {};
    // The worker this thread used last: what its context allocated is freed in the same
    // allocator arena, without taking another thread's arena lock.
    PageWorker* idle = nullptr;
    // Takes the first idle worker found, then lets one that this thread used last replace it.
    for (auto& worker : workers)
        if (worker->owner == this && !worker->busy && (!idle || worker->lastThread == std::this_thread::get_id()))
            idle = worker.get();
    if (!idle) {
        std::unique_ptr<PageWorker> making_room;
        // Workers still being opened are in the list and count towards the width, so two threads
        // opening at once cannot exceed it.
        if (workers.size() >= set->width) {
            auto oldest = workers.end();
            for (auto it = workers.begin(); it != workers.end(); ++it)
                if (set->MayCloseLocked(**it, *this) && (oldest == workers.end() || (*it)->lastUsed < (*oldest)->lastUsed))
                    oldest = it;
            if (oldest == workers.end())
                return {};  // the others are drawing: the shared path
            // Taken out under the mutex but freed after unlocking, and before the new file is
            // read, so that both copies are not held together.
            making_room = std::move(*oldest);
            workers.erase(oldest);
        }
        workers.push_back(std::make_unique<PageWorker>(this));
        PageWorker* opening = workers.back().get();
        // Busy before the mutex is let go: nobody else can borrow, close or move the worker out
        // while its file is read.
        opening->busy = true;
        lock.unlock();
        making_room.reset();
        const bool ok = OpenWorker(opening);
        lock.lock();
        if (!ok && !failed)
            LOG(INFO) << "Document " << documentId << " is drawn on the shared context: a worker could not open its file";
        failed = failed || !ok;
        // Stop may have run meanwhile. It leaves a busy worker in the list, so this thread must
        // remove it. The list may have shifted too, hence the new search by pointer.
        if (!ok || stopped) {
            auto it = std::find_if(workers.begin(), workers.end(), [&](const auto& w) { return w.get() == opening; });
            std::unique_ptr<PageWorker> closing = std::move(*it);
            workers.erase(it);
            // Unlocked by hand so that the worker, destroyed on return, is freed outside the
            // mutex.
            lock.unlock();
            return {};
        }
        opening->opened = true;
        idle = opening;
    }
    idle->busy = true;
    idle->lastThread = std::this_thread::get_id();
    idle->cookie = Mu::NewCookie();
    return Lease(this, idle);
}

void PageWorkers::GiveBack(PageWorker* worker) {
    // Declared before the guard and so destroyed after it: a worker closed here is freed with the
    // mutex released.
    std::unique_ptr<PageWorker> closing;
    std::lock_guard<std::mutex> guard(set->mutex);
    // Deleted and cleared under the mutex, so that Stop cannot abort a cookie that is gone.
    Mu::DeleteCookie(worker->cookie);
    worker->cookie = nullptr;
    worker->busy = false;
    worker->lastUsed = Clock::now();
    if (!stopped) {
        set->ScheduleCloseLocked();
        return;
    }
    auto it = std::find_if(set->workers.begin(), set->workers.end(), [&](const auto& w) { return w.get() == worker; });
    closing = std::move(*it);
    set->workers.erase(it);
}

bool PageWorkers::Draw(int index, int pageObject, bool print, int width, int height, unsigned char* data,
                       std::ptrdiff_t stride) {
    Lease lease = Borrow();
    if (!lease)
        return false;
    PageWorker* worker = lease.worker;
    Mu::LogScope scope(documentId);
    // The index was read from the document a moment ago: an edit since may have moved the page.
    return Mu::LookupPageObject(worker->ctx, worker->doc, index) == pageObject &&
           Mu::RenderPage(worker->ctx, worker->doc, index, pageObject, print, width, height, data, stride, worker->cookie);
}

void PageWorkers::Stop(bool freeInBackground) {
    // Outlives the guard, so without a background task the workers are freed here after the mutex
    // is released. With one, the task shares the vector. A second call, as from the destructor,
    // finds no idle workers left.
    auto closing = std::make_shared<std::vector<std::unique_ptr<PageWorker>>>();
    std::lock_guard<std::mutex> guard(set->mutex);
    stopped = true;
    // A busy worker is closed when given back, one being opened by the thread opening it.
    for (auto& worker : set->workers) {
        if (worker->owner != this)
            continue;
        if (!worker->busy)
            closing->push_back(std::move(worker));
        else if (worker->cookie)
            Mu::AbortCookie(worker->cookie);
    }
    set->workers.erase(std::remove(set->workers.begin(), set->workers.end(), nullptr), set->workers.end());
    // Each holds a parsed copy of the file: freeing a long document's takes a while.
    if (freeInBackground && set->pool && !closing->empty())
        set->pool->Submit([closing] {
            closing->clear();
            malloc_trim(0);
        }, WorkerPool::Priority::Background);
}

}  // namespace Zarvel::PDF::Core
