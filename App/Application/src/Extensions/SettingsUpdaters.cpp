/*
 * Records facts about the running program in the product settings when the start is announced: one
 * updater stores the program's folder, the other its bitness. Both overwrite the earlier value, so
 * the settings follow a program that was moved or replaced.
 */
#include <Application/Extensions/InstallerUpdater.h>
#include <Application/Extensions/InstanciaUpdater.h>

#include <QtUtils/AppInfo.h>

#include <QCoreApplication>
#include <QDir>

namespace Zarvel::App {

struct InstanciaUpdater::Impl {
    NotNull<std::shared_ptr<IProductSettingsManager>> productSettings;
};

InstanciaUpdater::InstanciaUpdater(const std::shared_ptr<IProductSettingsManager>& productSettings)
    : impl_(new Impl{productSettings}) {}

InstanciaUpdater::~InstanciaUpdater() = default;

void InstanciaUpdater::onStart() {
    // The text ends with a separator, so /opt/tool is stored as /opt/tool/.
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
    impl_->productSettings->SetString("Path", folder.toStdString());
}

struct InstallerUpdater::Impl {
    NotNull<std::shared_ptr<IProductSettingsManager>> productSettings;
};

InstallerUpdater::InstallerUpdater(const std::shared_ptr<IProductSettingsManager>& productSettings)
    : impl_(new Impl{productSettings}) {}

InstallerUpdater::~InstallerUpdater() = default;

void InstallerUpdater::onStart() {
    // If AppBits gives 64, the stored text is x64.
    impl_->productSettings->SetString("ArchitectBits", ("x" + Util::AppBits()).toStdString());
}

}  // namespace Zarvel::App
