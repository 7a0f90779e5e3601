/*
 * Asks an instance that already runs to come forward, over the control socket SingleInstance opens
 * under the same id. processInstances connects, checks the peer, writes the command and notes in
 * delivered_ whether it went out, which shouldTerminateApp then reports. The peer check and the
 * timeout take effect only if set before that call.
 */
#include <AppUtils/OtherInstancesHandler.h>

#include <AppUtils/SingleInstance.h>

#include <QLocalSocket>

#include <glog/logging.h>

namespace Zarvel::App {

OtherInstancesHandler::OtherInstancesHandler(const QString& id, QObject* parent) : QObject(parent), id_(id) {}

void OtherInstancesHandler::processInstances(int flags) {
    if (!(flags & ActivateRunning)) {
        return;
    }
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::ControlSocketName(id_));
    if (!socket.waitForConnected(timeoutMs_)) {
        LOG(INFO) << "Zarvel::App::OtherInstancesHandler::processInstances: the running instance does not answer: "
                  << socket.errorString().toStdString();
        return;
    }
    // An empty check counts as a refusal, so nothing is written before the peer has passed.
    if (!peerCheck_ || !peerCheck_(socket.socketDescriptor())) {
        LOG(ERROR) << "Zarvel::App::OtherInstancesHandler::processInstances: the control socket belongs to "
                      "another user; nothing was sent";
        socket.abort();
        return;
    }
    socket.write(SingleInstance::kActivateCommand);
    // True means the bytes were written, not that the other side acted on them.
    delivered_ = socket.waitForBytesWritten(timeoutMs_);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs_);
    }
}

bool OtherInstancesHandler::shouldTerminateApp() const { return delivered_; }

void OtherInstancesHandler::SetPeerCheck(PeerCheck check) { peerCheck_ = std::move(check); }

void OtherInstancesHandler::SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

}  // namespace Zarvel::App
