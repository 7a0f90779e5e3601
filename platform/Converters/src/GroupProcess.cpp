#include "GroupProcess.h"

#include <QElapsedTimer>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Zarvel::PDF::Converter {
namespace {

// Runs between fork and exec: only calls that are safe there.
class GroupLeader : public QProcess {
public:
    explicit GroupLeader(const ProgramLimits& limits) : limits(limits), parent(::getpid()) {}

protected:
    void setupChildProcess() override {
        ::setpgid(0, 0);
        // A program outlives no parent that was killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (limits.addressSpaceBytes > 0) {
            const rlim_t bytes = static_cast<rlim_t>(limits.addressSpaceBytes);
            const rlimit space{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &space);
        }
        if (limits.cpuSeconds > 0) {
            // SIGXCPU at the soft limit, SIGKILL a second later if it is caught.
            const rlim_t seconds = static_cast<rlim_t>(limits.cpuSeconds);
            const rlimit cpu{seconds, seconds + 1};
            ::setrlimit(RLIMIT_CPU, &cpu);
        }
    }

private:
    const ProgramLimits limits;
    const pid_t parent;
};

constexpr int kPollMs = 50;
constexpr int kGraceMs = 2000;
// A line longer than this is cut; the rest of it is dropped.
constexpr int kMaxErrorLine = 64 * 1024;
// Standard output is kept up to this size; the programs here print a line or two.
constexpr int kMaxOutput = 1 << 20;

void StopGroup(GroupLeader& process, pid_t group) {
    if (group <= 0)
        return;
    ::kill(-group, SIGTERM);
    process.waitForFinished(kGraceMs);
    ::kill(-group, SIGKILL);
    process.waitForFinished(kGraceMs);
}

}  // namespace

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const ProgramLimits& limits,
                      const std::atomic<bool>& cancel, const std::function<void(const QByteArray&)>& onErrorLine,
                      const QProcessEnvironment& environment) {
    ProgramRun run;
    GroupLeader process(limits);
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        run.outcome = ProgramRun::Outcome::FailedToStart;
        return run;
    }
    const pid_t group = static_cast<pid_t>(process.processId());
    QByteArray errorText;
    auto drainErrors = [&] {
        errorText += process.readAllStandardError();
        int newline;
        while ((newline = errorText.indexOf('\n')) >= 0) {
            if (onErrorLine)
                onErrorLine(errorText.left(newline));
            errorText.remove(0, newline + 1);
        }
        if (errorText.size() > kMaxErrorLine)
            errorText.truncate(kMaxErrorLine);
    };
    QElapsedTimer clock;
    clock.start();
    const auto readOutput = [&] {
        run.output += process.readAllStandardOutput();
        if (run.output.size() > kMaxOutput)
            run.output.truncate(kMaxOutput);
    };
    while (!process.waitForFinished(kPollMs)) {
        readOutput();
        drainErrors();
        if (cancel.load()) {
            StopGroup(process, group);
            run.outcome = ProgramRun::Outcome::Cancelled;
            return run;
        }
        if (clock.elapsed() > limits.wallMs) {
            StopGroup(process, group);
            run.outcome = ProgramRun::Outcome::TimedOut;
            return run;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    readOutput();
    drainErrors();
    if (onErrorLine && !errorText.isEmpty())
        onErrorLine(errorText);
    // Whatever the program left running in its group ends with it.
    ::kill(-group, SIGKILL);
    run.exitCode = process.exitCode();
    run.outcome = process.exitStatus() == QProcess::CrashExit ? ProgramRun::Outcome::Crashed
                                                               : ProgramRun::Outcome::Exited;
    return run;
}

}  // namespace Zarvel::PDF::Converter
