#include <AppUtils/InstanceHandOver.h>

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <glog/logging.h>

namespace Zarvel::App {

QString PerUserSocketName(const QString& base) { return base + QString::number(CurrentUid()); }

bool SendToRunningInstance(const QString& pipeName, const QString& argument, int timeoutMs,
                           const PeerCheck& peerCheck) {
    QLocalSocket socket;
    socket.connectToServer(pipeName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(timeoutMs)) {
        LOG(ERROR) << "Zarvel::App::SendToRunningInstance: Can't connect to applications pipe. Error: "
                   << socket.errorString().toStdString();
        return false;
    }
    if (!peerCheck || !peerCheck(socket.socketDescriptor())) {
        LOG(ERROR) << "Zarvel::App::SendToRunningInstance: the applications pipe belongs to another user; "
                      "nothing was sent";
        socket.abort();
        return false;
    }
    // The running instance may work in another folder.
    socket.write(QFileInfo(argument).absoluteFilePath().toUtf8());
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
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (server.listen(pipeName)) {
        return true;
    }
    if (server.serverError() != QAbstractSocket::AddressInUseError) {
        LOG(WARNING) << "Zarvel::App::ListenForInstances: cannot listen on the instances pipe: "
                     << server.errorString().toStdString();
        return false;
    }
    LOG(INFO) << "Zarvel::App::ListenForInstances: removing a stale instances pipe";
    server.close();
    QLocalServer::removeServer(pipeName);
    return server.listen(pipeName);
}

}  // namespace Zarvel::App
