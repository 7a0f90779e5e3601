#pragma once

#include <Application/Extensions/IExtension.h>
#include <Application/Gateway.h>
#include <Foundation/NotNull.h>
#include <Customization/ICustomizationManager.h>
#include <Customization/ILinksManager.h>
#include <ProductServices/ILaunchTypeProcessor.h>
#include <Settings/ISettingsManager.h>

#include <memory>

namespace Zarvel::App {

// Offers the e-mail dialog on the first launch of a build that asks for it, until the user has
// given an address. Must be owned by a std::shared_ptr (the gateway's action refers to it
// weakly).
class EmailCollector : public virtual Extension, public std::enable_shared_from_this<EmailCollector> {
public:
    // The gateway may be empty: the dialog is then shown at once.
    EmailCollector(const std::shared_ptr<ICustomizationManager>& customization,
                   const std::shared_ptr<ILinksManager>& links,
                   const std::shared_ptr<IMailSettingsManager>& mailSettings,
                   const std::shared_ptr<ILaunchTypeProcessor>& launchType,
                   const std::shared_ptr<ExternalStimulus::IGateway>& gateway);
    ~EmailCollector() override;

    void onStart() override;
    bool needCollectEmail() const;
    // Shows the dialog when it is still due.
    void showEmailDialog() const;

    static constexpr char kStimulusName[] = "EMAIL_DIALOG";

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
