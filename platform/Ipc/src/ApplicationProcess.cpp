#include <Ipc/ApplicationProcess.h>

#include <AppUtils/SingleInstance.h>
#include <Customization/ICustomizationManager.h>
#include <Foundation/AppLocations.h>
#include <Ipc/IpcConstants.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <glog/logging.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace Zarvel::App {

namespace {

// A program of this installation, known by its application id.
class InternalApplicationProcess final : public IApplicationProcess {
public:
    InternalApplicationProcess(QString program, QString instanceId, QStringList arguments)
        : program_(std::move(program)), instanceId_(std::move(instanceId)), arguments_(std::move(arguments)) {}

    bool Start() override {
        if (!StartDetachedWithoutStreams(program_, arguments_)) {
            LOG(ERROR) << "Zarvel::App::InternalApplicationProcess::Start: cannot start " << program_.toStdString();
            return false;
        }
        return true;
    }

    bool IsRunning() const override { return SingleInstance::IsHeldByLiveProcess(instanceId_); }

private:
    QString program_;
    QString instanceId_;
    QStringList arguments_;
};

// An id this installation has no program for: never running, never started.
class UnknownApplicationProcess final : public IApplicationProcess {
public:
    bool Start() override { return false; }
    bool IsRunning() const override { return false; }
};

}  // namespace

// posix_spawnp rather than a fork (a name without a folder is looked up on the PATH, as by
// QProcess): the child runs in the caller's memory until its exec, so the caller's page tables
// are not copied and none of its pages is left to be copied on its next write (after a fork
// every page a thread of ours wrote took a fault of its own).
bool StartDetachedWithoutStreams(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);
    // A session of its own, so that the terminal's signals to the caller do not reach it, and
    // no signal blocked on the calling thread.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv.front(), &streams, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&streams);
    if (error != 0)
        return false;
    // Reaped whenever it ends, which may be long after the caller has gone on.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::unique_ptr<IApplicationProcess> ApplicationProcessFactory::createInternalApplicationProcess(
    const std::shared_ptr<ICustomizationManager>& customization, const std::string& appId,
    const std::vector<std::string>& args) {
    if (appId != UniqueIPC::Constants::kTargetAppId || !customization) {
        LOG(ERROR) << "Zarvel::App::ApplicationProcessFactory::createInternalApplicationProcess: unknown application "
                   << appId;
        return std::make_unique<UnknownApplicationProcess>();
    }
    const ioPath program = Core::AppLocations::GetLocations().GetProgramFolder() / "Doxenta";
    QStringList arguments;
    for (const std::string& argument : args) {
        arguments << QString::fromStdString(argument);
    }
    return std::make_unique<InternalApplicationProcess>(QString::fromStdString(program.utf8string()),
                                                        QString::fromStdString(customization->GetSingleInstanceId()),
                                                        arguments);
}

}  // namespace Zarvel::App
