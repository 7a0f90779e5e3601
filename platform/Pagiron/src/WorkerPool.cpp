#include "WorkerPool.h"

namespace Zarvel::PDF::Core {

WorkerPool::WorkerPool(unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
        jobs.clear();
        backgroundJobs.clear();
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void WorkerPool::Submit(std::function<void()> job, Priority priority) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (stopping)
            return;
        (priority == Priority::Background ? backgroundJobs : jobs).push_back(std::move(job));
    }
    wake.notify_one();
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty() || !backgroundJobs.empty(); });
            if (stopping)
                return;
            auto& queue = jobs.empty() ? backgroundJobs : jobs;
            job = std::move(queue.front());
            queue.pop_front();
        }
        job();
    }
}

}  // namespace Zarvel::PDF::Core
