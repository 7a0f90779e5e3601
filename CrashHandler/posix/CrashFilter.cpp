/*
 * Catches fatal signals, writes a raw crash file and lets the process end by the same signal.
 * Install opens the file, sets up the alternate stacks and the unwinder and installs Handler last,
 * so the handler finds its resources ready. Handler classifies the fault, finds its module in
 * /proc/self/maps, collects frames, writes the file and then a message to stderr. The two sides
 * share crashFd and the static buffers, and the destructor takes the handlers away before it
 * closes the file. The register reads tie the code to Linux on x86-64.
 */
#include "Raw.h"
#include "SEHFormat.h"
#include "ThreadStacks.h"

#include <Crashwell/CrashFilter.h>
#include <Foundation/CallStack.h>

#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace Zarvel::Core {

namespace {

using detail::TextSink;

// Install uses this list both for the handlers and for the mask, and the destructor resets the
// same signals.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Must hold the handler's deepest use: Locate and ForEachMapsLine alone keep 4096 + 4096 + 4352
// bytes of buffers on it, beside the buffers and frames of Handler itself.
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr std::size_t kMaxFrames = 128;
constexpr char kStderrIntro[] = "Unrecoverable error occured. Please copy information and send to developers:\n";

// Everything the handler touches is set up before it is installed and is plain data.
int crashFd = -1;
// Claimed by Install and given back at the end of the destructor, so one filter exists at a time.
std::atomic<bool> installed{false};
// Set by the first thread that crashes and never cleared, as the process ends afterwards.
std::atomic<bool> handling{false};
alignas(16) char altStack[kAltStackSize];
// The module of the faulting instruction, found in /proc/self/maps by the handler.
char modulePath[4096];

// Linux uses codes of zero or less for signals sent by a process, for example through kill or
// raise, and positive ones for faults found by the kernel. For a sent signal si_addr has no
// meaning, since it shares its storage with the sender's data.
bool IsSent(const siginfo_t* info) { return info->si_code <= 0; }

std::uint32_t CodeOf(int signal, const siginfo_t* info, std::uintptr_t sp) {
    const int code = info->si_code;
    switch (signal) {
    case SIGSEGV: {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        // The smaller value is taken from the larger because an unsigned difference would wrap. A
        // fault within 64 KiB of the stack pointer, on either side, counts as a stack overflow; a
        // null access lies far from a normal stack and stays an access violation.
        const std::uintptr_t distance = address > sp ? address - sp : sp - address;
        return !IsSent(info) && distance <= 64 * 1024 ? SEHCode::kStackOverflow : SEHCode::kAccessViolation;
    }
    case SIGBUS:
        return code == BUS_ADRALN ? SEHCode::kDatatypeMisalignment : SEHCode::kInPageError;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return SEHCode::kIntDivideByZero;
        case FPE_INTOVF:
            return SEHCode::kIntOverflow;
        case FPE_FLTDIV:
            return SEHCode::kFltDivideByZero;
        case FPE_FLTOVF:
            return SEHCode::kFltOverflow;
        case FPE_FLTUND:
            return SEHCode::kFltUnderflow;
        case FPE_FLTRES:
            return SEHCode::kFltInexactResult;
        case FPE_FLTINV:
            return SEHCode::kFltInvalidOperation;
        case FPE_FLTSUB:
            return SEHCode::kArrayBoundsExceeded;
        default:
            return SEHCode::kUnknown;
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? SEHCode::kPrivInstruction : SEHCode::kIllegalInstruction;
    default:
        // SIGABRT ends up here, as an abort has no fault code.
        return SEHCode::kUnknown;
    }
}

// Calls `onLine` for every line of /proc/self/maps; longer lines than the buffer are cut.
template <class OnLine>
void ForEachMapsLine(OnLine onLine) {
    // Uses plain system calls because stdio may allocate or take a lock that the crashed thread
    // already holds.
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char chunk[4096];
    char line[4352];
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // length is kept from one read to the next, so a line split between two chunks is put
        // together again.
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                onLine(line, length);
                length = 0;
            } else if (length < sizeof line) {
                line[length++] = chunk[i];
            }
        }
    }
    // Passes on a last line that has no newline.
    if (length > 0) {
        onLine(line, length);
    }
    ::close(fd);
}

struct Located {
    std::uintptr_t loadBase = 0;
    bool spReadable = false;
};

// Finds the file that holds `pc` (into modulePath) and whether the word at `sp` can be read.
Located Locate(std::uintptr_t pc, std::uintptr_t sp) {
    Located located;
    // Stays empty when no file holds pc, so the report does not name a module left from before.
    modulePath[0] = '\0';
    char previous[sizeof modulePath];
    previous[0] = '\0';
    std::uintptr_t runStart = 0;
    ForEachMapsLine([&](const char* line, std::size_t length) {
        detail::MapsEntry entry;
        if (!detail::ParseMapsLine(line, length, &entry)) {
            return;
        }
        // The whole word has to lie inside the mapping, since Handler reads all of it.
        if (entry.readable && sp >= entry.start && sp + sizeof(void*) <= entry.end) {
            located.spReadable = true;
        }
        // The mappings of one file follow each other; the first one starts at its load base.
        const std::size_t n = entry.pathLength < sizeof previous - 1 ? entry.pathLength : sizeof previous - 1;
        // Paths are equal when the old one ends at n and the characters before it match. With
        // "/lib/ab" stored and "/lib/a" read, index 6 holds 'b' and not the terminator, so a new
        // run starts.
        bool same = previous[n] == '\0';
        for (std::size_t i = 0; same && i < n; ++i) {
            same = previous[i] == entry.path[i];
        }
        if (!same) {
            for (std::size_t i = 0; i < n; ++i) {
                previous[i] = entry.path[i];
            }
            previous[n] = '\0';
            runStart = entry.start;
        }
        // The end address is exclusive. Names such as [vdso] or [stack] are no files and are left
        // out by the test for the slash.
        if (pc >= entry.start && pc < entry.end && n > 0 && entry.path[0] == '/') {
            // Runs up to n inclusive to copy the terminator; both buffers have the same size, so
            // it fits.
            for (std::size_t i = 0; i <= n; ++i) {
                modulePath[i] = previous[i];
            }
            located.loadBase = runStart;
        }
    });
    return located;
}

void CopyMaps(TextSink& out) {
    std::size_t copied = 0;
    ForEachMapsLine([&](const char* line, std::size_t length) {
        if (copied + length + 1 > detail::kMaxMapsCopy) {
            // Sets the counter to the limit so that later, shorter lines are refused as well: the
            // copy is an unbroken run of whole lines from the start.
            copied = detail::kMaxMapsCopy;
            return;
        }
        out.Put(line, length).Put('\n');
        copied += length + 1;
    });
}

void Sleep() {
    timespec pause{1, 0};
    ::nanosleep(&pause, nullptr);
}

void Handler(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // exchange returns the old value, so exactly one thread goes on to write the report.
    if (handling.exchange(true)) {
        // Another thread reports; it ends the process when done.
        for (;;) {
            Sleep();
        }
    }
    const auto* uc = static_cast<const ucontext_t*>(context);
    const auto pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    const auto sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    const auto err = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_ERR]);
    const bool sent = IsSent(info);
    const bool pageFault = !sent && (signal == SIGSEGV || signal == SIGBUS);

    SEHRecord record;
    record.code = CodeOf(signal, info, sp);
    record.address = pc;
    // Bits of the x86 page-fault error code: 16 is an instruction fetch, 2 a write. The result is
    // 8 for execute, 1 for write and 0 for read, or 2 when it was no page fault. An error code of
    // 6 has bit 2 set but not 16 and gives 1.
    record.information[0] = !pageFault ? 2 : (err & 16) ? 8 : (err & 2) ? 1 : 0;
    record.information[1] = sent ? 0 : reinterpret_cast<std::uintptr_t>(info->si_addr);
    record.information[2] = signal == SIGBUS && info->si_code != BUS_ADRALN ? static_cast<std::uintptr_t>(info->si_code) : 0;
    const pid_t sender = sent ? info->si_pid : 0;
    const Located located = Locate(pc, sp);

    // Frames first, before more of this stack is used.
    void* frames[kMaxFrames + 2] = {};
    // The size covers kMaxFrames entries of a zeroed array that has two more, which leaves room
    // for the caller added below and a null behind it.
    boost::stacktrace::safe_dump_to(0, frames, sizeof(void*) * kMaxFrames);
    std::size_t frameCount = 0;
    // kMaxFrames means that pc was not found; otherwise this is its first position in the walk.
    std::size_t pcFrame = kMaxFrames;
    while (frameCount < kMaxFrames && frames[frameCount]) {
        if (pcFrame == kMaxFrames && reinterpret_cast<std::uintptr_t>(frames[frameCount]) == pc) {
            pcFrame = frameCount;
        }
        ++frameCount;
    }
    // A jump to memory without unwind data (executed data) ends the walk at once: the word at
    // the stack pointer is then the return address into the caller.
    if ((pcFrame == kMaxFrames || pcFrame + 1 == frameCount) && located.spReadable &&
        record.code != SEHCode::kStackOverflow && frameCount < kMaxFrames + 1) {
        // Reached when pc is missing from the walk or is its last frame, for example at index 3 of
        // 4. Locate has confirmed that the word is mapped and readable; without that check the
        // read could fault inside the handler.
        frames[frameCount++] = *reinterpret_cast<void* const*>(sp);
    }

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool logs = StackTrace::IsLogsInitialized();

    // crashFd stays -1 when Install could not make a file; the report then goes to stderr only.
    if (crashFd >= 0) {
        char buffer[1024];
        TextSink out(buffer, sizeof buffer, crashFd);
        out.Put(detail::kRawMagic).Put('\n');
        out.Put("signal ").Dec(signal).Put("\ncode ").Dec(info->si_code).Put("\nsender ").Dec(sender);
        out.Put("\nseh ").Hex(record.code).Put("\npc ").Hex(pc).Put("\nsp ").Hex(sp);
        out.Put("\naddr ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        out.Put("\ninfo ").Hex(record.information[0]).Put(' ').Hex(record.information[1]).Put(' ').Hex(record.information[2]);
        out.Put("\npid ").Dec(::getpid()).Put("\ntid ").Dec(static_cast<std::int64_t>(::syscall(SYS_gettid)));
        out.Put("\ntime ").Dec(now.tv_sec).Put("\nlogs ").Dec(logs ? 1 : 0).Put('\n');
        const StackDebugInfo::Scope* scopes = nullptr;
        const std::size_t depth = StackDebugInfo::CurrentScopes(&scopes);
        // CurrentScopes can report more scopes than are stored, hence the second bound. A depth of
        // kMaxScopes + 3 writes kMaxScopes lines and a skipped count of 3.
        for (std::size_t i = 0; i < depth && i < StackDebugInfo::kMaxScopes; ++i) {
            out.Put("scope ").Put(scopes[i].file).Put(": ").Put(scopes[i].function).Put('\n');
        }
        out.Put("scopes-skipped ").Dec(depth > StackDebugInfo::kMaxScopes ? depth - StackDebugInfo::kMaxScopes : 0);
        out.Put('\n');
        for (std::size_t i = 0; i < frameCount; ++i) {
            out.Put("frame ").Hex(reinterpret_cast<std::uintptr_t>(frames[i])).Put('\n');
        }
        // The frames are bare addresses that mean something only with this run's memory layout, so
        // the layout is stored with them.
        out.Put(detail::kMapsKey).Put('\n');
        CopyMaps(out);
        out.Flush();
    }

    char buffer[sizeof modulePath + 512];
    TextSink line(buffer, sizeof buffer, STDERR_FILENO);
    // A short notice is enough when the log is in use and a file holds the report. Otherwise the
    // full line is printed, as the log or the file is not there to carry it.
    if (logs && crashFd >= 0) {
        line.Put("Crash: the report follows in the log at the next start (");
        line.Put(detail::SignalName(signal) ? detail::SignalName(signal) : "signal").Put(")\n");
    } else {
        line.Put(kStderrIntro).Put("Unhandled exception : ");
        detail::FormatSEHInformation(record, modulePath, located.loadBase, line);
        detail::PutSignalPart(line, signal, info->si_code, sender);
        line.Put('\n');
    }
    line.Flush();

    // The signal is still blocked by the handler's mask, so a raise below stays pending and takes
    // effect when the handler returns.
    errno = savedErrno;
    // The default action is back (SA_RESETHAND): a fault happens again on return and ends the
    // process by its signal; a sent signal and an abort are raised again for the same end.
    if (sent || signal == SIGABRT) {
        ::raise(signal);
    }
}

// Creates the folder (and its parents) private to the user and opens it; -1 when it cannot
// be made, is a symbolic link, or is not the user's.
int OpenCrashFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') {
        return -1;
    }
    // For "/a/b/c" this makes "/a" and "/a/b", and the call after the loop makes the folder
    // itself. Results are ignored because existing folders are normal; the open and the checks
    // below decide.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(folder.c_str(), 0700);
    // The checks and the later openat work on this descriptor, so they concern the same folder
    // even if the path is changed meanwhile. The caller has to close it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    // Access bits for group or others are removed, not refused: 0755 & 077 leaves 055, so the mode
    // is set to 0700.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Holds what the destructor needs to undo the installation: the file to remove and the alternate
// stack that was in place before.
struct CrashFilter::Impl {
    std::string crashFile;
    stack_t previousAltStack{};
};

CrashFilter::CrashFilter() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<CrashFilter> CrashFilter::Install(const std::string& crashFolder) {
    if (installed.exchange(true)) {
        return nullptr;
    }
    std::unique_ptr<CrashFilter> filter(new CrashFilter());
    const int folderFd = OpenCrashFolder(crashFolder);
    if (folderFd >= 0) {
        const std::string name = "crash-" + std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr)) + ".raw";
        // O_EXCL refuses a name that already exists, so an earlier crash file is not overwritten.
        const int fd = ::openat(folderFd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        // The lock lasts as long as the descriptor is open. If it cannot be taken the new file is
        // removed again, and the filter goes on without one.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            crashFd = fd;
            filter->impl_->crashFile = crashFolder + "/" + name;
        } else if (fd >= 0) {
            ::close(fd);
            ::unlinkat(folderFd, name.c_str(), 0);
        }
        ::close(folderFd);
    }

    // sigaltstack works on the calling thread alone, so the filter should be destroyed on the
    // thread that installed it for the old stack to come back there.
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    ::sigaltstack(&stack, &filter->impl_->previousAltStack);
    // The stack is per thread: each thread started from now on makes its own.
    detail::EnableThreadAltStacks(true);

    // The unwinder sets itself up on first use: here, not in the handler.
    void* warmUp[4];
    boost::stacktrace::safe_dump_to(warmUp, sizeof warmUp);

    struct sigaction action {};
    action.sa_sigaction = Handler;
    // SA_ONSTACK moves the handler to the alternate stack, without which a stack overflow would
    // leave it no room to run. SA_SIGINFO supplies the fault details and registers.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // The mask must be complete before the first sigaction, which takes over the action as it is
    // at that moment.
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    return filter;
}

CrashFilter::~CrashFilter() {
    detail::EnableThreadAltStacks(false);
    // The default handling returns first, so a later fault cannot enter Handler while the file is
    // being closed.
    for (const int signal : kSignals) {
        ::signal(signal, SIG_DFL);
    }
    ::sigaltstack(&impl_->previousAltStack, nullptr);
    if (crashFd >= 0) {
        struct stat info {};
        // A file with content holds a crash report and stays for the next start.
        if (::fstat(crashFd, &info) == 0 && info.st_size == 0) {
            ::unlink(impl_->crashFile.c_str());
        }
        ::close(crashFd);
        crashFd = -1;
    }
    // Comes last, so a new Install can succeed only once the old state is undone.
    installed = false;
}

const std::string& CrashFilter::CrashFile() const { return impl_->crashFile; }

}  // namespace Zarvel::Core
