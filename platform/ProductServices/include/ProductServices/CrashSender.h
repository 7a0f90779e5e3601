#pragma once

namespace Zarvel::App {

// Starts crash reporting. On this system a crash report is the log lines the crash filter
// writes, so there is nothing to start and nothing is ever sent.
void InitializeCrashSender();

}  // namespace Zarvel::App
