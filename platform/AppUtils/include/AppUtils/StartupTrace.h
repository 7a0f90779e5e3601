#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Zarvel::App {

// The start-up trace: each step of the start-up with the milliseconds of the monotonic clock
// since this process was started. The first call of FinishStartupTrace logs every step in one
// INFO line ("Start-up trace (ms since process start): Starting up 120, …, first page painted
// 640"); steps marked after it are dropped. All calls are safe from any thread.
void MarkStartupStep(const std::string& step);
void FinishStartupTrace(const std::string& lastStep);

// Whether the trace has been logged.
bool IsStartupTraceFinished();

// The steps recorded so far, in order, with their milliseconds.
std::vector<std::pair<std::string, long long>> StartupTraceSteps();

// Milliseconds since this process was started (10 ms steps: the kernel counts the start in
// clock ticks).
long long MillisecondsSinceProcessStart();

}  // namespace Zarvel::App
