/*
 * Runs the router as a child process and judges it ready by joining it with a short-lived peer,
 * since a started process may not accept peers yet. Shutdown asks first and forces only after a
 * timeout.
 */
#include <IpcTest/RouterProcess.h>

#include <Foundation/DurationTimer.h>
#include <Ipc/IpcConstants.h>
#include <Ipc/Peer.h>

#include <QCoreApplication>
#include <QDir>

namespace Zarvel::Test {

RouterProcess::RouterProcess() {
    process_.setProgram(ProgramPath());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    // If the program has not started within 10 s, the probe is skipped and serving_ stays false.
    serving_ = process_.waitForStarted(10000) && WaitUntilServing();
}

RouterProcess::~RouterProcess() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        // Waits again because kill() only requests the end and returns at once.
        process_.waitForFinished(5000);
    }
}

QString RouterProcess::ProgramPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(UniqueIPC::Constants::kRouterProgramName);
}

bool RouterProcess::WaitUntilServing(std::chrono::milliseconds limit) {
    UniqueIPC::PeerOptions options;
    options.joinWait = limit;
    const auto probe = UniqueIPC::Peer::Create(
        "router-probe", UniqueIPC::Constants::kRouterTable, {UniqueIPC::Constants::kOfferedApiVersion},
        std::make_shared<UniqueIPC::InvokerStorage>(), Time::Boost::Factory().CreateDurationTimer(), options);
    return probe->IsConnected();
}

}  // namespace Zarvel::Test
