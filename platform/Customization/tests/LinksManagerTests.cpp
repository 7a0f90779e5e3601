/*
 * Checks how links are chosen by locale, that required collaborators may not be null, and which
 * texts reach the desktop. The fixture joins a sandbox holding a small INI text with a fake locale
 * source, which a test can change after the manager is made because both share it. UrlCatcher
 * takes the place of the browser for one scheme, so opened URLs can be counted and compared.
 */
#include <Customization/LinksManager.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <functional>

using Zarvel::App::LinksManager;
using Zarvel::Test::LogCapture;
using Zarvel::Test::SettingsSandbox;

namespace {

// GetCurrentLocale returns a reference to the member, so a later SetLocale shows at the next call.
class FakeLocale : public Zarvel::Core::ILocaleSource {
public:
    const std::string& GetCurrentLocale() const override { return locale; }
    void SetLocale(const std::string& code) { locale = code; }

    std::string locale;
};

// Receives the URLs that QDesktopServices would open, so no browser starts.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so catchUrl has to remain a slot with that spelling and
    // the class needs Q_OBJECT. One catcher covers one scheme.
    explicit UrlCatcher(const QString& scheme) : scheme_(scheme) {
        QDesktopServices::setUrlHandler(scheme_, this, "catchUrl");
    }
    // Handlers are registered for the whole process; removing this one keeps it from affecting
    // later tests.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }

    QList<QUrl> urls;

public slots:
    void catchUrl(const QUrl& url) { urls.push_back(url); }

private:
    QString scheme_;
};

// Gives HOMEPAGE_URL a German address and replaces the default of FAQ_URL with an empty one.
const QByteArray kTestIni =
    "[Links.de_DE]\n"
    "HOMEPAGE_URL=https://www.zarvel.example/de/folvane\n"
    "[Links]\n"
    "FAQ_URL=\n";

class LinksManagerTest : public testing::Test {
protected:
    LinksManagerTest() : sandbox(kTestIni) {}

    LinksManager make() {
        return LinksManager(sandbox.customization(), lookAndFeel, sandbox.mail(), sandbox.product(),
                            sandbox.installer());
    }

    SettingsSandbox sandbox;
    // Shared with each manager that make() builds, so tests switch the language through this
    // pointer.
    std::shared_ptr<FakeLocale> lookAndFeel = std::make_shared<FakeLocale>();
};

TEST_F(LinksManagerTest, AnswersTheCurrentLocalesLinkElseTheDefault) {
    const LinksManager links = make();
    lookAndFeel->SetLocale("en_US");
    EXPECT_EQ(links.GetUrl(Zarvel::HOMEPAGE_URL), "https://www.zarvel.example/folvane");
    lookAndFeel->SetLocale("de_DE");
    // The locale comes from the look-and-feel source alone; the customization manager's own locale
    // is not set in this test.
    EXPECT_EQ(links.GetUrl(Zarvel::HOMEPAGE_URL), "https://www.zarvel.example/de/folvane");
    // A key without a German address falls back to the default one.
    EXPECT_EQ(links.GetUrl(Zarvel::ZARVEL_CLOUD_HOST_URL), "https://cloud.zarvel.example");
    // An empty locale skips the localized lookup altogether.
    lookAndFeel->SetLocale("");
    EXPECT_EQ(links.GetUrl(Zarvel::HOMEPAGE_URL), "https://www.zarvel.example/folvane");
}

TEST_F(LinksManagerTest, LinkWithoutAddressOrKeyGivesEmptyText) {
    const LinksManager links = make();
    lookAndFeel->SetLocale("de_DE");
    // An empty address in the file still overrides the built-in one, so the result is empty rather
    // than the default.
    EXPECT_EQ(links.GetUrl(Zarvel::FAQ_URL), "");
    EXPECT_EQ(links.GetUrl(static_cast<Zarvel::URLKeys>(3)), "");  // a reserved number
}

// Uses no fixture, because the fixture's INI text empties FAQ_URL and this test needs the built-in
// addresses alone. Strict parsing rejects addresses that tolerant mode would repair.
TEST(LinksManagerDefaultsTest, EveryKeyHasAnHttpsAddressByDefault) {
    SettingsSandbox sandbox;
    const LinksManager links(sandbox.customization(), std::make_shared<FakeLocale>(),
                             sandbox.mail(), sandbox.product(), nullptr);
    for (const auto& [key, name] : Zarvel::URLKeyNames) {
        const QUrl url(links.GetUrl(key), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid() && url.scheme() == "https") << name;
    }
}

TEST_F(LinksManagerTest, EachEmptyRequiredCollaboratorIsRefused) {
    // Typed null pointers, so that each converts to its NotNull parameter just as a real
    // collaborator would.
    const std::shared_ptr<Zarvel::App::CustomizationManager> noCustomization;
    const std::shared_ptr<FakeLocale> noLookAndFeel;
    const std::shared_ptr<Zarvel::App::MailSettingsManager> noMail;
    const std::shared_ptr<Zarvel::App::ProductSettingsManager> noProduct;
    // Each entry passes one null and keeps the other required arguments valid, so a throw can come
    // only from that position.
    const std::function<void()> constructions[] = {
        [&] { LinksManager(noCustomization, lookAndFeel, sandbox.mail(), sandbox.product(), nullptr); },
        [&] { LinksManager(sandbox.customization(), noLookAndFeel, sandbox.mail(), sandbox.product(), nullptr); },
        [&] { LinksManager(sandbox.customization(), lookAndFeel, noMail, sandbox.product(), nullptr); },
        [&] { LinksManager(sandbox.customization(), lookAndFeel, sandbox.mail(), noProduct, nullptr); },
    };
    int position = 0;
    for (const auto& construct : constructions) {
        // Adds the number of the construction, from 1, to any failure message.
        SCOPED_TRACE(++position);
        try {
            construct();
            ADD_FAILURE() << "accepted an empty collaborator";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "NotNull can not initialized by null");
        }
    }
    // The counterpart: with all required collaborators present, a null installer is accepted.
    EXPECT_NO_THROW(LinksManager(sandbox.customization(), lookAndFeel, sandbox.mail(),
                                 sandbox.product(), nullptr));
}

TEST_F(LinksManagerTest, OpensValidUrlsThroughTheDesktopOnly) {
    const LinksManager links = make();
    // Both catchers must exist before the first OpenUrl, or a real browser could start.
    UrlCatcher https("https");
    UrlCatcher http("http");
    links.OpenUrl("https://www.zarvel.example/a b");
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(https.urls.size(), 1);
    EXPECT_EQ(https.urls[0], QUrl("https://www.zarvel.example/a%20b"));

    LogCapture capture;
    // The first two are empty after trimming, "no scheme" is relative and the last has an unclosed
    // bracket in its host: four texts, four warnings.
    for (const char* text : {"", "   ", "no scheme", "http://[broken"}) {
        links.OpenUrl(text);
    }
    EXPECT_EQ(https.urls.size(), 1);
    EXPECT_TRUE(http.urls.empty());
    EXPECT_EQ(capture.count(google::GLOG_WARNING, "nothing opened"), 4) << capture.dump();
}

}  // namespace

#include "LinksManagerTests.moc"
