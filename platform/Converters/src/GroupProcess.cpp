#include "GroupProcess.h"

#include <QElapsedTimer>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace Zarvel::PDF::Converter {
namespace {

class GroupLeader : public QProcess {
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

constexpr int kPollMs = 50;
constexpr int kGraceMs = 2000;

void StopGroup(GroupLeader& process, pid_t group) {
    if (group <= 0)
        return;
    ::kill(-group, SIGTERM);
    process.waitForFinished(kGraceMs);
    ::kill(-group, SIGKILL);
    process.waitForFinished(kGraceMs);
}

}  // namespace

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                      const std::atomic<bool>& cancel, const std::function<void(const QByteArray&)>& onErrorLine) {
    ProgramRun run;
    GroupLeader process;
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
    };
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(kPollMs)) {
        run.output += process.readAllStandardOutput();
        drainErrors();
        if (cancel.load()) {
            StopGroup(process, group);
            run.outcome = ProgramRun::Outcome::Cancelled;
            return run;
        }
        if (clock.elapsed() > timeoutMs) {
            StopGroup(process, group);
            run.outcome = ProgramRun::Outcome::TimedOut;
            return run;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    run.output += process.readAllStandardOutput();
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
