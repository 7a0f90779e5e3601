#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::Core {

// The handler of last resort for faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) and aborts. A crash
// writes raw data, async-signal-safely, into a file opened at installation in the crash
// folder; the next start turns it into a report (TakeCrashReports). The process then ends by
// the signal, as it would without the filter. Every thread started after the installation has
// an alternate signal stack of its own, so a stack overflow on any thread is reported too.
class CrashFilter {
public:
    // Installs the filter for the process, once; later calls give an empty pointer while the
    // first handle lives. Without a usable folder the filter reports on stderr only. The
    // folder is created private to the user; a symbolic link or a folder of another user is
    // refused.
    static std::unique_ptr<CrashFilter> Install(const std::string& crashFolder);

    // Restores the default handling and removes this run's crash file, empty as it is.
    ~CrashFilter();
    CrashFilter(const CrashFilter&) = delete;
    CrashFilter& operator=(const CrashFilter&) = delete;

    // This run's crash file; empty when none could be made.
    const std::string& CrashFile() const;

private:
    CrashFilter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The report of a crash of an earlier run.
struct CrashReport {
    std::int64_t pid = 0;
    std::int64_t time = 0;  // of the crash, seconds since the epoch
    // "Unhandled exception : <fault> Signal: <signal>. Stack: \n" and one line per frame.
    std::string text;
    // The scope markers of the crashing thread, one a line, outermost first.
    std::string markers;
};

// The crash files of earlier runs that have ended, turned into reports and removed. Empty files
// (runs that ended normally without their clean-up) go silently; a file that does not parse
// is kept beside as "*.unreadable" and named in one warning. Files of running processes stay.
std::vector<CrashReport> TakeCrashReports(const std::string& crashFolder);

}  // namespace Zarvel::Core
