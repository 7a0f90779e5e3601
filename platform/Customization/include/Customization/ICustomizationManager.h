#pragma once

#include <Foundation/Version.h>

#include <string>

class QObject;

namespace Zarvel::App {

// The product's names, ids and the controls it hides or disables. Every getter is const:
// windows hold a const manager.
class ICustomizationManager {
public:
    virtual ~ICustomizationManager() = default;

    // Per-language values apply from now on.
    virtual void SetCurrentLocale(const std::string& code) = 0;
    virtual std::string GetCurrentLocale() const = 0;

    virtual std::string GetProductName() const = 0;
    virtual std::string GetApplicationName() const = 0;
    virtual std::string GetProductNameAbout() const = 0;
    virtual std::string GetProductNameVersioned() const = 0;
    virtual std::string GetProductNameWithOrgVersioned() const = 0;
    virtual std::string GetOrganizationName() const = 0;
    virtual std::string GetOrganizationId() const = 0;
    virtual std::string GetProductId() const = 0;
    virtual Core::Version GetProductVersion() const = 0;
    virtual std::string GetProductSettingsId() const = 0;
    virtual std::string GetModuleName() const = 0;
    virtual std::string GetSingleInstanceId() const = 0;
    virtual std::string GetApplicationIconFilename() const = 0;
    virtual std::string GetTrackerInitializerString() const = 0;
    virtual bool RegisterEmailOnFirstStart() const = 0;

    // Any value by its "Section/Name" key; the default when the key is absent.
    virtual std::string GetValue(const std::string& key, const std::string& defaultValue = {}) const = 0;

    // Hides or disables the object and its descendants whose names the customization lists.
    virtual void UpdateControls(QObject* object) const = 0;
};

}  // namespace Zarvel::App
