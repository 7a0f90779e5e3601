#include "EngineTestSupport.h"

#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace Zarvel::PDF::Testing {
namespace {

// The state letter of a thread of this process: R running or runnable, S asleep, ...
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');  // the name in brackets may hold spaces
    return name == std::string::npos || name + 2 >= text.size() ? '?' : text[name + 2];
}

double CpuSeconds(std::thread& thread) {
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// The callbacks MuPDF takes its locks with (its fz_lock checks lock order too in debug builds).
void Take(fz_context* ctx) { ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE); }
void GiveBack(fz_context* ctx) { ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE); }

// MuPDF's locks as the engine gives them to MuPDF.
TEST(MuPdfLockTest, AWaiterSleepsUntilTheLockIsGivenBack) {
    fz_context* ctx = Core::Mu::Context();
    Take(ctx);
    std::atomic<pid_t> waiter{0};
    std::atomic<bool> taken{false};
    std::thread thread([&] {
        fz_context* own = Core::Mu::Context();
        waiter = static_cast<pid_t>(syscall(SYS_gettid));
        Take(own);
        taken = true;
        GiveBack(own);
    });
    // One that spins or yields stays runnable however long it waits, and burns a core.
    const bool slept = WaitFor([&] { return waiter && ThreadState(waiter) == 'S'; }, 10000);
    const double cpu = CpuSeconds(thread);
    EXPECT_FALSE(taken);
    GiveBack(ctx);
    thread.join();
    EXPECT_TRUE(slept) << "the waiting thread never slept";
    EXPECT_GE(cpu, 0);
    EXPECT_LT(cpu, 0.05) << "the waiting thread used the processor while it waited";
    EXPECT_TRUE(taken);
}

TEST(MuPdfLockTest, ThreadsTakeTheLockOneAtATime) {
    constexpr int kThreads = 4, kRounds = 20000;
    long long counter = 0;  // guarded by the lock
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            fz_context* ctx = Core::Mu::Context();
            for (int i = 0; i < kRounds; ++i) {
                Take(ctx);
                // Read, a pause, then write: a second thread inside would lose counts.
                const long long seen = counter;
                for (volatile int pause = 0; pause < 20; pause = pause + 1) {
                }
                counter = seen + 1;
                GiveBack(ctx);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, kThreads * kRounds);
}

// A thread that takes a lock often enough has it biased to it, and takes it without a locked
// instruction; another thread that comes now and then takes the bias away. Neither may be let
// in beside the other while that happens.
TEST(MuPdfLockTest, ALockBiasedToOneThreadStillLetsOneThreadInAtATime) {
    constexpr int kBiasesToTakeAway = 4;
    constexpr int kMostRounds = 4000000;
    long long counter = 0;  // guarded by the lock
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> progress{0};
    std::atomic<bool> enough{false};
    int otherRounds = 0;
    int takenAway = 0;
    // Long sections: a second thread let in would most likely find the first one still there.
    const auto section = [&] {
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        const long long seen = counter;
        for (volatile int pause = 0; pause < 2000; pause = pause + 1) {
        }
        counter = seen + 1;
        inside.fetch_sub(1);
    };
    std::thread favoured([&] {
        fz_context* ctx = Core::Mu::Context();
        for (int i = 0; i < kMostRounds && !enough; ++i) {
            Take(ctx);
            // Counted inside, so the other thread comes while this one holds the lock.
            progress.store(i + 1, std::memory_order_relaxed);
            section();
            GiveBack(ctx);
        }
        enough = true;
    });
    std::thread other([&] {
        fz_context* ctx = Core::Mu::Context();
        // Each time after twice as many of the other thread's takings as before: soon enough for
        // it to have earned the bias again, whatever run that asks by now.
        for (int last = 0, wait = 1000; !enough; wait *= 2, ++otherRounds) {
            while (!enough && progress.load(std::memory_order_relaxed) < last + wait) {
            }
            last = progress.load(std::memory_order_relaxed);
            const unsigned long long before = Core::Mu::LockBiasesTakenAway();
            Take(ctx);
            section();
            GiveBack(ctx);
            if (Core::Mu::LockBiasesTakenAway() > before && ++takenAway == kBiasesToTakeAway)
                enough = true;
        }
    });
    favoured.join();
    other.join();
    EXPECT_FALSE(overlapped) << "two threads held the lock at once";
    EXPECT_EQ(counter, progress + otherRounds);
    EXPECT_EQ(takenAway, kBiasesToTakeAway) << "the lock was seldom biased, so this tested little";
}

// A thread that finds the lock held by the thread it is biased to sleeps, and wakes when that
// thread gives it back.
TEST(MuPdfLockTest, AWaiterForTheFavouredThreadSleepsUntilItGivesTheLockBack) {
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::atomic<pid_t> waiter{0};
    std::atomic<bool> taken{false};
    const unsigned long long takenAway = Core::Mu::LockBiasesTakenAway();
    std::thread favoured([&] {
        fz_context* ctx = Core::Mu::Context();
        // Alone, it earns the bias, however many takings that asks by now.
        for (int i = 0; i <= (1 << 20); ++i) {
            Take(ctx);
            GiveBack(ctx);
        }
        Take(ctx);
        held = true;
        while (!release)
            std::this_thread::yield();
        GiveBack(ctx);
    });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }, 10000));
    std::thread other([&] {
        fz_context* ctx = Core::Mu::Context();
        waiter = static_cast<pid_t>(syscall(SYS_gettid));
        Take(ctx);
        taken = true;
        GiveBack(ctx);
    });
    const bool slept = WaitFor([&] { return waiter && ThreadState(waiter) == 'S'; }, 10000);
    EXPECT_FALSE(taken);
    release = true;
    const bool woke = WaitFor([&] { return taken.load(); }, 10000);
    favoured.join();
    EXPECT_TRUE(slept) << "the waiting thread never slept";
    EXPECT_TRUE(woke) << "the waiting thread was not woken when the lock was given back";
    EXPECT_EQ(Core::Mu::LockBiasesTakenAway(), takenAway + 1) << "the lock was not biased to the holder";
    if (woke)
        other.join();
    else
        other.detach();  // asleep for good: the process ends with the test
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
