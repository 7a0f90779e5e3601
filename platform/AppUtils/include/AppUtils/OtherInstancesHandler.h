#pragma once

#include <AppUtils/PeerCredentials.h>

#include <QObject>
#include <QString>

namespace Zarvel::App {

// What a starting instance does about the one that runs already.
class OtherInstancesHandler : public QObject {
    Q_OBJECT
public:
    enum Flags {
        ActivateRunning = 1,  // ask the running instance to come to the front
    };

    explicit OtherInstancesHandler(const QString& id, QObject* parent = nullptr);

    void processInstances(int flags);
    // True when the running instance took the request, so this one may end.
    bool shouldTerminateApp() const;

    void SetPeerCheck(PeerCheck check);
    // How long each step of a request may take; 5000 ms by default.
    void SetTimeout(int milliseconds);

private:
    QString id_;
    PeerCheck peerCheck_ = IsSameUserPeer;
    int timeoutMs_ = 5000;
    bool delivered_ = false;
};

}  // namespace Zarvel::App
