#pragma once

#include <AppUtils/PeerCredentials.h>

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace Zarvel::App {

// The user's private runtime folder ($XDG_RUNTIME_DIR, else one made for the user alone), which
// holds the instance lock and sockets; empty when no folder owned by the user alone is there.
QString PrivateRuntimeFolder();

// A local socket of this user: `base` and the decimal user id, in the private runtime folder,
// so that each profile's sockets lie beside its instance lock. Empty without that folder.
QString PerUserSocketName(const QString& base);

// A hand-over is one file on one connection. The sender writes the file's absolute path in the
// bytes the file system uses and ends it with a NUL byte (no path holds one); the running
// instance answers on the same connection with one line, kHandOverTaken once the file is in its
// open queue, kHandOverRefused when it will not take it (its log says why), and closes.
inline constexpr char kHandOverTaken[] = "taken\n";
inline constexpr char kHandOverRefused[] = "refused\n";

enum class HandOverResult {
    Taken,       // the running instance has the file in its open queue
    Refused,     // it answered that it will not take the file
    NotReached,  // no instance of this user answered: none listens, or it ended or failed meanwhile
};

// Hands `argument` to the instance listening on `pipeName` and waits for its answer. Each wait
// takes at most `timeoutMs`; a pipe that is missing or refuses is tried again for up to 5 s, as
// the instance holding the lock may be about to listen.
HandOverResult SendToRunningInstance(const QString& pipeName, const QString& argument, int timeoutMs,
                                     const PeerCheck& peerCheck = IsSameUserPeer);

// Listens on `pipeName` for this user only. A socket of this user's left behind by an instance
// that died is removed and listening tried once more; the second result is the answer. A live
// socket, or one of another user, is never removed.
bool ListenForInstances(QLocalServer& server, const QString& pipeName);

// The running instance's side: reads each connection apart from the others, within a size and
// a time of its own, so a sender that stalls or sends too much loses only its own hand-over. A
// whole path goes to `take` at once and the answer goes back; every hand-over dropped is logged
// with why. The connections it took go with it.
class HandOverReceiver : public QObject {
public:
    // True when the file joined the open queue. Runs on the receiver's thread.
    using Take = std::function<bool(const QString& path)>;

    explicit HandOverReceiver(Take take, QObject* parent = nullptr);

    // The bytes of one path and the time one connection may take from its start to its path.
    void SetLimits(int maxBytes, int timeoutMs);
    void SetPeerCheck(PeerCheck check);

    // Takes the connections `server` holds now and, each time it announces one, every
    // connection waiting.
    void Serve(QLocalServer& server);

private:
    void TakeConnections(QLocalServer& server, bool acceptWaiting);
    void Read(QLocalSocket* socket);

    Take take_;
    PeerCheck peerCheck_ = IsSameUserPeer;
    int maxBytes_ = 64 * 1024;
    // As long as a second start waits for each of its steps: a start slowed by a loaded machine
    // still gets its file through.
    int timeoutMs_ = 30000;
    bool taking_ = false;
};

}  // namespace Zarvel::App
