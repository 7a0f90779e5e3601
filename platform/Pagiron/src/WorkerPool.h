#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Zarvel::PDF::Core {

// A fixed set of threads taking jobs in order; background jobs only while no other job waits.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    enum class Priority { Normal, Background };
    void Submit(std::function<void()> job, Priority priority = Priority::Normal);
    unsigned Size() const { return static_cast<unsigned>(threads.size()); }

private:
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::deque<std::function<void()>> backgroundJobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace Zarvel::PDF::Core
