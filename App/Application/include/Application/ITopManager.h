/*
 * Fixes the set of services that the application shares, and gives observers a base with empty
 * callbacks. A component is stored and found by its exact interface type, so a type absent from
 * the list does not compile in Get or Set. Setting another object reaches observers through the
 * overload for that type. Registration replays nothing: an observer that comes late reads what is
 * already there with Get.
 */
#pragma once

#include <Application/Contexa.h>
#include <Application/Gateway.h>
#include <Application/ILifetimeManager.h>
#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Customization/ICustomizationManager.h>
#include <Customization/ILinksManager.h>
#include <Settings/ISettingsManager.h>

namespace Zarvel::App {

// Declarations are enough here, since the context only passes shared pointers around; code that
// calls these services includes their headers.
class ICrashTracker;
class ILaunchTypeProcessor;

// The application object's service context over the application-core services. The order
// fixes the order of the observer bases.
class ITopManager
    : public IContexa<ICustomizationManager, ILookAndFeelManager, IApplicationSettingsManager,
                      IProductSettingsManager, IMailSettingsManager, IInstallerSettingsManager,
                      ILaunchTypeProcessor, ILinksManager, ICrashTracker,
                      ExternalStimulus::IGateway, ILifetimeManager> {
public:
    // Starts with an empty store, so Get returns an empty pointer for a type until Set supplies
    // one.
    ITopManager() = default;
    ~ITopManager() override = default;
};

// Base of observers that care about a few components: every callback does nothing.
struct TopManagerObserver : ITopManager::Observers {
    // Arguments are the new component, then the replaced one: setting A, then B, then B again
    // gives (A, empty), (B, A) and no third call.
    void OnComponentChanged(const std::shared_ptr<ICustomizationManager>&,
                            const std::shared_ptr<ICustomizationManager>&) override {}
    void OnComponentChanged(const std::shared_ptr<ILookAndFeelManager>&,
                            const std::shared_ptr<ILookAndFeelManager>&) override {}
    void OnComponentChanged(const std::shared_ptr<IApplicationSettingsManager>&,
                            const std::shared_ptr<IApplicationSettingsManager>&) override {}
    void OnComponentChanged(const std::shared_ptr<IProductSettingsManager>&,
                            const std::shared_ptr<IProductSettingsManager>&) override {}
    void OnComponentChanged(const std::shared_ptr<IMailSettingsManager>&,
                            const std::shared_ptr<IMailSettingsManager>&) override {}
    void OnComponentChanged(const std::shared_ptr<IInstallerSettingsManager>&,
                            const std::shared_ptr<IInstallerSettingsManager>&) override {}
    void OnComponentChanged(const std::shared_ptr<ILaunchTypeProcessor>&,
                            const std::shared_ptr<ILaunchTypeProcessor>&) override {}
    void OnComponentChanged(const std::shared_ptr<ILinksManager>&,
                            const std::shared_ptr<ILinksManager>&) override {}
    void OnComponentChanged(const std::shared_ptr<ICrashTracker>&,
                            const std::shared_ptr<ICrashTracker>&) override {}
    void OnComponentChanged(const std::shared_ptr<ExternalStimulus::IGateway>&,
                            const std::shared_ptr<ExternalStimulus::IGateway>&) override {}
    // A type added to the context's list needs its own override here, or this struct becomes
    // abstract.
    void OnComponentChanged(const std::shared_ptr<ILifetimeManager>&,
                            const std::shared_ptr<ILifetimeManager>&) override {}
};

}  // namespace Zarvel::App
