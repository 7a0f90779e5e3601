/*
 * Gives a test its own program and settings folders and builds the settings managers on them. The
 * constructor redirects the process-wide program folder and the destructor puts the former one
 * back, so overlapping instances must end in reverse order.
 */
#include <TestSupport/SettingsSandbox.h>

#include <Foundation/AppLocations.h>

namespace Zarvel::Test {

namespace {

ioPath inDir(const TempDir& dir, const char* name) {
    return ioPath(dir.filePathUtf8(QString::fromLatin1(name)));
}

}  // namespace

SettingsSandbox::SettingsSandbox() : SettingsSandbox(QByteArray()) {}

SettingsSandbox::SettingsSandbox(const QByteArray& customizationIni) {
    dir_.makeDir(QStringLiteral("program"));
    dir_.makeDir(QStringLiteral("settings"));
    // Null and empty differ: QByteArray() writes no file, while QByteArray("") writes an empty
    // one.
    if (!customizationIni.isNull()) {
        dir_.writeFile(QStringLiteral("program/DoxentaCustom.ini"), customizationIni);
    }
    auto& locations = Core::AppLocations::GetLocations();
    previousProgramFolder_ = locations.GetProgramFolder();
    // Set before the managers are built; the customization manager gets only a bare file name, not
    // a path under dir_.
    locations.SetProgramFolder(inDir(dir_, "program"));
    customization_ = std::make_shared<App::CustomizationManager>(ioPath("DoxentaCustom.ini"));
    application_ = std::make_shared<App::ApplicationSettingsManager>(inDir(dir_, "settings/Application.ini"));
    product_ = std::make_shared<App::ProductSettingsManager>(inDir(dir_, "settings/Product.ini"));
    mail_ = std::make_shared<App::MailSettingsManager>(inDir(dir_, "settings/Mail.ini"));
    installer_ = std::make_shared<App::InstallerSettingsManager>(inDir(dir_, "settings/Installer.ini"));
}

SettingsSandbox::~SettingsSandbox() {
    Core::AppLocations::GetLocations().SetProgramFolder(previousProgramFolder_);
}

QString SettingsSandbox::programFolder() const { return dir_.filePath(QStringLiteral("program")); }

QString SettingsSandbox::settingsFolder() const { return dir_.filePath(QStringLiteral("settings")); }

}  // namespace Zarvel::Test
