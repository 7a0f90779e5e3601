#include "WorkerPool.h"

#include "PageWorkers.h"

namespace Zarvel::PDF::Core {

WorkerPool::WorkerPool(unsigned count, std::chrono::milliseconds pageWorkerIdle)
    : size(count), pageWorkers(std::make_shared<PageWorkerSet>(*this, count, pageWorkerIdle)) {
    // The first thread makes the others: each is given its stack and thread-local storage as it
    // is made, which the caller (the GUI thread, while the program starts) need not wait for.
    first = std::thread([this] {
        {
            std::lock_guard<std::mutex> guard(mutex);
            for (unsigned i = 1; i < size && !stopping; ++i)
                others.emplace_back([this] { Run(); });
        }
        Run();
    });
}

WorkerPool::~WorkerPool() {
    pageWorkers->Detach();
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
        jobs.clear();
        backgroundJobs.clear();
        later.clear();
    }
    wake.notify_all();
    // Once the first has ended, no other is made any more.
    first.join();
    for (std::thread& thread : others)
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

void WorkerPool::SubmitAfter(std::chrono::milliseconds delay, std::function<void()> job, Priority priority) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (stopping)
            return;
        later.emplace(std::chrono::steady_clock::now() + delay, Later{std::move(job), priority});
    }
    // A thread that waits for an earlier time goes on waiting; one may have to wait for this.
    wake.notify_one();
}

void WorkerPool::QueueDueLocked(std::chrono::steady_clock::time_point now) {
    bool queued = false;
    while (!later.empty() && later.begin()->first <= now) {
        Later& due = later.begin()->second;
        (due.priority == Priority::Background ? backgroundJobs : jobs).push_back(std::move(due.job));
        later.erase(later.begin());
        queued = true;
    }
    // Threads waiting without a time of their own learn of them too.
    if (queued)
        wake.notify_all();
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            for (;;) {
                if (stopping)
                    return;
                QueueDueLocked(std::chrono::steady_clock::now());
                if (!jobs.empty() || !backgroundJobs.empty())
                    break;
                if (later.empty()) {
                    wake.wait(lock);
                } else {
                    // A copy: the wait reads the time again after waking, when another thread
                    // may have taken that job and freed its entry.
                    const auto until = later.begin()->first;
                    wake.wait_until(lock, until);
                }
            }
            auto& queue = jobs.empty() ? backgroundJobs : jobs;
            job = std::move(queue.front());
            queue.pop_front();
        }
        job();
    }
}

}  // namespace Zarvel::PDF::Core
