#pragma once

#include <AppUtils/SingleInstance.h>
#include <IpcTest/TestPeers.h>
#include <Ipc/Task.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zarvel::Test {

// Tasks seen on another thread, waited for with a time-out.
class TaskRecord {
public:
    void Add(const UniqueIPC::Task& task);
    std::vector<Received> Tasks() const;
    // The function names of the tasks that `sender` sent, in order.
    std::vector<std::string> FunctionsFrom(const std::string& sender) const;

private:
    mutable std::mutex mutex_;
    std::vector<Received> tasks_;
};

// The router of the test's sandbox, served on a thread of the test; it records every task
// that its peers send. Started programs find it and leave it be.
class RecordingRouter {
public:
    RecordingRouter();

    bool IsListening() const { return router_->Listening(); }
    const TaskRecord& Sent() const { return sent_; }

private:
    TaskRecord sent_;
    std::unique_ptr<InProcessRouter> router_;  // after the record it writes to
};

// Stands for a running Doxenta: holds its single-instance lock and joins the router under its
// connect id, recording the link tasks that reach it.
class RecordingTarget {
public:
    RecordingTarget();

    bool IsConnected() { return peer_.Peer().IsConnected(); }
    // The first link task whose value is `value`; an empty function name when none came in time.
    Received WaitForValue(const std::string& value);
    // The link tasks that came, in order.
    std::vector<Received> LinkTasks();

private:
    App::SingleInstance lock_;
    TestPeer peer_;
};

// The connect id of the target application, as Linkora asks for it.
std::string TargetConnectId();

// Whether one of Linkora's log files in the sandbox holds the text.
bool LinkoraLogsHold(const QByteArray& text);

// A finished run of a program: its exit code and what it logged.
struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    std::vector<std::string> messages;  // glog's lines without their prefixes
    std::string output;                 // everything written to stderr

    bool Logged(const std::string& message) const;
    // How many lines begin with `prefix`.
    int CountStartingWith(const std::string& prefix) const;
    std::string Dump() const { return output; }
};

// Starts a program whose glog lines go to its stderr too.
void StartLogging(QProcess& process, const QString& program, const QStringList& arguments);
// Waits for the started program to end (killing it after the limit) and collects its run;
// `earlier` is what was already read of its stderr.
ProgramRun Finish(QProcess& process, std::chrono::milliseconds limit = std::chrono::seconds(30),
                  const std::string& earlier = {});
// Both.
ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));
// Reads the program's stderr into `seen` until a glog line there holds `message`; false when
// the limit ran out or the program ended first.
bool WaitForMessage(QProcess& process, const std::string& message, std::string& seen,
                    std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace Zarvel::Test
