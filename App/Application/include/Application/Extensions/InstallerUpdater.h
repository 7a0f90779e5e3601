#pragma once

#include <Application/Extensions/IExtension.h>
#include <Foundation/NotNull.h>
#include <Settings/ISettingsManager.h>

#include <memory>

namespace Zarvel::App {

// Records the program's architecture ("x64") as "ArchitectBits" of the product settings.
class InstallerUpdater : public virtual Extension {
public:
    explicit InstallerUpdater(const std::shared_ptr<IProductSettingsManager>& productSettings);
    ~InstallerUpdater() override;
    void onStart() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
