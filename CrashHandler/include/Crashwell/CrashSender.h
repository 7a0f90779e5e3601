#pragma once

#include <string>

namespace Zarvel::App {

// Reports the crashes of earlier runs that the crash filter left in `crashFolder`: each goes
// into the log as one ERROR message, and a text copy stays in the folder (the newest ten are
// kept). Nothing is ever sent anywhere. Flushes the log files.
void InitializeCrashSender(const std::string& crashFolder);

}  // namespace Zarvel::App
