/*
 * Checks that the component holder tells observers about a replaced component by its interface
 * type. One observer overrides the notification for a single interface; two components are then
 * set, and only the matching one may reach it.
 */
#include <Application/DirectCallGateway.h>
#include <Application/ITopManager.h>
#include <Application/LifetimeManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Zarvel::App;
using Zarvel::ExternalStimulus::DirectCallGateway;
using Zarvel::ExternalStimulus::IGateway;

namespace {

// Cares for the gateway only; everything else goes to the empty bases.
struct GatewayWatcher : TopManagerObserver {
    using TopManagerObserver::OnComponentChanged;
    void OnComponentChanged(const std::shared_ptr<IGateway>& current,
                            const std::shared_ptr<IGateway>&) override {
        gateways.push_back(current.get());
    }
    // Bare addresses are enough, as they are only compared for identity and never dereferenced.
    std::vector<const void*> gateways;
};

TEST(TopManagerTest, ObserverOfOneComponentHearsOnlyItsChanges) {
    ITopManager context;
    GatewayWatcher watcher;
    context.RegisterEventHandler(&watcher);

    // The variables are declared with the interface type because that static type selects the slot
    // which Set fills and Get reads.
    const std::shared_ptr<ILifetimeManager> lifetime = std::make_shared<LifetimeManager>();
    const std::shared_ptr<IGateway> gateway = std::make_shared<DirectCallGateway>();
    context.Set(lifetime);
    context.Set(gateway);
    EXPECT_EQ(watcher.gateways, (std::vector<const void*>{gateway.get()}));
    EXPECT_EQ(context.Get<ILifetimeManager>(), lifetime);
    EXPECT_EQ(context.Get<IGateway>(), gateway);
    EXPECT_EQ(context.Get<ILinksManager>(), nullptr);
    // The holder was given a raw pointer, and the watcher is destroyed before it, so the
    // registration ends here first.
    context.UnregisterEventHandler(&watcher);
}

}  // namespace
