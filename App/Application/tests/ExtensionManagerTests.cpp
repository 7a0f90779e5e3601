/*
 * Checks how an ExtensionManager makes, starts, rebuilds and releases five recording extensions as
 * their collaborators are published into a context. Each extension writes a "make" line when
 * constructed and a "start" line from onStart into one shared journal, so comparing that list pins
 * both what happened and in which order. The fixture publishes a lifetime and a first gateway
 * before a test builds its manager, and the test then sets further collaborators and starts the
 * lifetime. The journal is cleared between phases, so that an expectation covers just the steps
 * since the last clear.
 */
#include "Fakes.h"

#include <Application/DirectCallGateway.h>
#include <Application/Extensions/ExtensionManager.h>
#include <Application/Extensions/IExtension.h>
#include <Application/LifetimeManager.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Zarvel;
using namespace Zarvel::App;
using ExternalStimulus::DirectCallGateway;
using ExternalStimulus::IGateway;

// The function-local static lives as long as the process and is shared by the tests here, which is
// why the fixture's constructor empties it.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// An extension that records when it is made and started, over the collaborators Is.
template <class Tag, class... Is>
struct Recording : Extension {
    // Writing the line in the constructor ties it to the very moment of creation, so a test can
    // tell which Set call caused it.
    explicit Recording(const std::shared_ptr<Is>&... components) : held(components...) {
        Journal().push_back(std::string("make ") + Tag::name);
    }
    void onStart() override { Journal().push_back(std::string("start ") + Tag::name); }
    template <class T>
    const std::shared_ptr<T>& Held() const {
        // Lookup by type compiles only while T occurs exactly once among Is, so a collaborator
        // type must not be listed twice.
        return std::get<std::shared_ptr<T>>(held);
    }
    std::tuple<std::shared_ptr<Is>...> held;
};

// The program's five extensions, with their collaborators in constructor order.
struct BrowserTag { static constexpr const char* name = "browser"; };
// Without a tag of its own this extension would be the same type as Installer, because both take
// just IProductSettingsManager, and GetExtension could not tell them apart.
struct InstanciaTag { static constexpr const char* name = "instancia"; };
struct InstallerTag { static constexpr const char* name = "installer"; };
struct EmailTag { static constexpr const char* name = "email"; };
struct AutoUpdateTag { static constexpr const char* name = "autoUpdate"; };
using Browser = Recording<BrowserTag, ILookAndFeelManager, IProductSettingsManager, IInstallerSettingsManager>;
using Instancia = Recording<InstanciaTag, IProductSettingsManager>;
using Installer = Recording<InstallerTag, IProductSettingsManager>;
using Email = Recording<EmailTag, ICustomizationManager, ILinksManager, IMailSettingsManager, ILaunchTypeProcessor,
                        IGateway>;
using AutoUpdate = Recording<AutoUpdateTag, ICustomizationManager, IProductSettingsManager>;

using Manager = ExtensionManager<
    Helpers::Creator<Browser, ILookAndFeelManager, IProductSettingsManager, IInstallerSettingsManager>,
    Helpers::Creator<Instancia, IProductSettingsManager>, Helpers::Creator<Installer, IProductSettingsManager>,
    Helpers::Creator<Email, ICustomizationManager, ILinksManager, IMailSettingsManager, ILaunchTypeProcessor, IGateway>,
    Helpers::Creator<AutoUpdate, ICustomizationManager, IProductSettingsManager>>;

class NoQuitLifetime : public LifetimeManager {
public:
    // Only counts, so a successful tryToQuit can be checked while the test process keeps running.
    void quitImpl() override { ++quits; }
    int quits = 0;
};

class ExtensionManagerTest : public ::testing::Test {
protected:
    ExtensionManagerTest() {
        Journal().clear();
        // What the application object publishes in its constructor.
        context.Set<ILifetimeManager>(lifetime);
        // With a gateway present from the start, the later Set of mainGateway in PublishAll is a
        // replacement and not a first arrival.
        context.Set<IGateway>(firstGateway);
    }

    // The main program's order of publication, each step with the journal it leaves.
    std::vector<std::vector<std::string>> PublishAll() {
        std::vector<std::vector<std::string>> moments;
        // Clearing before and copying after each publication means that an entry holds only what
        // that one Set caused. An extension made later than its completing Set would show up in
        // the wrong entry or in none.
        const auto step = [&](auto publish) {
            Journal().clear();
            publish();
            moments.push_back(Journal());
        };
        step([&] { context.Set<ILinksManager>(links); });
        step([&] { context.Set<ICustomizationManager>(settings.customization()); });
        // No extension takes this service, so its entry must stay empty.
        step([&] { context.Set<IApplicationSettingsManager>(settings.application()); });
        step([&] { context.Set<IProductSettingsManager>(settings.product()); });
        step([&] { context.Set<IMailSettingsManager>(settings.mail()); });
        step([&] { context.Set<IInstallerSettingsManager>(settings.installer()); });
        step([&] { context.Set<IGateway>(mainGateway); });
        step([&] { context.Set<ILookAndFeelManager>(lookAndFeel); });
        step([&] { context.Set<ILaunchTypeProcessor>(launchType); });
        return moments;
    }

    Zarvel::Test::SettingsSandbox settings;
    // Managers get a raw pointer to this context. They are locals of the test bodies and so are
    // destroyed before the fixture's members.
    ITopManager context;
    std::shared_ptr<NoQuitLifetime> lifetime = std::make_shared<NoQuitLifetime>();
    std::shared_ptr<IGateway> firstGateway = std::make_shared<DirectCallGateway>();
    std::shared_ptr<IGateway> mainGateway = std::make_shared<DirectCallGateway>();
    std::shared_ptr<ILinksManager> links = std::make_shared<Fakes::Links>();
    std::shared_ptr<ILookAndFeelManager> lookAndFeel = std::make_shared<Fakes::LookAndFeel>();
    std::shared_ptr<ILaunchTypeProcessor> launchType = std::make_shared<Fakes::LaunchType>();
};

TEST_F(ExtensionManagerTest, EachExtensionIsMadeInsideTheSetThatCompletesItAndStartsInTableOrder) {
    Manager manager(&context);
    using Moments = std::vector<std::vector<std::string>>;
    // The fourth Set, the product settings, completes Instancia and Installer, which need nothing
    // else, and AutoUpdate, whose customization came second. Browser already has product and
    // installer settings by the sixth Set and waits for the look and feel in the eighth. Email
    // waits for the launch type in the ninth, and replacing the gateway in the seventh makes
    // nothing.
    EXPECT_EQ(PublishAll(), (Moments{{},
                                     {},
                                     {},
                                     {"make instancia", "make installer", "make autoUpdate"},
                                     {},
                                     {},
                                     {},
                                     {"make browser"},
                                     {"make email"}}));
    ASSERT_TRUE(manager.GetExtension<Email>());
    EXPECT_EQ(manager.GetExtension<Email>()->Held<IGateway>(), mainGateway)
        << "the main program's gateway replaced the first one before the last collaborator came";

    Journal().clear();
    bool callbackRan = false;
    lifetime->addOnStartCallback([&] {
        callbackRan = true;
        Journal().push_back("callback");
    });
    // Start order follows the manager's template list and not the order of creation: Instancia was
    // made first, yet Browser starts first. The callback, registered after the manager was built,
    // runs last.
    lifetime->start();
    EXPECT_TRUE(callbackRan);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"start browser", "start instancia", "start installer",
                                                   "start email", "start autoUpdate", "callback"}));

    EXPECT_TRUE(lifetime->tryToQuit()) << "the manager never vetoes";
    EXPECT_EQ(lifetime->quits, 1);
}

TEST_F(ExtensionManagerTest, ReplacedCollaboratorsRebuildWithoutStartAndEmptyOnesLeaveExtensionsInPlace) {
    Manager manager(&context);
    PublishAll();
    lifetime->start();
    // Keeping a strong reference holds the old object alive after it is replaced. Its address
    // therefore can't be reused for the new one, which would upset the inequality check below.
    const std::shared_ptr<Instancia> instancia = manager.GetExtension<Instancia>();

    Journal().clear();
    context.Set<IProductSettingsManager>(settings.product());
    EXPECT_TRUE(Journal().empty()) << "the object already stored";
    EXPECT_EQ(manager.GetExtension<Instancia>(), instancia);

    Zarvel::Test::SettingsSandbox other;
    // Four of the five extensions take the product settings and are made again, while Email does
    // not and leaves no line. The lifetime has already started, so a "start" line here would mean
    // that the rebuild had started them.
    context.Set<IProductSettingsManager>(other.product());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"make browser", "make instancia", "make installer",
                                                   "make autoUpdate"}))
        << "new instances, and none of them started";
    EXPECT_NE(manager.GetExtension<Instancia>(), instancia);
    EXPECT_EQ(manager.GetExtension<Instancia>()->Held<IProductSettingsManager>(), other.product());

    Journal().clear();
    const std::shared_ptr<Browser> browser = manager.GetExtension<Browser>();
    // An empty pointer takes away something Browser was built with, yet the existing instance must
    // neither be dropped nor rebuilt.
    context.Set<ILookAndFeelManager>(nullptr);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(manager.GetExtension<Browser>(), browser);
}

TEST_F(ExtensionManagerTest, AMissingExtensionIsSkippedAtStartWithAnError) {
    Manager manager(&context);
    context.Set<IProductSettingsManager>(settings.product());
    EXPECT_FALSE(manager.GetExtension<Email>());
    Journal().clear();
    Zarvel::Test::LogCapture log;
    // The product settings alone complete Instancia and Installer. Browser, Email and AutoUpdate
    // still lack collaborators, which gives the three errors counted below, and they don't stop
    // the other two from starting.
    lifetime->start();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"start instancia", "start installer"}));
    EXPECT_EQ(log.count(google::GLOG_ERROR, "was not made"), 3) << log.dump();
}

TEST_F(ExtensionManagerTest, DestructionUnregistersAndReleasesTheExtensions) {
    // A weak pointer lets the test watch the object without owning it, so expiry after the block
    // proves that the manager was its last owner.
    std::weak_ptr<Instancia> instancia;
    {
        Manager manager(&context);
        context.Set<IProductSettingsManager>(settings.product());
        instancia = manager.GetExtension<Instancia>();
        ASSERT_FALSE(instancia.expired());
    }
    EXPECT_TRUE(instancia.expired());
    Journal().clear();
    Zarvel::Test::SettingsSandbox other;
    // With a live manager this Set would make Instancia and Installer, and the start after it
    // would start them. An empty journal therefore shows that both registrations ended with the
    // manager.
    context.Set<IProductSettingsManager>(other.product());
    lifetime->start();
    EXPECT_TRUE(Journal().empty()) << "neither the context nor the lifetime reach a destroyed manager";
}

}  // namespace
