#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace Zarvel::PDF::Converter {

// Runs a program in a process group of its own and waits for it on the calling thread. On
// time-out or cancel the whole group gets SIGTERM, then SIGKILL after a short grace, so
// helpers the program started (soffice.bin under soffice) go too.
struct ProgramRun {
    enum class Outcome { Exited, FailedToStart, Crashed, TimedOut, Cancelled };
    Outcome outcome = Outcome::FailedToStart;
    int exitCode = -1;
    QByteArray output;  // standard output
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                      const std::atomic<bool>& cancel,
                      const std::function<void(const QByteArray& errorLine)>& onErrorLine = {});

}  // namespace Zarvel::PDF::Converter
