#include "RenderLane.h"

#include "WorkerPool.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include <time.h>

namespace Zarvel::PDF::Core {
namespace {

double ThreadCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

}  // namespace

WidthGauge::WidthGauge(unsigned widest_) : widest(std::max(1u, widest_)) {}

void WidthGauge::StartTrial() {
    width = 1;
    decided = false;
    alone = beside = 0;
    aloneSeconds = besideSeconds = 0;
    aloneCpu = besideCpu = 0;
}

void WidthGauge::RecordApart() {
    apart = true;
    width = widest;
}

void WidthGauge::Record(unsigned together, double seconds, double cpuSeconds) {
    if (widest <= 1 || seconds < 0)
        return;
    if (apart) {
        apart = false;
        StartTrial();
    }
    if (decided) {
        if (++sinceDecided >= kTrialEvery)
            StartTrial();
        return;
    }
    if (together <= 1) {
        ++alone;
        aloneSeconds += seconds;
        aloneCpu += cpuSeconds;
    } else {
        ++beside;
        besideSeconds += seconds / together;
        besideCpu += cpuSeconds;
    }
    if (width == 1 && alone >= kAloneSamples) {
        width = widest;  // now try the others
        return;
    }
    if (beside < kBesideSamples)
        return;
    decided = true;
    sinceDecided = 0;
    const double perPageAlone = aloneSeconds / std::max(alone, 1);
    const double perPageBeside = besideSeconds / beside;
    const double cpuAlone = aloneCpu / std::max(alone, 1);
    const double cpuBeside = besideCpu / beside;
    // Processor time grown by no more than the time shrank: cpuBeside / cpuAlone <= alone / beside.
    const bool pays = perPageBeside < kKeepBelow * perPageAlone && cpuBeside * perPageBeside <= cpuAlone * perPageAlone;
    width = pays ? widest : 1;
    VLOG(1) << "Drawing pages on " << width << " worker(s): " << perPageAlone * 1000 << " ms a page alone ("
            << cpuAlone * 1000 << " ms processor time), " << perPageBeside * 1000 << " ms a page side by side ("
            << cpuBeside * 1000 << " ms)";
}

struct RenderLane::Shared : std::enable_shared_from_this<Shared> {
    explicit Shared(WorkerPool& pool_) : pool(pool_), gauge(pool_.Size()) {}

    // Starts workers up to the width while more jobs wait than workers are free to take them;
    // called with the mutex held.
    void StartWorkersLocked() {
        while (workers < gauge.Width() && workers - drawing < jobs.size()) {
            ++workers;
            pool.Submit([self = shared_from_this()] { self->Work(); });
        }
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!jobs.empty() && workers <= gauge.Width()) {
            std::function<Drawn()> job = std::move(jobs.front());
            jobs.pop_front();
            const unsigned together = ++drawing;
            lock.unlock();
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuSeconds();
            const Drawn drawn = job();
            const double cpuTook = ThreadCpuSeconds() - cpuStart;
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            lock.lock();
            // A page drawn beside others counts as beside them even when they started after it.
            const unsigned most = std::max(together, drawing);
            --drawing;
            if (drawn == Drawn::Shared)
                gauge.Record(most, took.count(), cpuTook);
            else if (drawn == Drawn::Apart)
                gauge.RecordApart();
            StartWorkersLocked();
        }
        --workers;
    }

    WorkerPool& pool;
    std::mutex mutex;
    std::deque<std::function<RenderLane::Drawn()>> jobs;
    WidthGauge gauge;
    unsigned workers = 0;  // pool jobs of this lane, queued or running
    unsigned drawing = 0;  // jobs running now
};

RenderLane::RenderLane(WorkerPool& pool) : shared(std::make_shared<Shared>(pool)) {}

RenderLane::~RenderLane() {
    // Queued jobs only hold weak references to their document; dropping them is enough.
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->jobs.clear();
}

void RenderLane::Submit(std::function<Drawn()> job) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->jobs.push_back(std::move(job));
    shared->StartWorkersLocked();
}

}  // namespace Zarvel::PDF::Core
