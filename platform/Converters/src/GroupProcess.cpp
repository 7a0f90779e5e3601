/*
 * Runs a program through the guard executable in a process group of its own and sums up its end in
 * a ProgramRun. RunProgram finds the guard, builds a reduced environment, starts the child and
 * polls it, passing on error lines and collecting output while it watches the cancel flag and the
 * clock. The child sets itself up in GroupLeader between fork and exec, and StopGroup later
 * signals that same group when the run is cancelled or overdue. The calling thread is blocked
 * until then.
 */
#include "GroupProcess.h"

#include "GuardProtocol.h"

#include <Foundation/PrivateFiles.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Zarvel::PDF::Converter {
namespace {

// Runs between fork and exec: only calls that are safe there.
class GroupLeader : public QProcess {
public:
    // Taken before the fork, so that the child can tell later whether its parent is still the
    // same.
    GroupLeader() : parent(::getpid()) {}

protected:
    void setupChildProcess() override {
        ::setpgid(0, 0);
        // The guard learns of this process's death; it ends the program's tree then.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no death signal would come.
        // The child has another parent by then, so the ids differ. _exit skips the exit handlers
        // copied from the parent.
        if (::getppid() != parent)
            ::_exit(Guard::kCannotRun);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Descriptors this process holds without close-on-exec (its own, or ones it was started
        // with) stay here.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            // Reached when close_range fails, as on a kernel without it. Descriptors are marked
            // rather than closed because QProcess needs its own until exec, to report a failed
            // start.
            rlimit open{};
            ::getrlimit(RLIMIT_NOFILE, &open);
            for (rlim_t fd = 3; fd < open.rlim_cur; ++fd)
                ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        }
    }

private:
    const pid_t parent;
};

constexpr int kPollMs = 50;
constexpr int kGraceMs = 2000;
// A line longer than this is cut; the rest of it is dropped.
constexpr int kMaxErrorLine = 64 * 1024;
// Standard output is kept up to this size; the programs here print a line or two.
constexpr int kMaxOutput = 1 << 20;

bool IsLocale(const QString& name) { return name == "LANG" || name == "LANGUAGE" || name.startsWith("LC_"); }

// Nothing of the user's session (its bus, display, keyring or secrets) reaches a program that
// reads untrusted documents.
QProcessEnvironment AllowedEnvironment(const QString& taskFolder) {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // Starts empty and is filled by name, so a new variable in the session stays out unless it is
    // added here.
    QProcessEnvironment allowed;
    for (const QString& name : system.keys()) {
        if (IsLocale(name))
            allowed.insert(name, system.value(name));
    }
    allowed.insert("PATH", system.value("PATH", "/usr/local/bin:/usr/bin:/bin"));
    allowed.insert("HOME", taskFolder);
    allowed.insert("TMPDIR", taskFolder + "/tmp");
    return allowed;
}

void StopGroup(GroupLeader& process, pid_t group) {
    // With a group of 0, kill would signal this process's own group.
    if (group <= 0)
        return;
    ::kill(-group, SIGTERM);
    // The guard gets up to two seconds to end in order. SIGKILL then takes what is left of the
    // group, even if the guard itself has already gone.
    process.waitForFinished(kGraceMs);
    ::kill(-group, SIGKILL);
    process.waitForFinished(kGraceMs);
}

}  // namespace

QString FindGuard() {
    const QFileInfo guard(QCoreApplication::applicationDirPath() + "/" + Guard::kProgram);
    return guard.isFile() && guard.isExecutable() ? guard.absoluteFilePath() : QString();
}

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const ProgramLimits& limits,
                      const QString& taskFolder, const std::atomic<bool>& cancel,
                      const std::function<void(const QByteArray&)>& onErrorLine) {
    ProgramRun run;
    const QString guard = FindGuard();
    // These returns leave the outcome at its default, FailedToStart. The tmp folder has to exist
    // before the start, as TMPDIR points to it.
    if (guard.isEmpty() || program.isEmpty() || taskFolder.isEmpty() ||
        !Zarvel::Core::MakePrivateFolder(taskFolder + "/tmp"))
        return run;
    GroupLeader process;
    process.setProcessEnvironment(AllowedEnvironment(taskFolder));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(guard);
    // The order is fixed by GuardProtocol.h: both limits, the absolute program path, then the
    // program's own arguments.
    process.setArguments(QStringList{QString::number(limits.addressSpaceBytes), QString::number(limits.cpuSeconds),
                                     QFileInfo(program).absoluteFilePath()} +
                         arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        run.outcome = ProgramRun::Outcome::FailedToStart;
        return run;
    }
    // The child made itself the leader of its group, so its process id is the group's id too.
    const pid_t group = static_cast<pid_t>(process.processId());
    QByteArray errorText;
    // Hands over whole lines without their newline and keeps an unfinished one for the next call:
    // of "page 1\npa", "page 1" is reported and "pa" waits.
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
    // Each wait lasts up to 50 ms, which bounds how late a cancel or time-out is noticed. Reading
    // on every pass also keeps the program from blocking on a full pipe.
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
        // waitForFinished also returns false for a process that has already ended; without this
        // test the loop would go on until the time-out.
        if (process.state() == QProcess::NotRunning)
            break;
    }
    // Fetches what came after the last pass. A final line without a newline is reported as well.
    readOutput();
    drainErrors();
    if (onErrorLine && !errorText.isEmpty())
        onErrorLine(errorText);
    // The guard has ended whatever the program left running.
    if (process.exitStatus() == QProcess::CrashExit) {
        // For a crashed process QProcess gives the signal number as the exit code, so run.exitCode
        // stays at -1.
        run.outcome = ProgramRun::Outcome::Crashed;
        run.signal = process.exitCode();
    } else {
        run.outcome = process.exitCode() == Guard::kCannotRun ? ProgramRun::Outcome::FailedToStart
                                                              : ProgramRun::Outcome::Exited;
        run.exitCode = process.exitCode();
    }
    return run;
}

}  // namespace Zarvel::PDF::Converter
