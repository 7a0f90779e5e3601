// Installs the crash filter in the folder given and then faults as told:
//   crashwell_test_child <folder> <fault> [no-logs]
// The fault "exit" ends normally; "wait" waits until its standard input closes.
#include "Faults.h"

#include <AppUtils/CommandLine.h>
#include <AppUtils/Logging.h>
#include <Crashwell/CrashFilter.h>
#include <Foundation/CallStack.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] =
    "Usage: crashwell_test_child FOLDER FAULT [no-logs]\n"
    "Installs the crash filter with its reports in FOLDER and then faults as FAULT says: write,\n"
    "read, execute, divide, trap, bus, abort, recurse, thread, thread-recurse; \"exit\" ends\n"
    "normally and \"wait\" waits until its standard input closes. The crash filter's tests run\n"
    "it.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // A result of zero or more ends the program with that code before the filter is installed;
    // only a negative one lets the run go on.
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "crashwell_test_child", kUsage, {}, 2, 3);
        exitCode >= 0) {
        return exitCode;
    }
    const std::string folder = argv[1];
    const std::string fault = argv[2];
    // Installed before any fault is raised, and held until main returns.
    const auto filter = Zarvel::Core::CrashFilter::Install(folder);
    // The tests look for this marker, as "Child.cpp: child main", in reports of faults on the main
    // thread.
    Zarvel::StackDebugInfo::Descr marker("Child.cpp", "child main");
    if (argc < 4 || std::strcmp(argv[3], "no-logs") != 0) {
        Zarvel::App::InitGlog("crashwell-child");
        Zarvel::App::StartLogFile(10);
    }
    using namespace CrashwellFaults;
    if (fault == "write") {
        StoreThroughNull();
    } else if (fault == "read") {
        LoadThroughNull();
    } else if (fault == "execute") {
        ExecuteData();
    } else if (fault == "divide") {
        DivideByZero();
    } else if (fault == "trap") {
        Trap();
    } else if (fault == "bus") {
        // The file lies beside the crash folder, not in it: "crash" gives "crash-empty-file". It
        // therefore never counts among the folder's files.
        ReadPastFileEnd((folder + "-empty-file").c_str());
    } else if (fault == "abort") {
        Abort();
    } else if (fault == "recurse") {
        RecurseForever(0);
    } else if (fault == "thread") {
        StoreThroughNullOnThread();
    } else if (fault == "thread-recurse") {
        RecurseForeverOnThread();
    } else if (fault == "wait") {
        std::puts("ready");
        // Output to a pipe is buffered, so without the flush the parent would wait for "ready"
        // while this process waits for its input to close.
        std::fflush(stdout);
        char c;
        // Input is discarded; the loop ends when read returns 0 at end of input, or on an error.
        while (::read(STDIN_FILENO, &c, 1) > 0) {
        }
    }
    // An unknown fault name ends here too, with status 0, so a test expecting a signal sees a
    // normal exit.
    return 0;
}
