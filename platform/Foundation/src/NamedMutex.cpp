#include <Foundation/NamedMutex.h>

#include <Foundation/AppLocations.h>

#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace Zarvel::Core {
namespace {

// Keeps letters, digits, '-' and '_'; everything else (braces, slashes) becomes '_'.
QString FileNameFor(const std::string& name) {
    QString result;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        result += plain ? QChar(c) : QChar('_');
    }
    return result + ".lock";
}

}  // namespace

struct NamedMutex::Impl {
    explicit Impl(const QString& path) : path(path), lock(path) {
        // Never stale by age: only a holder that is gone gives the lock up.
        lock.setStaleLockTime(0);
    }
    QString path;
    QLockFile lock;
};

NamedMutex::NamedMutex(const std::string& name) {
    const ioPath folder = AppLocations::GetLocations().GetRuntimeFolder();
    ioPath::create_directories(folder);
    const ioPath file = folder / ioPath(FileNameFor(name).toStdString());
    impl_ = std::make_unique<Impl>(QString::fromStdString(file.utf8string()));
}

NamedMutex::~NamedMutex() = default;

bool NamedMutex::TryLock() { return impl_->lock.isLocked() || impl_->lock.tryLock(0); }

bool NamedMutex::IsHeld() const {
    if (impl_->lock.isLocked())
        return true;
    if (!QFileInfo(impl_->path).exists())
        return false;
    qint64 pid = 0;
    QString host, application;
    // A file without its holder's details is one being written by a holder taking the mutex now.
    if (!impl_->lock.getLockInfo(&pid, &host, &application))
        return true;
    // A holder on another host cannot be asked; one of this host holds it while it lives.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::string NamedMutex::GetFilePath() const { return impl_->path.toStdString(); }

}  // namespace Zarvel::Core
