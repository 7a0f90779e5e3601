#pragma once

// Runs benchmark children and measures them: wall time and peak memory (ru_maxrss) of each,
// the median of three runs. A benchmark program calls Measure for "--measure PROGRAM ARGS…" and
// Run to start itself that way, so every child is timed from outside, opening included.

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
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

inline Figure Run(const QString& self, const QStringList& command) {
    std::vector<double> seconds, peaks;
    for (int run = 0; run < 3; ++run) {
        QProcess process;
        process.start(self, QStringList{"--measure"} + command);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return {};
        const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).split(' ');
        if (parts.size() != 2)
            return {};
        seconds.push_back(parts[0].toDouble());
        peaks.push_back(parts[1].toDouble() / 1024.0);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(peaks.begin(), peaks.end());
    return {seconds[1], peaks[1]};
}

inline std::string Cell(const Figure& f) {
    if (f.seconds < 0)
        return "failed";
    char text[64];
    std::snprintf(text, sizeof text, "%7.3f s %6.1f MiB", f.seconds, f.peakMiB);
    return text;
}

inline std::string Ratio(const Figure& ours, const Figure& theirs) {
    if (ours.seconds < 0 || theirs.seconds <= 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ours.seconds / theirs.seconds);
    return text;
}

}  // namespace Bench
