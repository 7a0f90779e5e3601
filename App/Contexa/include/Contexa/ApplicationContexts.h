/*
 * Gives names to four fixed sets of service interfaces, each a thin class over an IContexa with
 * the matching type list. A caller builds one from shared pointers and then works through what the
 * base offers. The interfaces are only declared here, and the template code and destructors are
 * built in the library, so including this header stays cheap.
 */
#pragma once

#include <Application/Contexa.h>

#include <memory>

namespace Zarvel::App {

// Declarations are enough to hold and pass shared pointers. Code that calls into a manager must
// include that manager's own header.
class ICustomizationManager;
class ILookAndFeelManager;
class ILinksOpener;
class ILinksManager;
class ILinksGenerator;
class IApplicationSettingsManager;
class IProductSettingsManager;
class IMailSettingsManager;
class IPatentsSettingsManager;
class IInstallerSettingsManager;

// The contexts are built in the library; Get and Set stay the caller's, as member templates.
extern template class IContexa<ICustomizationManager, ILookAndFeelManager>;
// Each of these needs its twin in the source file, with the types in the same order: another order
// is another type, and the missing twin shows up when linking.
extern template class IContexa<ILinksOpener, ILinksManager, ILinksGenerator>;
extern template class IContexa<IApplicationSettingsManager, IProductSettingsManager>;
extern template class IContexa<IApplicationSettingsManager, IProductSettingsManager, IMailSettingsManager,
                               IPatentsSettingsManager, IInstallerSettingsManager>;

// Ready-made service contexts for the maker's other components. Each holds the components it
// is given, in its row's order, and tells its observers of every replacement.
class ApplicationCustomizationContext : public IContexa<ICustomizationManager, ILookAndFeelManager> {
public:
    ApplicationCustomizationContext(const std::shared_ptr<ICustomizationManager>& customization,
                                    const std::shared_ptr<ILookAndFeelManager>& lookAndFeel);
    // Defined in the source file, as in the other contexts, which ties the class's virtual table
    // to the library.
    ~ApplicationCustomizationContext() override;
};

class ApplicationLinksContext : public IContexa<ILinksOpener, ILinksManager, ILinksGenerator> {
public:
    ApplicationLinksContext(const std::shared_ptr<ILinksOpener>& opener, const std::shared_ptr<ILinksManager>& links,
                            const std::shared_ptr<ILinksGenerator>& generator);
    ~ApplicationLinksContext() override;
};

class ApplicationMainSettingsContext : public IContexa<IApplicationSettingsManager, IProductSettingsManager> {
public:
    ApplicationMainSettingsContext(const std::shared_ptr<IApplicationSettingsManager>& application,
                                   const std::shared_ptr<IProductSettingsManager>& product);
    ~ApplicationMainSettingsContext() override;
};

// Starts with the same two managers as ApplicationMainSettingsContext but does not derive from it,
// so it cannot be passed where that class is asked for.
class ApplicationFullSettingsContext
    : public IContexa<IApplicationSettingsManager, IProductSettingsManager, IMailSettingsManager,
                      IPatentsSettingsManager, IInstallerSettingsManager> {
public:
    ApplicationFullSettingsContext(const std::shared_ptr<IApplicationSettingsManager>& application,
                                   const std::shared_ptr<IProductSettingsManager>& product,
                                   const std::shared_ptr<IMailSettingsManager>& mail,
                                   const std::shared_ptr<IPatentsSettingsManager>& patents,
                                   const std::shared_ptr<IInstallerSettingsManager>& installer);
    ~ApplicationFullSettingsContext() override;
};

}  // namespace Zarvel::App
