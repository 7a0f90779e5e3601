#pragma once

#include <Application/Extensions/IExtension.h>
#include <Foundation/NotNull.h>
#include <Customization/ICustomizationManager.h>
#include <Settings/ISettingsManager.h>

#include <chrono>
#include <functional>
#include <memory>

namespace Zarvel::App {

// Asks for an update check a few seconds after the start, when "autoUpdate" is on.
class AutoUpdateRequester : public virtual Extension {
public:
    static constexpr std::chrono::milliseconds kRequestDelay{5000};

    AutoUpdateRequester(const std::shared_ptr<ICustomizationManager>& customization,
                        const std::shared_ptr<IProductSettingsManager>& productSettings);
    ~AutoUpdateRequester() override;

    void onStart() override;
    // Called when the delay has passed; replaces an earlier callback.
    void setAutoUpdateRequestCallback(const std::function<void()>& callback);
    // Tests shorten the delay; it applies to later starts.
    void setRequestDelay(std::chrono::milliseconds delay);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
