// Every thread of the process gets an alternate signal stack of its own, so that a stack
// overflow on any thread (the engine's workers, the converter, Qt's pools) still reaches the
// crash handler. The alternate stack is per thread and the handler runs on it, so it is set up
// as each thread starts: this library stands in front of pthread_create, which std::thread,
// QThread and QThreadPool all go through.
#include "ThreadStacks.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Zarvel::Core::detail {

namespace {

std::atomic<bool> enabled{false};

// The thread's alternate stack below one guard page, for as long as the thread runs.
class ThreadAltStack {
public:
    ThreadAltStack() {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        size_ = kThreadAltStackSize + page;
        void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) {
            return;
        }
        ::mprotect(memory, page, PROT_NONE);
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(memory) + page;
        stack.ss_size = kThreadAltStackSize;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, size_);
            return;
        }
        memory_ = memory;
    }
    ~ThreadAltStack() {
        if (memory_) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
            ::munmap(memory_, size_);
        }
    }
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
};

struct Start {
    void* (*routine)(void*);
    void* argument;
};

void* StartWithAltStack(void* start) {
    const Start own = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    // Destroyed also when the thread ends by pthread_exit or is cancelled: both unwind.
    const ThreadAltStack stack;
    return own.routine(own.argument);
}

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFunction RealCreate() {
    static const auto real = reinterpret_cast<CreateFunction>(::dlsym(RTLD_NEXT, "pthread_create"));
    return real;
}

}  // namespace

void EnableThreadAltStacks(bool on) { enabled = on; }

}  // namespace Zarvel::Core::detail

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                                                    void* (*routine)(void*), void* argument) {
    using namespace Zarvel::Core::detail;
    const CreateFunction real = RealCreate();
    if (!real) {
        return EAGAIN;
    }
    auto* start = enabled ? new (std::nothrow) Start{routine, argument} : nullptr;
    if (!start) {
        return real(thread, attributes, routine, argument);
    }
    const int result = real(thread, attributes, &StartWithAltStack, start);
    if (result != 0) {
        delete start;
    }
    return result;
}
