#include "EngineTestSupport.h"

#include "MuPdf.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <atomic>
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

}  // namespace
}  // namespace Zarvel::PDF::Testing
