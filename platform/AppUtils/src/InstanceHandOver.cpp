#include <AppUtils/InstanceHandOver.h>

#include <Foundation/WorkFolder.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <glog/logging.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::App {

namespace {

// How long a hand-over tries to reach a pipe that is not there yet, and the pause between tries.
constexpr int kConnectRetryMs = 5000;
constexpr int kConnectRetryPauseMs = 20;

// A socket file of this user that no process listens on any more.
bool IsOwnStaleSocket(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    return !probe.waitForConnected(1000) && probe.error() == QLocalSocket::ConnectionRefusedError;
}

}  // namespace

QString PrivateRuntimeFolder() {
    const QString folder = Core::PrivateRuntimeFolder();
    if (folder.isEmpty()) {
        LOG(ERROR) << "Zarvel::App::PrivateRuntimeFolder: no runtime folder of this user alone";
    }
    return folder;
}

QString PerUserSocketName(const QString& base) {
    const QString folder = PrivateRuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(base + QString::number(CurrentUid()));
}

bool SendToRunningInstance(const QString& pipeName, const QString& argument, int timeoutMs,
                           const PeerCheck& peerCheck) {
    QLocalSocket socket;
    // The instance holding the lock may be a moment from listening, or removing a socket that
    // a killed run left: a refused or missing pipe is tried again for a while.
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        socket.connectToServer(pipeName, QIODevice::ReadWrite);
        if (socket.waitForConnected(timeoutMs)) {
            break;
        }
        const bool notYet = socket.error() == QLocalSocket::ServerNotFoundError ||
                            socket.error() == QLocalSocket::ConnectionRefusedError;
        if (!notYet || elapsed.elapsed() + kConnectRetryPauseMs > std::min(timeoutMs, kConnectRetryMs)) {
            LOG(ERROR) << "Zarvel::App::SendToRunningInstance: Can't connect to applications pipe. Error: "
                       << socket.errorString().toStdString();
            return false;
        }
        socket.abort();
        QThread::msleep(kConnectRetryPauseMs);
    }
    if (!peerCheck || !peerCheck(socket.socketDescriptor())) {
        LOG(ERROR) << "Zarvel::App::SendToRunningInstance: the applications pipe belongs to another user; "
                      "nothing was sent";
        socket.abort();
        return false;
    }
    // The running instance may work in another folder; a name that is not UTF-8 keeps its bytes.
    socket.write(QFile::encodeName(QFileInfo(argument).absoluteFilePath()));
    const bool written = socket.waitForBytesWritten(timeoutMs);
    if (written) {
        LOG(INFO) << "Zarvel::App::SendToRunningInstance: Bytes were written. Closing socket...";
    }
    // The peer reads until we disconnect, so the path cannot arrive cut.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return written;
}

bool ListenForInstances(QLocalServer& server, const QString& pipeName) {
    if (pipeName.isEmpty()) {
        return false;
    }
    // The folder is the user's alone. Qt's access options would bind elsewhere and rename over
    // the name, silently taking a live listener's place; a plain bind fails on a taken name.
    server.setSocketOptions(QLocalServer::NoOptions);
    bool listening = server.listen(pipeName);
    if (!listening && server.serverError() == QAbstractSocket::AddressInUseError && IsOwnStaleSocket(pipeName)) {
        LOG(INFO) << "Zarvel::App::ListenForInstances: removing a stale instances pipe";
        server.close();
        QLocalServer::removeServer(pipeName);
        listening = server.listen(pipeName);
    }
    if (!listening) {
        LOG(WARNING) << "Zarvel::App::ListenForInstances: cannot listen on the instances pipe: "
                     << server.errorString().toStdString();
        return false;
    }
    chmod(QFile::encodeName(server.fullServerName()).constData(), 0600);
    return true;
}

}  // namespace Zarvel::App
