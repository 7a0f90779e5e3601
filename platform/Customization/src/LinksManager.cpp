/*
 * Turns a link key into an address from the customization values, and hands addresses to the
 * desktop to open. GetUrl maps the key to its name, asks for the current locale and looks in that
 * locale's Links section before the common one. OpenUrl is independent of the keys: it takes any
 * text and passes it on only if it parses as an absolute URL.
 */
#include <Customization/LinksManager.h>

#include <glog/logging.h>

#include <QDesktopServices>
#include <QUrl>

namespace Zarvel::App {

struct LinksManager::Impl {
    NotNull<std::shared_ptr<ICustomizationManager>> customization;
    NotNull<std::shared_ptr<Core::ILocaleSource>> lookAndFeel;
    // Held for the links that will depend on them; no value of them is read yet.
    NotNull<std::shared_ptr<IMailSettingsManager>> mailSettings;
    NotNull<std::shared_ptr<IProductSettingsManager>> productSettings;
    // The one collaborator that may be null, so it is not wrapped in NotNull; check it before use.
    std::shared_ptr<IInstallerSettingsManager> installerSettings;
};

// The braces fill Impl by position, so the arguments must stay in the order of its fields.
LinksManager::LinksManager(const NotNull<std::shared_ptr<ICustomizationManager>>& customization,
                           const NotNull<std::shared_ptr<Core::ILocaleSource>>& lookAndFeel,
                           const NotNull<std::shared_ptr<IMailSettingsManager>>& mailSettings,
                           const NotNull<std::shared_ptr<IProductSettingsManager>>& productSettings,
                           const std::shared_ptr<IInstallerSettingsManager>& installerSettings)
    : impl_(new Impl{customization, lookAndFeel, mailSettings, productSettings, installerSettings}) {}

LinksManager::~LinksManager() = default;

QString LinksManager::GetUrl(URLKeys key) const {
    const auto name = URLKeyNames.find(key);
    if (name == URLKeyNames.end()) {
        return {};
    }
    // Asked on every call, so a language change takes effect at the next GetUrl.
    const std::string& locale = impl_->lookAndFeel->GetCurrentLocale();
    if (!locale.empty()) {
        const std::string localized =
            impl_->customization->GetValue("Links." + locale + "/" + name->second);
        // An empty localized address counts as none. For "de_DE" and HOMEPAGE_URL,
        // "Links.de_DE/HOMEPAGE_URL" is tried first, then "Links/HOMEPAGE_URL".
        if (!localized.empty()) {
            return QString::fromStdString(localized);
        }
    }
    return QString::fromStdString(impl_->customization->GetValue("Links/" + name->second));
}

void LinksManager::OpenUrl(const QString& url) const {
    // The text itself stays out of the log: a link may carry a token.
    if (url.trimmed().isEmpty()) {
        LOG(WARNING) << "Zarvel::App::LinksManager::OpenUrl: empty URL, nothing opened";
        return;
    }
    // Tolerant parsing repairs small slips in typed text, such as a space in the path, which
    // becomes %20.
    const QUrl target(url, QUrl::TolerantMode);
    if (!target.isValid() || target.isRelative()) {
        LOG(WARNING) << "Zarvel::App::LinksManager::OpenUrl: invalid URL, nothing opened";
        return;
    }
    QDesktopServices::openUrl(target);
}

}  // namespace Zarvel::App
