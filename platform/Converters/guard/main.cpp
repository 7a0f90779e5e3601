// The converter guard: runs one converter program so that nothing it starts outlives the
// program that asked for the conversion. A process's death signal reaches only its own child,
// and LibreOffice's soffice is a script that starts oosplash, which forks soffice.bin; so the
// guard is the subreaper of the program's whole tree (what the program leaves orphaned becomes
// the guard's child, not init's). When the program ends, when the guard is told to stop
// (SIGTERM, SIGINT, SIGHUP), or when its parent dies, it kills the program's process group and
// every process left below it, then ends as the program did.

#include "GuardProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace G = Zarvel::PDF::Converter::Guard;

const char kUsage[] =
    "Usage: ConverterGuard ADDRESS-SPACE-BYTES CPU-SECONDS PROGRAM [ARGUMENTS...]\n"
    "Runs PROGRAM (an absolute path) under the limits so that nothing it starts outlives\n"
    "Folvane, which starts it for every converter program; it is not meant to be run by hand.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

bool ParseLimit(const char* text, rlim_t* value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    *value = static_cast<rlim_t>(parsed);
    return true;
}

// The parent process id in /proc/<pid>/stat; 0 when it cannot be read.
pid_t ParentOf(const char* pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    FILE* file = std::fopen(path, "re");
    if (!file)
        return 0;
    char text[1024];
    const size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[size] = '\0';
    // The command name in parentheses may hold anything; the fields after it are plain.
    const char* close = std::strrchr(text, ')');
    char state = 0;
    int parent = 0;
    return close && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// Kills every process whose parent is the guard: the program, or what it left orphaned.
void KillChildren() {
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && ParentOf(entry->d_name) == self)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(proc);
}

// Ends the program's group and everything below the guard, and reaps it all.
void EndTree(pid_t program) {
    kill(-program, SIGKILL);
    for (;;) {
        KillChildren();
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD)
            return;
        // Processes orphaned by the kills are the guard's children on the next round.
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

[[noreturn]] void RunProgram(char** argv, rlim_t addressSpace, rlim_t cpuSeconds) {
    setpgid(0, 0);
    // Should the guard itself be killed outright, the program at least goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The limits hold for the program and everything it starts.
    if (addressSpace > 0) {
        const rlimit space{addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &space);
    }
    if (cpuSeconds > 0) {
        // SIGXCPU at the soft limit, SIGKILL a second later if it is caught.
        const rlimit cpu{cpuSeconds, cpuSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    execv(argv[0], argv);
    _exit(G::kCannotRun);
}

}  // namespace

int main(int argc, char** argv) {
    // The caller's first arguments are numbers; an option can only be a person's.
    if (argc > 1 && argv[1][0] == '-') {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        if (!help)
            std::fprintf(stderr, "ConverterGuard: unknown option %s\n", argv[1]);
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    rlim_t addressSpace = 0, cpuSeconds = 0;
    if (argc <= G::kFirstProgramArgument || !ParseLimit(argv[1], &addressSpace) || !ParseLimit(argv[2], &cpuSeconds) ||
        argv[G::kFirstProgramArgument][0] != '/')
        return G::kCannotRun;

    // The stop signals wait here until asked for; a parent that died before this line took the
    // guard with it (its death signal, SIGTERM, set by the caller), before any program ran.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const pid_t parent = getppid();
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        return G::kCannotRun;

    const pid_t program = fork();
    if (program < 0)
        return G::kCannotRun;
    if (program == 0)
        RunProgram(argv + G::kFirstProgramArgument, addressSpace, cpuSeconds);
    // Also here, so the group exists before any signal is sent to it.
    setpgid(program, program);

    int status = 0;
    bool ended = false;
    int stop = 0;
    while (!ended && !stop) {
        const timespec poll{0, 200 * 1000 * 1000};
        const int signal = sigtimedwait(&signals, nullptr, &poll);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP)
            stop = signal;
        pid_t reaped;
        int reapedStatus = 0;
        while ((reaped = waitpid(-1, &reapedStatus, WNOHANG)) > 0) {
            if (reaped == program) {
                status = reapedStatus;
                ended = true;
            }
        }
        // The death signal follows the thread that started the guard; the parent's process
        // id tells of the whole process.
        if (getppid() != parent)
            stop = SIGTERM;
    }
    EndTree(program);
    if (stop || !WIFSIGNALED(status))
        return stop ? 128 + stop : WEXITSTATUS(status);
    const int signal = WTERMSIG(status);
    std::signal(signal, SIG_DFL);
    sigset_t raised;
    sigemptyset(&raised);
    sigaddset(&raised, signal);
    sigprocmask(SIG_UNBLOCK, &raised, nullptr);
    raise(signal);
    return 128 + signal;
}
