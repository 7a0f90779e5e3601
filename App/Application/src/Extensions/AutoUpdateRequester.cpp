/*
 * Requests an update once, some time after the start, unless the AutoUpdate setting, which
 * defaults to on, is off. onStart reads the setting and arms a single-shot timer, which calls the
 * callback stored at the moment it fires. A delay therefore has to be set before onStart, while
 * the callback may still be set or changed until the timer fires.
 */
#include <Application/Extensions/AutoUpdateRequester.h>

#include <Application/SharedConstants.h>

#include <QObject>
#include <QTimer>

namespace Zarvel::App {

struct AutoUpdateRequester::Impl {
    Impl(const std::shared_ptr<ICustomizationManager>& customization,
         const std::shared_ptr<IProductSettingsManager>& productSettings)
        : customization(customization), productSettings(productSettings) {}

    NotNull<std::shared_ptr<ICustomizationManager>> customization;
    NotNull<std::shared_ptr<IProductSettingsManager>> productSettings;
    std::function<void()> callback;
    std::chrono::milliseconds delay = kRequestDelay;
    QObject timerContext;  // going with the requester cancels a pending request
};

AutoUpdateRequester::AutoUpdateRequester(const std::shared_ptr<ICustomizationManager>& customization,
                                         const std::shared_ptr<IProductSettingsManager>& productSettings)
    : impl_(std::make_unique<Impl>(customization, productSettings)) {}

AutoUpdateRequester::~AutoUpdateRequester() = default;

void AutoUpdateRequester::onStart() {
    if (!impl_->productSettings->GetBool(SharedSettings::AutoUpdate, true)) {
        return;
    }
    Impl* impl = impl_.get();
    // The raw impl stays valid inside the callback because timerContext is a member of the same
    // object and is destroyed with it.
    QTimer::singleShot(impl->delay, Qt::CoarseTimer, &impl->timerContext, [impl] {
        if (impl->callback) {
            impl->callback();
        }
    });
}

void AutoUpdateRequester::setAutoUpdateRequestCallback(const std::function<void()>& callback) {
    impl_->callback = callback;
}

void AutoUpdateRequester::setRequestDelay(std::chrono::milliseconds delay) { impl_->delay = delay; }

}  // namespace Zarvel::App
