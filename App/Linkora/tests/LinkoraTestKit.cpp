/*
 * Starts programs as child processes and reads what they log, and plays the router and the target
 * application that they talk to. StartLogging sends glog's lines to stderr, WaitForMessage reads
 * them while the program runs, and Finish takes what is left. Each read empties the pipe, so text
 * that WaitForMessage took must be handed to Finish as `earlier` to appear in the ProgramRun.
 * Tasks are gathered under a lock and handed out as copies, because they come in on another
 * thread.
 */
#include "LinkoraTestKit.h"

#include <AppUtils/Logging.h>
#include <Customization/CustomizationManager.h>
#include <Ipc/AppManager.h>
#include <Ipc/IpcConstants.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <sstream>

namespace Zarvel::Test {

namespace Ipc = UniqueIPC::Constants;

namespace {

std::shared_ptr<App::ICustomizationManager> Customization() {
    // As Linkora makes it: no customization file beside the test programs, so the built-in values.
    return std::make_shared<App::CustomizationManager>(ioPath(App::kCustomizationFileName));
}

// glog's prefix ends with "] ".
std::string MessageOf(const std::string& line) {
    // Only the first "] " counts: "I0101 a.cpp:5] list [1] done" gives "list [1] done". A line
    // without one, such as the second line of a long message, stays whole.
    const std::size_t end = line.find("] ");
    return end == std::string::npos ? line : line.substr(end + 2);
}

std::vector<std::string> MessagesOf(const std::string& output) {
    std::vector<std::string> messages;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        messages.push_back(MessageOf(line));
    }
    return messages;
}

}  // namespace

void TaskRecord::Add(const UniqueIPC::Task& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread id is that of the caller of Add, so it tells where the observer ran, not who sent
    // the task.
    tasks_.push_back({task.GetFunctionName(), task.GetSender(), task.GetArgTypes(), task.GetArgValues(),
                      std::this_thread::get_id()});
}

std::vector<Received> TaskRecord::Tasks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_;
}

std::vector<std::string> TaskRecord::FunctionsFrom(const std::string& sender) const {
    std::vector<std::string> functions;
    // Tasks() takes the lock and returns a copy. Holding mutex_ here as well would deadlock, as it
    // is not recursive.
    for (const Received& task : Tasks()) {
        if (task.sender == sender) {
            functions.push_back(task.function);
        }
    }
    return functions;
}

RecordingRouter::RecordingRouter() {
    UniqueIPC::RouterOptions options;
    options.taskObserver = [this](const UniqueIPC::Task& task) { sent_.Add(task); };
    router_ = std::make_unique<InProcessRouter>(std::move(options));
}

std::string TargetConnectId() {
    return App::AppManager::GetCurrentConnectId(Customization(), QString::fromUtf8(Ipc::kTargetAppId)).toStdString();
}

bool LinkoraLogsHold(const QByteArray& text) {
    QDirIterator files(QString::fromStdString(App::LogFolder("Linkora")), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
            return true;
        }
    }
    return false;
}

// The lock is declared before the peer, so it is taken before the peer joins and released only
// after the peer is gone.
RecordingTarget::RecordingTarget()
    : lock_(QString::fromStdString(Customization()->GetSingleInstanceId()), App::SingleInstance::Kind::LockOnly),
      peer_(TargetConnectId(), {Ipc::kMagicLinkAction, Ipc::kBackendIDAction, Ipc::kOnNewApplication}) {}

std::vector<Received> RecordingTarget::LinkTasks() {
    std::vector<Received> tasks = peer_.All();
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [](const Received& task) { return task.function == Ipc::kOnNewApplication; }),
                tasks.end());
    return tasks;
}

Received RecordingTarget::WaitForValue(const std::string& value) {
    // The task must carry exactly this one value: {"a"} matches "a", {"a", "b"} does not. The
    // function name is not compared.
    return peer_.WaitFor([&](const Received& task) { return task.values == std::vector<std::string>{value}; },
                         std::chrono::seconds(20));
}

bool ProgramRun::Logged(const std::string& message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

int ProgramRun::CountStartingWith(const std::string& prefix) const {
    // rfind with position 0 looks only at the start of the line; an empty prefix counts every
    // line.
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
}

void StartLogging(QProcess& process, const QString& program, const QStringList& arguments) {
    // The new environment replaces the inherited one as a whole, so it starts as a copy of it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GLOG_alsologtostderr"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    // waitForReadyRead watches the current read channel; left on standard output, WaitForMessage
    // would not wake for log lines.
    process.setReadChannel(QProcess::StandardError);
    process.start(program, arguments);
}

ProgramRun Finish(QProcess& process, std::chrono::milliseconds limit, const std::string& earlier) {
    ProgramRun run;
    run.finished = process.waitForFinished(static_cast<int>(limit.count()));
    if (!run.finished) {
        process.kill();
        // Lets the killed process end before its stderr is collected. `finished` stays false,
        // which makes the exit code -1.
        process.waitForFinished(5000);
    }
    run.output = earlier + process.readAllStandardError().toStdString();
    run.messages = MessagesOf(run.output);
    // A program that returns 3 gives 3; a crash or a time-out gives -1.
    run.exitCode = run.finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

ProgramRun RunProgram(const QString& program, const QStringList& arguments, std::chrono::milliseconds limit) {
    QProcess process;
    StartLogging(process, program, arguments);
    return Finish(process, limit);
}

bool WaitForMessage(QProcess& process, const std::string& message, std::string& seen,
                    std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit.count());
    while (true) {
        // All of `seen` is split anew each round, since a line can arrive in two reads: "Rea" and
        // then "dy". Part of a message is enough here, while Logged wants the whole.
        for (const std::string& line : MessagesOf(seen)) {
            if (line.find(message) != std::string::npos) {
                return true;
            }
        }
        // Tested after the search, so text already in `seen` is found even with a limit of zero.
        if (deadline.hasExpired()) {
            return false;
        }
        // Taken before the read: a program that ends during the wait gets one more round, in which
        // its last lines are still searched.
        const bool running = process.state() != QProcess::NotRunning;
        if (running) {
            process.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        }
        const QByteArray more = process.readAllStandardError();
        if (!running && more.isEmpty()) {
            return false;
        }
        seen += more.toStdString();
    }
}

}  // namespace Zarvel::Test
