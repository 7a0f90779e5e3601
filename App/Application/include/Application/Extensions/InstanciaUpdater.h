#pragma once

#include <Application/Extensions/IExtension.h>
#include <Foundation/NotNull.h>
#include <Settings/ISettingsManager.h>

#include <memory>

namespace Zarvel::App {

// Records the program folder as "Path" of the product settings.
class InstanciaUpdater : public virtual Extension {
public:
    explicit InstanciaUpdater(const std::shared_ptr<IProductSettingsManager>& productSettings);
    ~InstanciaUpdater() override;
    void onStart() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
