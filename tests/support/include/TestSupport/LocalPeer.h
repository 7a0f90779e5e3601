#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace Zarvel::Test {

// Everything that the next connection to the server sends until its peer disconnects;
// "<no connection>" when none comes within two seconds. Needs Qt5::Network.
inline QByteArray ReceiveOne(QLocalServer& server) {
    if (!server.hasPendingConnections() && !server.waitForNewConnection(2000)) {
        return "<no connection>";
    }
    std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
    QByteArray data;
    while (socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(5000)) {
        data += socket->readAll();
    }
    return data + socket->readAll();
}

}  // namespace Zarvel::Test
