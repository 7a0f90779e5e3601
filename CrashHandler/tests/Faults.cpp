/*
 * Supplies the crashes that the test child raises by name. Pointers, operands and results pass
 * through volatile globals, so the compiler cannot work out the outcome and drop the faulting
 * access. The thread variants repeat a fault on a new thread that sets its own marker, and join
 * it.
 */
#include "Faults.h"

#include <Foundation/CallStack.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace CrashwellFaults {

namespace {
// Read at run time, so the compiler can neither see the null nor turn the access into a trap.
int* volatile target = nullptr;
volatile int zero = 0;
volatile int one = 1;
volatile int sink = 0;
}  // namespace

void StoreThroughNull() { *target = 1; }

int LoadThroughNull() {
    sink = *target;
    return sink;
}

void ExecuteData() {
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<unsigned char*>(page)[0] = 0xc3;  // ret, never run: the page cannot execute
    reinterpret_cast<void (*)()>(page)();
    sink = 1;
}

int DivideByZero() {
    sink = one / zero;
    return sink;
}

void Trap() { __builtin_trap(); }

int ReadPastFileEnd(const char* path) {
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    const void* mapped = ::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
    // The file is empty but two 4096-byte pages are mapped. Offset 4096 lies in the mapping yet
    // past the file's end, which raises SIGBUS instead of SIGSEGV.
    sink = static_cast<const volatile char*>(mapped)[4096];
    return sink;
}

void Abort() { std::abort(); }

int RecurseForever(int depth) {
    // Each frame takes at least 512 bytes, and reading pad after the call keeps the recursion from
    // being turned into a loop.
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    return RecurseForever(depth + 1) + pad[0];
}

void StoreThroughNullOnThread() {
    std::thread([] {
        Zarvel::StackDebugInfo::Descr marker("Faults.cpp", "worker thread");
        StoreThroughNull();
    }).join();
}

void RecurseForeverOnThread() {
    std::thread([] {
        Zarvel::StackDebugInfo::Descr marker("Faults.cpp", "worker thread");
        sink = RecurseForever(0);
    }).join();
}

}  // namespace CrashwellFaults
