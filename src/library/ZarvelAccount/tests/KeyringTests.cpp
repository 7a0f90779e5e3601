/*
 * Takes a sign-in through log-in, restart and log-out over the account's default storage instead
 * of a map in memory. The accounts share nothing but the server and that storage, so whatever a
 * later one knows must have been stored, and whatever it no longer knows must have been erased.
 */
#include "WebTestKit.h"

#include <ZarvelAccount/ZarvelAccount.h>

#include <Customization/CustomizationManager.h>
#include <Customization/ILinksManager.h>

#include <TestSupport/Sandbox.h>

using namespace Zarvel;
using namespace Zarvel::PDF::Web;
using namespace Zarvel::Test;
using namespace Zarvel::Test::Web;

namespace {

struct Links : App::ILinksManager {
    explicit Links(QString url) : url(std::move(url)) {}
    QString GetUrl(URLKeys) const override { return url; }
    void OpenUrl(const QString&) const override {}
    QString url;
};

// Counts log-ins and ignores all else; the test polls the counter because the reply arrives
// through the event loop.
struct LoggedIn : IAccountObserver {
    void OnLoggedIn() override { ++logins; }
    void OnLoggedOut() override {}
    void OnTokenRefreshStarted() override {}
    void OnRegistered() override {}
    void OnVerificationEmailSent() override {}
    void OnPasswordResetEmailSent() override {}
    void OnProfileReceived(const ProfileUserInfo&) override {}
    void OnTokenRefreshed() override {}
    void OnRequestFailed(Action) override {}
    void OnConnectionError() override {}
    int logins = 0;
};

class KeyringTest : public WebTest {
protected:
    // Passes neither store nor clock, so the account falls back on its defaults.
    std::unique_ptr<ZarvelAccount> Make() {
        return std::make_unique<ZarvelAccount>(std::make_shared<Links>(server.BaseUrl()),
                                               std::make_shared<App::CustomizationManager>(ioPath("missing.ini")));
    }
};

TEST_F(KeyringTest, TheSignInOutlivesTheAccountAndALogOutErasesIt) {
    const std::string token = TokenExpiringIn(3600);
    server.OnJson("POST", "/v2/auth/login", 200,
                  QByteArray::fromStdString(R"({"success":true,"data":{"token":")" + token +
                                            R"(","refresh_token":"rt-keyring-1"}})"));
    {
        auto account = Make();
        LoggedIn observer;
        account->RegisterEventHandler(&observer);
        account->Login(std::make_unique<IAccount::LoginByEmail>("k@example.test", "pw"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return observer.logins == 1; }, 5000));
        account->UnregisterEventHandler(&observer);
    }
    auto next = Make();
    EXPECT_TRUE(next->IsLoggedIn());
    EXPECT_EQ(next->GetEmail(), "k@example.test");
    EXPECT_EQ(next->GetToken(), token);
    // Searches for 30 characters from behind the first dot, where the token's payload begins; the
    // header before it can be the same in other tokens.
    EXPECT_FALSE(Sandbox::AnyFileHolds(token.substr(token.find('.') + 1, 30)));
    EXPECT_FALSE(Sandbox::AnyFileHolds("rt-keyring-1"));
    next->Logout();
    // Gone before the third account is made, which therefore shows what the log-out did to the
    // storage.
    next.reset();
    auto after = Make();
    EXPECT_FALSE(after->IsLoggedIn());
    EXPECT_EQ(after->GetEmail(), "");
    EXPECT_EQ(after->GetToken(), "");
}

}  // namespace
