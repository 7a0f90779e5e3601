/*
 * Builds the four contexts into the library: first the template instantiations that the header
 * declares extern, then the constructors, which hand their pointers straight to the base, and the
 * destructors. A new set of interfaces needs both an extern line in the header and its twin here.
 */
#include <Contexa/ApplicationContexts.h>

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Customization/ICustomizationManager.h>
#include <Customization/ILinksManager.h>
#include <Settings/ISettingsManager.h>

namespace Zarvel::App {

// Instantiates the class's ordinary members; member templates are left out and are instantiated
// where they are used.
template class IContexa<ICustomizationManager, ILookAndFeelManager>;
template class IContexa<ILinksOpener, ILinksManager, ILinksGenerator>;
template class IContexa<IApplicationSettingsManager, IProductSettingsManager>;
template class IContexa<IApplicationSettingsManager, IProductSettingsManager, IMailSettingsManager,
                        IPatentsSettingsManager, IInstallerSettingsManager>;

// Inside the class, plain IContexa means the base with its full type list, so the list need not be
// repeated. The arguments must follow its order.
ApplicationCustomizationContext::ApplicationCustomizationContext(
    const std::shared_ptr<ICustomizationManager>& customization, const std::shared_ptr<ILookAndFeelManager>& lookAndFeel)
    : IContexa(customization, lookAndFeel) {}

// Defaulted here and not in the header, so its code is generated once, in the library.
ApplicationCustomizationContext::~ApplicationCustomizationContext() = default;

ApplicationLinksContext::ApplicationLinksContext(const std::shared_ptr<ILinksOpener>& opener,
                                                 const std::shared_ptr<ILinksManager>& links,
                                                 const std::shared_ptr<ILinksGenerator>& generator)
    : IContexa(opener, links, generator) {}

ApplicationLinksContext::~ApplicationLinksContext() = default;

ApplicationMainSettingsContext::ApplicationMainSettingsContext(
    const std::shared_ptr<IApplicationSettingsManager>& application, const std::shared_ptr<IProductSettingsManager>& product)
    : IContexa(application, product) {}

ApplicationMainSettingsContext::~ApplicationMainSettingsContext() = default;

// The five pointers go on in the order of the base's type list; a manager added there must take
// the same place here.
ApplicationFullSettingsContext::ApplicationFullSettingsContext(
    const std::shared_ptr<IApplicationSettingsManager>& application, const std::shared_ptr<IProductSettingsManager>& product,
    const std::shared_ptr<IMailSettingsManager>& mail, const std::shared_ptr<IPatentsSettingsManager>& patents,
    const std::shared_ptr<IInstallerSettingsManager>& installer)
    : IContexa(application, product, mail, patents, installer) {}

ApplicationFullSettingsContext::~ApplicationFullSettingsContext() = default;

}  // namespace Zarvel::App
