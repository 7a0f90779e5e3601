#include "PageWorkers.h"

#include "MuPdf.h"

#include <glog/logging.h>

#include <algorithm>
#include <thread>

namespace Zarvel::PDF::Core {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

struct PageWorkers::Worker {
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    Mu::Cookie* cookie = nullptr;  // of the page being drawn
    bool busy = false;
    std::thread::id lastThread;

    ~Worker() {
        if (ctx) {
            Mu::DropDocument(ctx, doc);
            Mu::DropSeparateContext(ctx);
        }
        if (cookie)
            Mu::DeleteCookie(cookie);
    }
};

PageWorkers::PageWorkers(long long documentId_, std::string path_, unsigned most_)
    : documentId(documentId_), path(std::move(path_)), most(most_) {
    fileKnown = stat(path.c_str(), &file) == 0;
}

PageWorkers::~PageWorkers() { Stop(); }

unsigned PageWorkers::Open() const {
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<unsigned>(std::count_if(workers.begin(), workers.end(), [](const auto& w) { return w->ctx; }));
}

bool PageWorkers::OpenWorker(Worker* worker) const {
    // A file replaced or rewritten since the document was opened no longer shows its pages.
    struct stat now {};
    if (!fileKnown || stat(path.c_str(), &now) != 0 || !SameFile(now, file))
        return false;
    worker->ctx = Mu::NewSeparateContext(kStoreBytes);
    if (!worker->ctx)
        return false;
    // Without a password: a document that needs one stays on the shared path.
    Mu::Opened result;
    if (Mu::OpenPdf(worker->ctx, path, std::string(), &result) != Mu::OpenResult::Opened)
        return false;
    worker->doc = result.doc;
    return true;
}

PageWorkers::Worker* PageWorkers::Take() {
    std::unique_lock<std::mutex> lock(mutex);
    if (stopped || failed)
        return nullptr;
    // The worker this thread used last: what its context allocated is freed in the same
    // allocator arena, without taking another thread's arena lock.
    Worker* idle = nullptr;
    for (auto& worker : workers)
        if (!worker->busy && worker->ctx && (!idle || worker->lastThread == std::this_thread::get_id()))
            idle = worker.get();
    if (!idle && workers.size() < most) {
        workers.push_back(std::make_unique<Worker>());
        Worker* opening = workers.back().get();
        opening->busy = true;
        lock.unlock();
        const bool ok = OpenWorker(opening);
        lock.lock();
        if (!ok && !failed)
            LOG(INFO) << "Document " << documentId << " is drawn on the shared context: a worker could not open its file";
        failed = failed || !ok;
        if (!ok || stopped) {
            workers.erase(std::find_if(workers.begin(), workers.end(), [&](const auto& w) { return w.get() == opening; }));
            return nullptr;
        }
        idle = opening;
    }
    if (!idle)
        return nullptr;
    idle->busy = true;
    idle->lastThread = std::this_thread::get_id();
    idle->cookie = Mu::NewCookie();
    return idle;
}

void PageWorkers::GiveBack(Worker* worker) {
    std::unique_ptr<Worker> closing;
    {
        std::lock_guard<std::mutex> guard(mutex);
        Mu::DeleteCookie(worker->cookie);
        worker->cookie = nullptr;
        worker->busy = false;
        if (!stopped)
            return;
        auto it = std::find_if(workers.begin(), workers.end(), [&](const auto& w) { return w.get() == worker; });
        closing = std::move(*it);
        workers.erase(it);
    }
}

bool PageWorkers::Draw(int index, int pageObject, bool print, int width, int height, unsigned char* data,
                       std::ptrdiff_t stride) {
    Worker* worker = Take();
    if (!worker)
        return false;
    Mu::LogScope scope(documentId);
    // The index was read from the document a moment ago: an edit since may have moved the page.
    const bool drawn = Mu::LookupPageObject(worker->ctx, worker->doc, index) == pageObject &&
                       Mu::RenderPage(worker->ctx, worker->doc, index, print, width, height, data, stride,
                                      worker->cookie);
    GiveBack(worker);
    return drawn;
}

void PageWorkers::Stop() {
    std::vector<std::unique_ptr<Worker>> closing;
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopped = true;
        // A busy worker is closed when given back, one being opened by the thread opening it.
        for (auto& worker : workers) {
            if (!worker->busy)
                closing.push_back(std::move(worker));
            else if (worker->cookie)
                Mu::AbortCookie(worker->cookie);
        }
        workers.erase(std::remove(workers.begin(), workers.end(), nullptr), workers.end());
    }
}

}  // namespace Zarvel::PDF::Core
