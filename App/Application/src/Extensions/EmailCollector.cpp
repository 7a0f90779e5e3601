/*
 * Shows the e-mail dialog on a first launch when the customization asks for it and the user is not
 * yet registered. onStart checks these conditions and then either shows the dialog directly or, if
 * there is a gateway, submits the showing as an action.
 */
#include <Application/Extensions/EmailCollector.h>

#include <ProductServices/EmailDialog.h>
#include <QtUtils/SpontaneousDialog.h>

#include <glog/logging.h>

#include <QMainWindow>

namespace Zarvel::App {

struct EmailCollector::Impl {
    NotNull<std::shared_ptr<ICustomizationManager>> customization;
    NotNull<std::shared_ptr<ILinksManager>> links;
    NotNull<std::shared_ptr<IMailSettingsManager>> mailSettings;
    NotNull<std::shared_ptr<ILaunchTypeProcessor>> launchType;
    std::shared_ptr<ExternalStimulus::IGateway> gateway;
};

EmailCollector::EmailCollector(const std::shared_ptr<ICustomizationManager>& customization,
                               const std::shared_ptr<ILinksManager>& links,
                               const std::shared_ptr<IMailSettingsManager>& mailSettings,
                               const std::shared_ptr<ILaunchTypeProcessor>& launchType,
                               const std::shared_ptr<ExternalStimulus::IGateway>& gateway)
    : impl_(new Impl{customization, links, mailSettings, launchType, gateway}) {}

EmailCollector::~EmailCollector() = default;

// A missing IsRegUser reads as an empty text and so counts as not registered; only the exact value
// "1" does not.
bool EmailCollector::needCollectEmail() const {
    return impl_->launchType->getProductLaunchType() == FirstLaunch &&
           impl_->customization->RegisterEmailOnFirstStart() &&
           impl_->mailSettings->GetString("IsRegUser", "") != "1";
}

void EmailCollector::onStart() {
    if (!needCollectEmail()) {
        return;
    }
    if (!impl_->gateway) {
        showEmailDialog();
        return;
    }
    // The gateway may run the action after the collector has been replaced and released.
    impl_->gateway->Submit({kStimulusName, [self = weak_from_this()] {
                                if (const auto collector = self.lock()) {
                                    collector->showEmailDialog();
                                }
                            }});
}

void EmailCollector::showEmailDialog() const {
    // Checked again because a gateway may run the action later, when the user may already have
    // registered.
    if (!needCollectEmail()) {
        return;
    }
    std::unique_ptr<AbstractEmailDialog> dialog = EmailDialogCreator::Create(
        impl_->mailSettings.get(), impl_->links.get(), Util::SpontaneousDialog::GetMainWindow());
    if (!dialog) {
        LOG(ERROR) << "Failed to create Email Dialog Impl";
        return;
    }
    dialog->Run();
}

}  // namespace Zarvel::App
