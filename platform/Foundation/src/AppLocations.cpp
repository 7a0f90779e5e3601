/*
 * Tells where the running program lives and which of the user's folders it may use. The program's
 * folder is detected once, when the single instance is first asked for, and can be overridden
 * later; one mutex guards both values. The config, data, cache and runtime folders are asked of Qt
 * on each call and hold no state here.
 */
#include <Foundation/AppLocations.h>

#include <QStandardPaths>
#include <QString>

#include <mutex>

namespace Zarvel::Core {

namespace {

ioPath standardFolder(QStandardPaths::StandardLocation location) {
    return ioPath(QStandardPaths::writableLocation(location).toStdString());
}

// Resolving the kernel's link gives the executable's real path even when it was started through a
// symbolic link.
ioPath runningProgramFolder() {
    return ioPath("/proc/self/exe").canonical_path().parent_path();
}

}  // namespace

struct AppLocations::Impl {
    mutable std::mutex mutex;
    ioPath programFolder = runningProgramFolder();
    ioPath overriddenProgramFolder;
};

AppLocations::AppLocations() : impl_(std::make_unique<Impl>()) {}

AppLocations::~AppLocations() = default;

AppLocations& AppLocations::GetLocations() {
    static AppLocations locations;
    return locations;
}

ioPath AppLocations::GetProgramFolder() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // An empty override counts as none, so setting an empty folder brings the detected one back.
    return impl_->overriddenProgramFolder.empty() ? impl_->programFolder
                                                  : impl_->overriddenProgramFolder;
}

void AppLocations::SetProgramFolder(const ioPath& folder) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->overriddenProgramFolder = folder;
}

ioPath AppLocations::GetConfigFolder() const {
    return standardFolder(QStandardPaths::GenericConfigLocation);
}

ioPath AppLocations::GetDataFolder() const {
    return standardFolder(QStandardPaths::GenericDataLocation);
}

ioPath AppLocations::GetCacheFolder() const {
    return standardFolder(QStandardPaths::GenericCacheLocation);
}

ioPath AppLocations::GetRuntimeFolder() const {
    return standardFolder(QStandardPaths::RuntimeLocation);
}

}  // namespace Zarvel::Core
