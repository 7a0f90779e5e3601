/*
 * Carries out the help menu's actions: opening links in the system's handler, showing the about
 * box, and passing on the shortcuts request as a signal. The links share one helper that looks up
 * the address at each click. The collaborators are held in a private struct that is filled once,
 * in the constructor.
 */
#include <Foliandra/GuiController/MenuController.h>

#include <Foundation/NotNull.h>
#include <Foundation/URLKeys.h>
#include <Customization/ICustomizationManager.h>
#include <Customization/ILinksManager.h>
#include <ProductServices/AboutBox.h>

#include <QDesktopServices>
#include <QUrl>

namespace Zarvel::PDF {

struct MenuController::Impl {
    // The NotNull members are checked when the struct is built, so the methods below use them
    // without null checks.
    NotNull<std::shared_ptr<App::ILinksManager>> links;
    NotNull<std::shared_ptr<App::ILookAndFeelManager>> lookAndFeel;
    NotNull<std::shared_ptr<App::ICustomizationManager>> customization;

    void Open(URLKeys key) const { QDesktopServices::openUrl(QUrl(links->GetUrl(key), QUrl::TolerantMode)); }
};

MenuController::MenuController(const std::shared_ptr<App::ILinksManager>& links,
                               const std::shared_ptr<App::ILookAndFeelManager>& lookAndFeel,
                               const std::shared_ptr<App::ICustomizationManager>& customization, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(Impl{links, lookAndFeel, customization})) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
MenuController::~MenuController() = default;

void MenuController::onHelpUrlClicked() { impl_->Open(HELP_URL_menu); }

void MenuController::onContactSupportClicked() { impl_->Open(CONTACT_SUPPORT_menu); }

void MenuController::onPrivacyUrlClicked() { impl_->Open(PRIVACY_POLICY_URL); }

void MenuController::showAboutDialog() {
    // The product name and home page link are fetched at each call, so the box shows their current
    // values.
    App::AboutBoxDialog::ShowAbout(QString::fromStdString(impl_->customization->GetProductNameAbout()), QString(),
                                   impl_->links->GetUrl(HOMEPAGE_URL_menuabout), App::AboutBoxDialog::TimePoint{},
                                   impl_->customization, impl_->links, impl_->lookAndFeel, nullptr);
}

void MenuController::onShortcutWindowRequest() { emit HandleShortcutWindowRequest(); }

}  // namespace Zarvel::PDF
