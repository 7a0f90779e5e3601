#include <Ipc/ApplicationProcess.h>

#include <AppUtils/SingleInstance.h>
#include <Customization/ICustomizationManager.h>
#include <Foundation/AppLocations.h>
#include <Ipc/IpcConstants.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <glog/logging.h>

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

bool StartDetachedWithoutStreams(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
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
