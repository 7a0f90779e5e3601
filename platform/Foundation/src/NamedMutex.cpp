#include <Foundation/NamedMutex.h>

#include <Foundation/AppLocations.h>

#include <QLockFile>
#include <QString>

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

std::string NamedMutex::GetFilePath() const { return impl_->path.toStdString(); }

}  // namespace Zarvel::Core
