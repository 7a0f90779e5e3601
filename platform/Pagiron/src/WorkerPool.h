#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Zarvel::PDF::Core {

class PageWorkerSet;

// A fixed set of threads taking jobs in order; background jobs only while no other job waits.
// The documents drawn on it share its page workers, at most one a thread.
class WorkerPool {
public:
    // Page workers left unused this long close.
    static constexpr std::chrono::milliseconds kPageWorkerIdle{5000};

    explicit WorkerPool(unsigned threads, std::chrono::milliseconds pageWorkerIdle = kPageWorkerIdle);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    enum class Priority { Normal, Background };
    void Submit(std::function<void()> job, Priority priority = Priority::Normal);
    // Queues the job once the delay has passed.
    void SubmitAfter(std::chrono::milliseconds delay, std::function<void()> job, Priority priority = Priority::Normal);
    unsigned Size() const { return size; }

    const std::shared_ptr<PageWorkerSet>& PageWorkers() const { return pageWorkers; }

private:
    void Run();
    // Moves the delayed jobs whose time has come to their queues.
    void QueueDueLocked(std::chrono::steady_clock::time_point now);

    struct Later {
        std::function<void()> job;
        Priority priority;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::deque<std::function<void()>> backgroundJobs;
    std::multimap<std::chrono::steady_clock::time_point, Later> later;
    bool stopping = false;
    const unsigned size;
    std::thread first;
    std::vector<std::thread> others;  // made by the first, under the mutex
    std::shared_ptr<PageWorkerSet> pageWorkers;
};

}  // namespace Zarvel::PDF::Core
