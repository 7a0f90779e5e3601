#include <AppUtils/SingleInstance.h>

#include <AppUtils/InstanceHandOver.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <glog/logging.h>

#include <signal.h>

#include <cerrno>

namespace Zarvel::App {

namespace {

QString plainName(const QString& id) {
    QString name;
    for (const QChar c : id) {
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_' ? c : QChar('_');
    }
    return name;
}

// Beside the instance sockets, so that lock and sockets always belong to one profile.
QString lockPath(const QString& id) {
    const QString folder = PrivateRuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(plainName(id) + QStringLiteral(".instance.lock"));
}

// Whether the process that wrote a lock file still runs, judged as QLockFile judges staleness:
// the same host, a live pid, and that pid still running the program that took the lock.
bool lockHolderAlive(qint64 pid, const QString& hostname, const QString& appname) {
    if (pid <= 0 || (!hostname.isEmpty() && hostname != QSysInfo::machineHostName())) {
        return false;
    }
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) {
        return false;
    }
    const QFileInfo running(QStringLiteral("/proc/%1/exe").arg(pid));
    if (appname.isEmpty() || !running.isSymLink()) {
        return true;
    }
    return QFileInfo(running.symLinkTarget()).fileName() == QFileInfo(appname).fileName();
}

}  // namespace

struct SingleInstance::Impl {
    QString id;
    QLockFile lock;
    bool locked = false;
    std::unique_ptr<QLocalServer> control;  // only with Kind::WithControlSocket
    PeerCheck peerCheck = IsSameUserPeer;

    explicit Impl(const QString& instanceId) : id(instanceId), lock(lockPath(instanceId)) {
        // Only a dead holder makes the lock stale, never its age.
        lock.setStaleLockTime(0);
    }
};

SingleInstance::SingleInstance(const QString& id, QObject* parent)
    : SingleInstance(id, Kind::WithControlSocket, parent) {}

SingleInstance::SingleInstance(const QString& id, Kind kind, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(id)) {
    if (kind == Kind::WithControlSocket) {
        impl_->control = std::make_unique<QLocalServer>();
        connect(impl_->control.get(), &QLocalServer::newConnection, this, &SingleInstance::OnControlConnection);
    }
    if (impl_->lock.tryLock(0)) {
        OnLocked();
    }
}

bool SingleInstance::IsHeldByLiveProcess(const QString& id) {
    const QString path = lockPath(id);
    if (path.isEmpty()) {
        return false;
    }
    qint64 pid = 0;
    QString hostname;
    QString appname;
    // getLockInfo only reads the file; a lock being written just now reads as not held.
    return QLockFile(path).getLockInfo(&pid, &hostname, &appname) && lockHolderAlive(pid, hostname, appname);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isOtherInstanceRunning() const { return !impl_->locked; }

bool SingleInstance::waitForOtherInstance(int milliseconds) {
    // tryLock on a lock this guard holds would wait out the time and fail.
    if (impl_->locked) {
        return true;
    }
    if (impl_->lock.tryLock(milliseconds)) {
        OnLocked();
    }
    return impl_->locked;
}

void SingleInstance::Release() {
    if (impl_->control) {
        impl_->control->close();
    }
    if (impl_->locked) {
        impl_->lock.unlock();
        impl_->locked = false;
    }
}

void SingleInstance::SetPeerCheck(PeerCheck check) { impl_->peerCheck = std::move(check); }

QString SingleInstance::ControlSocketName(const QString& id) {
    return PerUserSocketName(plainName(id) + QStringLiteral(" Instance Control "));
}

void SingleInstance::OnLocked() {
    impl_->locked = true;
    // QLockFile writes it with the umask's mode; the lock names this user's program and host.
    QFile::setPermissions(lockPath(impl_->id), QFile::ReadOwner | QFile::WriteOwner);
    // Holding the lock makes any socket of that name a stale one.
    if (impl_->control) {
        ListenForInstances(*impl_->control, ControlSocketName(impl_->id));
    }
}

void SingleInstance::OnControlConnection() {
    while (QLocalSocket* socket = impl_->control->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!impl_->peerCheck || !impl_->peerCheck(socket->socketDescriptor())) {
            LOG(ERROR) << "Zarvel::App::SingleInstance::OnControlConnection: refused a peer of another user";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kActivateCommand) {
                    emit ActivationRequested();
                }
            }
            if (socket->bytesAvailable() > 64) {
                socket->abort();
            }
        });
    }
}

}  // namespace Zarvel::App
