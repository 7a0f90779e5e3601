#pragma once

#include <TestSupport/TempDir.h>

#include <Customization/CustomizationManager.h>
#include <Settings/SettingsManager.h>

#include <QByteArray>

#include <memory>

namespace Zarvel::Test {

// A customization manager and the four settings managers over a fresh folder of the test's
// own. The program folder points into that folder while the sandbox lives, so the
// customization file a test writes never lands beside the shared test binaries.
class SettingsSandbox {
public:
    // Built-in customization values.
    SettingsSandbox();
    // The customization read from this INI text, written as the program folder's DoxentaCustom.ini.
    explicit SettingsSandbox(const QByteArray& customizationIni);
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    const std::shared_ptr<App::CustomizationManager>& customization() const { return customization_; }
    const std::shared_ptr<App::ApplicationSettingsManager>& application() const { return application_; }
    const std::shared_ptr<App::ProductSettingsManager>& product() const { return product_; }
    const std::shared_ptr<App::MailSettingsManager>& mail() const { return mail_; }
    const std::shared_ptr<App::InstallerSettingsManager>& installer() const { return installer_; }

    // The folder that stands for the program folder, and the one that holds the settings files.
    QString programFolder() const;
    QString settingsFolder() const;

private:
    TempDir dir_;
    ioPath previousProgramFolder_;  // sandboxes may nest
    std::shared_ptr<App::CustomizationManager> customization_;
    std::shared_ptr<App::ApplicationSettingsManager> application_;
    std::shared_ptr<App::ProductSettingsManager> product_;
    std::shared_ptr<App::MailSettingsManager> mail_;
    std::shared_ptr<App::InstallerSettingsManager> installer_;
};

}  // namespace Zarvel::Test
