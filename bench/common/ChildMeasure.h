#pragma once

// Runs benchmark children and measures them: wall time, processor time (user + system) and
// peak memory (ru_maxrss) of each, the median of three runs (five for runs under 0.2 s). On a
// busy machine the processor time is the steadier figure. A benchmark program calls Measure for
// "--measure PROGRAM ARGS…" and Run to start itself that way, so every child is timed from
// outside, opening included.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace Bench {

struct Figure {
    double seconds = -1;
    double peakMiB = -1;
    double cpuSeconds = -1;
};

// "--measure PROGRAM ARGS…": runs the program (no shell) and prints its wall time and peak memory.
inline int Measure(char** argv) {
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return 127;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0)
        return 127;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %ld %.6f\n", seconds, usage.ru_maxrss, cpu);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

inline Figure Run(const QString& self, const QStringList& command) {
    std::vector<double> seconds, peaks, cpu;
    // Five runs where one is shorter than 0.2 s: there a scheduler's hiccup weighs more.
    for (int run = 0; run < (!seconds.empty() && seconds.front() < 0.2 ? 5 : 3); ++run) {
        QProcess process;
        process.start(self, QStringList{"--measure"} + command);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return {};
        const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).split(' ');
        if (parts.size() != 3)
            return {};
        seconds.push_back(parts[0].toDouble());
        peaks.push_back(parts[1].toDouble() / 1024.0);
        cpu.push_back(parts[2].toDouble());
    }
    for (auto* figures : {&seconds, &peaks, &cpu})
        std::sort(figures->begin(), figures->end());
    const size_t middle = seconds.size() / 2;
    return {seconds[middle], peaks[middle], cpu[middle]};
}

inline std::string Cell(const Figure& f) {
    if (f.seconds < 0)
        return "failed";
    char text[64];
    std::snprintf(text, sizeof text, "%6.3f s (cpu %6.3f) %6.1f MiB", f.seconds, f.cpuSeconds, f.peakMiB);
    return text;
}

// Of wall times, with that of processor times after it.
inline std::string Ratio(const Figure& ours, const Figure& theirs) {
    if (ours.seconds < 0 || theirs.seconds <= 0 || theirs.cpuSeconds <= 0)
        return "n/a";
    char text[48];
    std::snprintf(text, sizeof text, "%.2f (cpu %.2f)", ours.seconds / theirs.seconds, ours.cpuSeconds / theirs.cpuSeconds);
    return text;
}

}  // namespace Bench
