#include <Contexa/ApplicationContexts.h>

#include <Customization/CustomizationManager.h>
#include <Customization/LinksManager.h>
#include <Settings/ISettingsManager.h>
#include <TestSupport/FakeLookAndFeel.h>

#include <gtest/gtest.h>

using namespace Zarvel;
using namespace Zarvel::App;

namespace {

// A settings view that holds nothing; the contexts never call their components.
template <class View>
class NullSettings : public View {
public:
    void RegisterObserver(ISettingsManagerObserver*) override {}
    void UnregisterObserver(ISettingsManagerObserver*) override {}
    void SetBool(const std::string&, bool) override {}
    void SetInt(const std::string&, int) override {}
    void SetString(const std::string&, const std::string&) override {}
    void SetByteArray(const std::string&, const ISettingsManager::ByteArray&) override {}
    void SetInt64(const std::string&, std::int64_t) override {}
    void SetDouble(const std::string&, double) override {}
    bool GetBool(const std::string&, bool value) const override { return value; }
    int GetInt(const std::string&, int value) const override { return value; }
    std::string GetString(const std::string&, const std::string& value) const override { return value; }
    ISettingsManager::ByteArray GetByteArray(const std::string&, const ISettingsManager::ByteArray& value) const override {
        return value;
    }
    std::int64_t GetInt64(const std::string&, std::int64_t value) const override { return value; }
    double GetDouble(const std::string&, double value) const override { return value; }
    bool Contains(const std::string&) const override { return false; }
    void Remove(const std::string&) override {}
    bool ContainsGroup(const std::string&) const override { return false; }
    std::vector<std::string> GetGroupKeys(const std::string&) const override { return {}; }
    std::vector<std::string> GetSubgroups(const std::string&) const override { return {}; }
};

struct Components {
    std::shared_ptr<IApplicationSettingsManager> application = std::make_shared<NullSettings<IApplicationSettingsManager>>();
    std::shared_ptr<IProductSettingsManager> product = std::make_shared<NullSettings<IProductSettingsManager>>();
    std::shared_ptr<IMailSettingsManager> mail = std::make_shared<NullSettings<IMailSettingsManager>>();
    std::shared_ptr<IPatentsSettingsManager> patents = std::make_shared<NullSettings<IPatentsSettingsManager>>();
    std::shared_ptr<IInstallerSettingsManager> installer = std::make_shared<NullSettings<IInstallerSettingsManager>>();
    std::shared_ptr<ICustomizationManager> customization = std::make_shared<CustomizationManager>(ioPath("none.ini"));
    std::shared_ptr<ILookAndFeelManager> lookAndFeel = std::make_shared<Test::FakeLookAndFeel>();
    std::shared_ptr<LinksManager> links = std::make_shared<LinksManager>(customization, lookAndFeel, mail, product, installer);
};

using FullObservers = ApplicationFullSettingsContext::Observers;

// Counts what reaches each of its parts.
class FullObserver : public FullObservers {
public:
    int application = 0, product = 0, mail = 0, patents = 0, installer = 0;
    std::shared_ptr<IMailSettingsManager> newMail, oldMail;

    void OnComponentChanged(const std::shared_ptr<IApplicationSettingsManager>&,
                            const std::shared_ptr<IApplicationSettingsManager>&) override { ++application; }
    void OnComponentChanged(const std::shared_ptr<IProductSettingsManager>&,
                            const std::shared_ptr<IProductSettingsManager>&) override { ++product; }
    void OnComponentChanged(const std::shared_ptr<IMailSettingsManager>& current,
                            const std::shared_ptr<IMailSettingsManager>& previous) override {
        ++mail;
        newMail = current;
        oldMail = previous;
    }
    void OnComponentChanged(const std::shared_ptr<IPatentsSettingsManager>&,
                            const std::shared_ptr<IPatentsSettingsManager>&) override { ++patents; }
    void OnComponentChanged(const std::shared_ptr<IInstallerSettingsManager>&,
                            const std::shared_ptr<IInstallerSettingsManager>&) override { ++installer; }
};

TEST(ContexaLibrary, EachContextHoldsTheComponentsOfItsRow) {
    Components c;
    const ApplicationCustomizationContext customization(c.customization, c.lookAndFeel);
    EXPECT_EQ(customization.Get<ICustomizationManager>(), c.customization);
    EXPECT_EQ(customization.Get<ILookAndFeelManager>(), c.lookAndFeel);

    // The links manager is all three link interfaces.
    const ApplicationLinksContext links(c.links, c.links, c.links);
    EXPECT_EQ(links.Get<ILinksOpener>().get(), static_cast<ILinksOpener*>(c.links.get()));
    EXPECT_EQ(links.Get<ILinksManager>().get(), static_cast<ILinksManager*>(c.links.get()));
    EXPECT_EQ(links.Get<ILinksGenerator>().get(), static_cast<ILinksGenerator*>(c.links.get()));

    const ApplicationMainSettingsContext main(c.application, c.product);
    EXPECT_EQ(main.Get<IApplicationSettingsManager>(), c.application);
    EXPECT_EQ(main.Get<IProductSettingsManager>(), c.product);

    const ApplicationFullSettingsContext full(c.application, c.product, c.mail, c.patents, c.installer);
    EXPECT_EQ(full.Get<IApplicationSettingsManager>(), c.application);
    EXPECT_EQ(full.Get<IProductSettingsManager>(), c.product);
    EXPECT_EQ(full.Get<IMailSettingsManager>(), c.mail);
    EXPECT_EQ(full.Get<IPatentsSettingsManager>(), c.patents);
    EXPECT_EQ(full.Get<IInstallerSettingsManager>(), c.installer);
}

TEST(ContexaLibrary, AComponentOfTwoContextsOutlivesOneOfThem) {
    Components c;
    std::shared_ptr<IProductSettingsManager> shared = std::make_shared<NullSettings<IProductSettingsManager>>();
    std::weak_ptr<IProductSettingsManager> product = shared;
    auto main = std::make_unique<ApplicationMainSettingsContext>(c.application, shared);
    auto full = std::make_unique<ApplicationFullSettingsContext>(c.application, shared, c.mail, c.patents, c.installer);
    shared.reset();
    main.reset();
    ASSERT_FALSE(product.expired());
    EXPECT_EQ(full->Get<IProductSettingsManager>(), product.lock());
    full.reset();
    EXPECT_TRUE(product.expired());
}

TEST(ContexaLibrary, ReplacingTheMailSettingsReachesOnlyThatPartAndKeepsTheOthers) {
    Components c;
    ApplicationFullSettingsContext full(c.application, c.product, c.mail, c.patents, c.installer);
    FullObserver observer;
    full.RegisterEventHandler(&observer);
    const auto newMail = std::make_shared<NullSettings<IMailSettingsManager>>();
    full.Set<IMailSettingsManager>(newMail);
    EXPECT_EQ(observer.mail, 1);
    EXPECT_EQ(observer.newMail, newMail);
    EXPECT_EQ(observer.oldMail, c.mail);
    EXPECT_EQ(observer.application + observer.product + observer.patents + observer.installer, 0);
    EXPECT_EQ(full.Get<IMailSettingsManager>(), newMail);
    EXPECT_EQ(full.Get<IApplicationSettingsManager>(), c.application);
    EXPECT_EQ(full.Get<IProductSettingsManager>(), c.product);
    EXPECT_EQ(full.Get<IPatentsSettingsManager>(), c.patents);
    EXPECT_EQ(full.Get<IInstallerSettingsManager>(), c.installer);
    full.UnregisterEventHandler(&observer);
}

// Tells its destruction.
class SpyLinksContext : public ApplicationLinksContext {
public:
    SpyLinksContext(const std::shared_ptr<LinksManager>& links, bool* destroyed)
        : ApplicationLinksContext(links, links, links), destroyed_(destroyed) {}
    ~SpyLinksContext() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

TEST(ContexaLibrary, DeletingThroughThePublisherRunsTheContextsOwnDestructor) {
    Components c;
    std::weak_ptr<LinksManager> links = c.links;
    bool destroyed = false;
    Core::EventPublisher<ApplicationLinksContext::Observers>* publisher = new SpyLinksContext(c.links, &destroyed);
    c.links.reset();
    delete publisher;
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(links.expired()) << "the store went with the context";
}

}  // namespace
