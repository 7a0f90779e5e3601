#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace Zarvel::PDF::Converter {

// What one run of a program may take. The address-space and CPU limits hold for the program
// and everything it starts; zero means no limit of that kind.
struct ProgramLimits {
    qint64 addressSpaceBytes = 0;
    int cpuSeconds = 0;
    int wallMs = 300000;
};

// Runs a program under the converter guard (guard/main.cpp) and waits for it on the calling
// thread: the program and everything it starts end with the run, on time-out or cancel, and
// also when this process dies, however it dies. The program never dumps core, holds no
// descriptor but its standard input (empty), output and error, and sees only PATH, the locale,
// HOME = `taskFolder` and TMPDIR = `taskFolder`/tmp of the environment.
struct ProgramRun {
    enum class Outcome { Exited, FailedToStart, Crashed, TimedOut, Cancelled };
    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    int signal = 0;     // what ended a crashed program
    QByteArray output;  // standard output
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const ProgramLimits& limits,
                      const QString& taskFolder, const std::atomic<bool>& cancel,
                      const std::function<void(const QByteArray& errorLine)>& onErrorLine = {});

// The guard beside the running program; empty when it is missing (then no program runs).
QString FindGuard();

}  // namespace Zarvel::PDF::Converter
