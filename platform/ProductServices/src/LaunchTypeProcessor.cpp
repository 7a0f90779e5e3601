/*
 * Decides at construction whether this is the first start, by looking for a stored start date, and
 * answers both queries from that one flag. A null argument throws before any setting is read or
 * written.
 */
#include <ProductServices/LaunchTypeProcessor.h>

#include <Foundation/Clock.h>
#include <Settings/ISettingsManager.h>

#include <stdexcept>

namespace Zarvel::App {

LaunchTypeProcessor::LaunchTypeProcessor(const std::shared_ptr<IProductSettingsManager>& productSettings,
                                         const std::shared_ptr<IApplicationSettingsManager>& applicationSettings,
                                         const std::shared_ptr<ICustomizationManager>& customization,
                                         const std::shared_ptr<Time::ISystemClock>& clock) {
    if (!productSettings || !applicationSettings || !customization || !clock) {
        throw std::logic_error("NotNull can not initialized by null");
    }
    // Has to be read before the date is written, since writing creates the key. A later run that
    // finds the key gets false and keeps the original date.
    firstLaunch_ = !productSettings->Contains(kFirstStartKey);
    if (firstLaunch_) {
        productSettings->SetString(kFirstStartKey, clock->LocalTime().toString(Qt::TextDate).toStdString());
    }
}

LaunchType LaunchTypeProcessor::getProductLaunchType() const { return firstLaunch_ ? FirstLaunch : RegularLaunch; }

bool LaunchTypeProcessor::isFirstApplicationLaunch() const { return firstLaunch_; }

}  // namespace Zarvel::App
