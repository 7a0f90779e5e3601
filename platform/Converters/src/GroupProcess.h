#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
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

// Runs a program in a process group of its own and waits for it on the calling thread. On
// time-out or cancel the whole group gets SIGTERM, then SIGKILL after a short grace, so
// helpers the program started (soffice.bin under soffice) go too. The program never dumps
// core.
struct ProgramRun {
    enum class Outcome { Exited, FailedToStart, Crashed, TimedOut, Cancelled };
    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    QByteArray output;  // standard output
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const ProgramLimits& limits,
                      const std::atomic<bool>& cancel,
                      const std::function<void(const QByteArray& errorLine)>& onErrorLine = {},
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace Zarvel::PDF::Converter
