/*
 * Collects named start-up steps with their milliseconds since the process began and logs them as
 * one line. MarkStartupStep appends to a single mutex-guarded trace until FinishStartupTrace
 * closes it; marks and finishes that come later are dropped. The readers take the same mutex and
 * may run on other threads.
 */
#include <AppUtils/StartupTrace.h>

#include <glog/logging.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <time.h>
#include <unistd.h>

namespace Zarvel::App {
namespace {

// The process's start in nanoseconds of the boot-time clock: field 22 of /proc/self/stat, in
// clock ticks since boot. The command name (field 2) may hold spaces, so fields are counted
// from its closing parenthesis.
long long ProcessStartNs() {
    std::ifstream stat("/proc/self/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    // Skips the parenthesis and the space after it, so the first word read is field 3, where index
    // starts.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22) {
            const long ticks = sysconf(_SC_CLK_TCK);
            // With 100 ticks a second, a field of 250 gives 250 * 10000000 ns, 2.5 s after boot.
            return ticks > 0 ? std::stoll(field) * (1000000000LL / ticks) : -1;
        }
    }
    return -1;
}

long long BootTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Trace {
    std::mutex mutex;
    std::vector<std::pair<std::string, long long>> steps;
    bool finished = false;
};

Trace& TheTrace() {
    static Trace trace;
    return trace;
}

}  // namespace

long long MillisecondsSinceProcessStart() {
    // Worked out once. Without a start from /proc, the time of the first call takes its place.
    static const long long start = [] {
        const long long ns = ProcessStartNs();
        return ns >= 0 ? ns : BootTimeNs();
    }();
    return (BootTimeNs() - start) / 1000000;
}

void MarkStartupStep(const std::string& step) {
    // Taken before the lock, so that waiting for the mutex does not count into the step.
    const long long ms = MillisecondsSinceProcessStart();
    Trace& trace = TheTrace();
    const std::lock_guard<std::mutex> lock(trace.mutex);
    if (!trace.finished) {
        trace.steps.emplace_back(step, ms);
    }
}

void FinishStartupTrace(const std::string& lastStep) {
    const long long ms = MillisecondsSinceProcessStart();
    std::ostringstream line;
    {
        Trace& trace = TheTrace();
        const std::lock_guard<std::mutex> lock(trace.mutex);
        if (trace.finished) {
            return;
        }
        trace.finished = true;
        trace.steps.emplace_back(lastStep, ms);
        line << "Start-up trace (ms since process start): ";
        for (std::size_t i = 0; i < trace.steps.size(); ++i) {
            line << (i ? ", " : "") << trace.steps[i].first << ' ' << trace.steps[i].second;
        }
    }
    // Logged once the mutex is free: a log sink that asks for the trace would otherwise deadlock.
    LOG(INFO) << line.str();
}

bool IsStartupTraceFinished() {
    Trace& trace = TheTrace();
    const std::lock_guard<std::mutex> lock(trace.mutex);
    return trace.finished;
}

std::vector<std::pair<std::string, long long>> StartupTraceSteps() {
    Trace& trace = TheTrace();
    const std::lock_guard<std::mutex> lock(trace.mutex);
    return trace.steps;
}

}  // namespace Zarvel::App
