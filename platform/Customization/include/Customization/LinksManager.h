/*
 * Declares a manager that looks up link addresses in the customization and opens them, keeping its
 * state behind an Impl pointer.
 */
#pragma once

#include <Customization/ICustomizationManager.h>
#include <Customization/ILinksManager.h>

#include <Foundation/ILocaleSource.h>
#include <Foundation/NotNull.h>

#include <memory>

namespace Zarvel::App {

class IInstallerSettingsManager;
class IMailSettingsManager;
class IProductSettingsManager;

// Link addresses from the customization: "Links.<locale>/<key name>" for the current interface
// language (the look-and-feel manager's), else "Links/<key name>".
class LinksManager : public ILinksManager {
public:
    // Installer settings come as a plain shared_ptr, without the NotNull that the other four
    // parameters carry.
    LinksManager(const NotNull<std::shared_ptr<ICustomizationManager>>& customization,
                 const NotNull<std::shared_ptr<Core::ILocaleSource>>& lookAndFeel,
                 const NotNull<std::shared_ptr<IMailSettingsManager>>& mailSettings,
                 const NotNull<std::shared_ptr<IProductSettingsManager>>& productSettings,
                 const std::shared_ptr<IInstallerSettingsManager>& installerSettings);
    // Defined out of line, where Impl is complete, because unique_ptr needs the full type to
    // delete it.
    ~LinksManager() override;
    LinksManager(const LinksManager&) = delete;
    LinksManager& operator=(const LinksManager&) = delete;

    // Returns an empty string for a link without an address.
    QString GetUrl(URLKeys key) const override;
    void OpenUrl(const QString& url) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
