#pragma once

#include <AppUtils/PeerCredentials.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace Zarvel::App {

// The user's private runtime folder ($XDG_RUNTIME_DIR, else one made for the user alone), which
// holds the instance lock and sockets; empty when no folder owned by the user alone is there.
QString PrivateRuntimeFolder();

// A local socket of this user: `base` and the decimal user id, in the private runtime folder,
// so that each profile's sockets lie beside its instance lock. Empty without that folder.
QString PerUserSocketName(const QString& base);

// A hand-over is one file on one connection. The sender writes the file's absolute path in the
// bytes the file system uses and ends it with a NUL byte (no path holds one); the running
// instance answers on the same connection with one line, kHandOverTaken once the file is on its
// way into its open queue (in the receiver's inbox), kHandOverRefused when it will not take it (its log says why), and closes.
inline constexpr char kHandOverTaken[] = "taken\n";
inline constexpr char kHandOverRefused[] = "refused\n";

enum class HandOverResult {
    Taken,       // the running instance has taken the file to open in its turn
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

// The running instance's side: reads and answers each connection on a thread of its own, apart
// from the others, within a size and a time of its own, so neither a sender that stalls or sends
// too much nor a busy GUI thread holds up another hand-over. A whole path goes into an inbox,
// the sender hears it taken, and `take` gets the paths, in the order they came, on the thread
// the receiver was made on. Every hand-over dropped is logged with why.
class HandOverReceiver : public QObject {
public:
    using Take = std::function<void(const QString& path)>;

    explicit HandOverReceiver(Take take, QObject* parent = nullptr);
    // Stops serving.
    ~HandOverReceiver() override;

    // The bytes of one path and the time one connection may take from its start to its path.
    void SetLimits(int maxBytes, int timeoutMs);
    void SetPeerCheck(PeerCheck check);

    // Takes `server` (listening, without a parent) to the receiver's thread, with the
    // connections it holds, and serves every connection it gets from now on.
    void Serve(std::unique_ptr<QLocalServer> server);
    // The server and every connection not answered yet go; nothing is answered after it.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
