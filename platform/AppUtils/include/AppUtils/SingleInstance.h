#pragma once

#include <AppUtils/PeerCredentials.h>

#include <QObject>
#include <QString>

#include <memory>

namespace Zarvel::App {

// Keeps one instance of the program per user and id. The guard tries a per-user lock file at
// construction; the guard that holds it also listens on a per-user control socket, through
// which another start of the program can ask this one to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        WithControlSocket,
        // The lock alone, for programs without an event loop that nobody may ask to come forward.
        LockOnly,
    };

    explicit SingleInstance(const QString& id, QObject* parent = nullptr);
    SingleInstance(const QString& id, Kind kind, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True while a live process holds the lock for `id`. Only reads the lock file, never takes
    // the lock, so it cannot disturb an instance that is starting.
    static bool IsHeldByLiveProcess(const QString& id);

    // True while a live process other than this guard holds the lock.
    bool isOtherInstanceRunning() const;
    // True at once when this guard holds the lock; otherwise tries to take it for that long.
    bool waitForOtherInstance(int milliseconds);

    // Gives the lock and the control socket up, as a run does once its event loop ended, so a
    // new start becomes the instance at once rather than wait for this run's teardown.
    void Release();

    // Who may use the control socket; the same user by default.
    void SetPeerCheck(PeerCheck check);

    // The control socket of the instance holding the lock for `id`.
    static QString ControlSocketName(const QString& id);
    // The command a control connection carries.
    static constexpr char kActivateCommand[] = "activate\n";

signals:
    // Another start asked the running instance to show its window.
    void ActivationRequested();

private:
    void OnLocked();
    void OnControlConnection();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
