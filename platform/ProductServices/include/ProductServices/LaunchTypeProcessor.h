#pragma once

#include <ProductServices/ILaunchTypeProcessor.h>

#include <memory>

namespace Zarvel::Time {
class ISystemClock;
}

namespace Zarvel::App {

class ICustomizationManager;
class IApplicationSettingsManager;
class IProductSettingsManager;

// Tells the first start of the product on this machine: the product settings hold no
// "DateOfFirstStart" yet. The constructor decides once and records the date (the clock's
// local time in Qt::TextDate), so every later question in this run gets the same answer.
class LaunchTypeProcessor : public ILaunchTypeProcessor {
public:
    static constexpr char kFirstStartKey[] = "DateOfFirstStart";

    LaunchTypeProcessor(const std::shared_ptr<IProductSettingsManager>& productSettings,
                        const std::shared_ptr<IApplicationSettingsManager>& applicationSettings,
                        const std::shared_ptr<ICustomizationManager>& customization,
                        const std::shared_ptr<Time::ISystemClock>& clock);

    // FirstLaunch on the first start, RegularLaunch otherwise.
    LaunchType getProductLaunchType() const override;
    bool isFirstApplicationLaunch() const override;

private:
    bool firstLaunch_ = false;
};

}  // namespace Zarvel::App
