// Installs the crash filter in the folder given and then faults as told:
//   crashwell_test_child <folder> <fault> [no-logs]
// The fault "exit" ends normally; "wait" waits until its standard input closes.
#include "Faults.h"

#include <AppUtils/Logging.h>
#include <Crashwell/CrashFilter.h>
#include <Foundation/CallStack.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::string folder = argv[1];
    const std::string fault = argv[2];
    const auto filter = Zarvel::Core::CrashFilter::Install(folder);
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
        std::fflush(stdout);
        char c;
        while (::read(STDIN_FILENO, &c, 1) > 0) {
        }
    }
    return 0;
}
