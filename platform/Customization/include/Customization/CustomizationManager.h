#pragma once

#include <Customization/ICustomizationManager.h>
#include <Foundation/ioPath.h>

#include <memory>

namespace Zarvel::App {

// The customization file of the installation, in the program folder; every program of the
// product reads this one.
inline constexpr char kCustomizationFileName[] = "DoxentaCustom.ini";

// Answers from the built-in defaults, overridden key by key by an INI file. The file is read
// once, here, and never written. A relative name is looked for in the program folder only.
// A value may have a per-language form in the section "<Section>.<locale>".
class CustomizationManager : public ICustomizationManager {
public:
    explicit CustomizationManager(const ioPath& iniFile);
    ~CustomizationManager() override;

    void SetCurrentLocale(const std::string& code) override;
    std::string GetCurrentLocale() const override;

    std::string GetProductName() const override;
    std::string GetApplicationName() const override;
    std::string GetProductNameAbout() const override;
    std::string GetProductNameVersioned() const override;
    std::string GetProductNameWithOrgVersioned() const override;
    std::string GetOrganizationName() const override;
    std::string GetOrganizationId() const override;
    std::string GetProductId() const override;
    Core::Version GetProductVersion() const override;
    std::string GetProductSettingsId() const override;
    std::string GetModuleName() const override;
    std::string GetSingleInstanceId() const override;
    std::string GetApplicationIconFilename() const override;
    std::string GetTrackerInitializerString() const override;
    bool RegisterEmailOnFirstStart() const override;

    std::string GetValue(const std::string& key, const std::string& defaultValue = {}) const override;
    void UpdateControls(QObject* object) const override;

    // The file the manager was asked to read, resolved.
    ioPath GetFilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
