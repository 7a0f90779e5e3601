/*
 * Drives a ZarvelAccount against a loopback HTTPS server, with a fake clock and a key-value store
 * in memory, and checks which events the observers get, in which order, and what is left in the
 * store. Store and clock are shared between a test and the accounts it makes, so a test can seed a
 * sign-in, move the time while an account lives, and let a second account find what the first one
 * left. The server's replies and the stored sign-in must be in place before Make(), because the
 * constructor reads the stored token and sends a refresh at once if it has expired. Expiry is
 * judged by the fake clock, but timers and replies take real time, so tests both advance the clock
 * and wait.
 */
#include "WebTestKit.h"

#include <ZarvelAccount/ZarvelAccount.h>

#include <SecureStorage/SecureStorageWrapper.h>

#include <Customization/CustomizationManager.h>
#include <Customization/ILinksManager.h>
#include <TestSupport/FakeClock.h>
#include <Foundation/TransportPolicy.h>

#include <QDateTime>

using namespace Zarvel;
using namespace Zarvel::PDF::Web;
using namespace Zarvel::Test;
using namespace Zarvel::Test::Web;
using Behaviour = LoopbackHttpsServer::Behaviour;

namespace {

// The fake clock's start in seconds since the epoch. TokenAt counts from it, so whether a token is
// valid does not depend on the day the tests run.
constexpr std::int64_t kNow = 1800000000;
// A transfer time-out that a silent server meets and that a loopback server that answers beats
// even on a loaded machine; the tests that wait for time-outs wait a little longer than this.
constexpr std::chrono::milliseconds kShortTransferTimeout(1500);
// Leaves 500 ms of margin over kShortTransferTimeout. Change the two together: if this were the
// shorter one, a test that expects no event after a time-out would end before the time-out came
// and prove nothing.
constexpr int kTimeOutsComeMs = 2000;

// Owns no data of its own: the map is handed in, so every store over the same map sees the same
// entries, also after the account that held an earlier store is gone.
struct MemoryStore : App::ISecureStorage {
    explicit MemoryStore(std::shared_ptr<std::map<std::string, std::string>> entries) : entries(std::move(entries)) {}
    bool GetString(const std::string& key, std::string& value) override {
        const auto found = entries->find(key);
        if (found == entries->end()) {
            return false;
        }
        value = found->second;
        return true;
    }
    bool SetString(const std::string& key, const std::string& value) override {
        (*entries)[key] = value;
        return true;
    }
    std::shared_ptr<std::map<std::string, std::string>> entries;
};

struct Links : App::ILinksManager {
    explicit Links(QString url) : url(std::move(url)) {}
    // Other keys get an empty address, so a request reaches the loopback server only if the
    // account asked for this one.
    QString GetUrl(URLKeys key) const override { return key == URLKeys::SSO_HOST_URL ? url : QString(); }
    void OpenUrl(const QString&) const override {}
    QString url;
};

// Turns each callback into a line of text, so that one comparison covers the kind, number and
// order of events. With an account it also reads the address and token from inside OnLoggedIn,
// which shows what is in place at the moment observers are told.
struct AccountRecorder : IAccountObserver {
    explicit AccountRecorder(IAccount* account = nullptr) : account(account) {}
    void OnLoggedIn() override {
        // Without an account the line is just "loggedIn". With an account whose address is still
        // empty it has two spaces before the token.
        events.Add("loggedIn" + (account ? " " + account->GetEmail() + " " + account->GetToken() : std::string()));
    }
    void OnLoggedOut() override { events.Add("loggedOut"); }
    void OnTokenRefreshStarted() override { events.Add("refreshStarted"); }
    void OnRegistered() override { events.Add("registered"); }
    void OnVerificationEmailSent() override { events.Add("verificationSent"); }
    void OnPasswordResetEmailSent() override { events.Add("resetSent"); }
    void OnProfileReceived(const ProfileUserInfo& profile) override { events.Add("profile " + profile.email); }
    void OnTokenRefreshed() override { events.Add("refreshed"); }
    // The line holds the enum's number: in the tests below "failed 0" is a log-in and "failed 2"
    // the request for the verification mail. Reordering Action changes the expected texts.
    void OnRequestFailed(Action action) override { events.Add("failed " + std::to_string(int(action))); }
    void OnConnectionError() override { events.Add("connectionError"); }

    // Borrowed, and null when a test cares only about the events.
    IAccount* account;
    Events events;
};

// A JWT that runs out that many seconds after the fake clock's start.
std::string TokenAt(double secondsFromNow) {
    // Fixed notation is needed here: the default format keeps six digits, would turn the time into
    // 1.8e+09 and lose the offset. TokenAt(-1) gives 1799999999.000, a token that ran out one
    // second before the clock's start.
    return MakeToken(R"({"exp":)" + QString::number(double(kNow) + secondsFromNow, 'f', 3).toStdString() + "}");
}

// Joins the texts without escaping, so neither value may hold a quote or a backslash. Log-in,
// refresh, registration and sign-in by code are all answered in this shape.
QByteArray TokenReply(const std::string& token, const std::string& refresh) {
    return QByteArray::fromStdString(R"({"success":true,"data":{"token":")" + token + R"(","refresh_token":")" +
                                     refresh + R"("}})");
}

// Each account gets a new store over the one map and shares the one clock, so a second Make()
// behaves like a restart of the program with the same stored sign-in.
class AccountTest : public WebTest {
protected:
    // An empty url means the loopback server. A short recheck makes the account look at the clock
    // every few milliseconds, for tests in which the clock jumps and the refresh has to follow
    // soon.
    std::unique_ptr<ZarvelAccount> Make(const std::string& url = {},
                                        std::chrono::milliseconds recheck = ZarvelAccount::kRecheckInterval) {
        return std::make_unique<ZarvelAccount>(
            std::make_shared<Links>(url.empty() ? server.BaseUrl() : QString::fromStdString(url)),
            std::make_shared<App::CustomizationManager>(ioPath("missing.ini")),
            std::make_unique<MemoryStore>(entries), clock, recheck);
    }
    // Reads through the wrapper because a value lies in the map as numbered pieces with a count:
    // "sso_tkn" itself is no key there, while "sso_tkn_cnt" and "sso_tkn_0" are.
    std::string Stored(const std::string& key) const {
        return App::SecureStorageWrapper(std::make_unique<MemoryStore>(entries)).Get(key);
    }
    void Store(const std::string& key, const std::string& value) {
        App::SecureStorageWrapper(std::make_unique<MemoryStore>(entries)).Set(key.c_str(), value);
    }
    // Counts over the whole test, across accounts and table rows, so callers compare with a
    // running total or with a number taken earlier.
    int Count(const QByteArray& path) const {
        return static_cast<int>(std::count_if(server.Requests().begin(), server.Requests().end(),
                                              [&](const auto& request) { return request.path() == path; }));
    }

    std::shared_ptr<std::map<std::string, std::string>> entries = std::make_shared<std::map<std::string, std::string>>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Time::SystemClock::FromTimeT(kNow));
    LogCapture log;
    // Keeps verbose logging on during each test, so the searches for secrets in the log cover
    // those lines too.
    ScopedVerbosity verbose{4000};
};

// Three starts in turn: with nothing stored, with a token about to run out, and with one that has
// run out already. The first must send nothing, the second must wait, the third must refresh at
// once.
TEST_F(AccountTest, SettlesTheStoredTokenWhenItIsMade) {
    // The interval has to fit an int of milliseconds. 30 days are 2,592,000,000 ms, more than
    // INT_MAX (2,147,483,647), so they are capped instead of wrapping to a negative interval.
    EXPECT_EQ(RefreshIntervalMs(std::chrono::milliseconds(750)), 750);
    EXPECT_EQ(RefreshIntervalMs(std::chrono::hours(24 * 30)), INT_MAX);

    auto empty = Make();
    EXPECT_FALSE(empty->IsLoggedIn());
    empty.reset();
    QTest::qWait(0);
    EXPECT_TRUE(server.Requests().empty());

    // A token 50 ms from its expiry is refreshed when it runs out.
    const std::string fresh = TokenAt(3600);
    server.OnJson("POST", "/v2/jwt/refresh", 200, TokenReply(fresh, "rt-new"));
    Store("sso_tkn", TokenAt(1));
    Store("sso_tkn_rfrsh", "rt-old");
    clock->SetNow(Time::SystemClock::FromTimeT(kNow + 1) - std::chrono::milliseconds(50));
    auto account = Make();
    AccountRecorder recorder(account.get());
    account->RegisterEventHandler(&recorder);
    EXPECT_TRUE(account->IsLoggedIn());
    QTest::qWait(0);
    EXPECT_TRUE(server.Requests().empty());
    // Moves the clock from 50 ms before the expiry to 10 ms after it. The timer itself counts real
    // time and consults this clock when it fires, so both have to get there before the refresh
    // goes out.
    clock->Advance(std::chrono::milliseconds(60));
    ASSERT_TRUE(recorder.events.Wait(2)) << recorder.events.Joined();
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"refreshStarted", "refreshed"}));
    EXPECT_EQ(Json(Last().body), Json(R"({"refresh_token":"rt-old"})"));
    EXPECT_EQ(account->GetToken(), fresh);
    account->UnregisterEventHandler(&recorder);

    // An expired token is refreshed while the account is made.
    account.reset();
    // The fresh token runs out at kNow + 3600, so two hours on the next account finds an expired
    // one in the store.
    clock->Advance(std::chrono::hours(2));
    auto restarted = Make();
    AccountRecorder later;
    // The refresh starts inside Make(), before an observer can be registered, so only its outcome
    // is recorded and "refreshStarted" is missing from the list.
    restarted->RegisterEventHandler(&later);
    ASSERT_TRUE(later.events.Wait(1));
    EXPECT_EQ(later.events.lines, (std::vector<std::string>{"refreshed"}));
    EXPECT_EQ(Count("/v2/jwt/refresh"), 2);
    restarted->UnregisterEventHandler(&later);
    ExpectNoSecretIn(log, {"rt-old", "rt-new", fresh});
}

TEST_F(AccountTest, ATimerThatFiresBeforeTheExpiryWaitsAgain) {
    server.OnJson("POST", "/v2/jwt/refresh", 200, TokenReply(TokenAt(3600), "rt-new"));
    Store("sso_tkn", TokenAt(1));
    Store("sso_tkn_rfrsh", "rt-old");
    const auto expiry = Time::SystemClock::FromTimeT(kNow + 1);
    clock->SetNow(expiry - std::chrono::milliseconds(100));
    auto account = Make();  // armed for 100 ms
    AccountRecorder recorder;
    account->RegisterEventHandler(&recorder);
    // The clock goes back, so the timer fires while the token still has 400 ms.
    clock->SetNow(expiry - std::chrono::milliseconds(500));
    // Long enough for the timer armed for 100 ms to fire. It has to find the token still valid by
    // the clock, and then neither ask the server nor tell an observer.
    QTest::qWait(250);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(recorder.events.lines.empty()) << recorder.events.Joined();
    // Goes from 500 ms before the expiry to 500 ms after it. The test makes no further call that
    // could trigger a refresh, so it has to come from the account's own timer.
    clock->Advance(std::chrono::seconds(1));
    ASSERT_TRUE(recorder.events.Wait(2)) << "the timer was not armed again";
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"refreshStarted", "refreshed"}));
    EXPECT_EQ(Count("/v2/jwt/refresh"), 1);
    account->UnregisterEventHandler(&recorder);
    ExpectNoSecretIn(log, {"rt-old", "rt-new"});
}

TEST_F(AccountTest, AnEmailLogInStoresTheSignInBeforeItTellsTheObservers) {
    const std::string token = TokenAt(3600);
    server.OnJson("POST", "/v2/auth/login", 200, TokenReply(token, "rt-1"));
    auto account = Make();
    AccountRecorder recorder(account.get());
    account->RegisterEventHandler(&recorder);
    account->Login(std::make_unique<IAccount::LoginByEmail>("a@example.test", "pw-secret"));
    ASSERT_TRUE(recorder.events.Wait(1));
    // The recorder read both values during the callback, so this line shows that they were in
    // place before observers were told, not just afterwards. The reply carries tokens only; the
    // address is the one given to Login.
    EXPECT_EQ(recorder.events.lines.back(), "loggedIn a@example.test " + token);
    EXPECT_TRUE(account->IsLoggedIn());
    account->UnregisterEventHandler(&recorder);
    ExpectNoSecretIn(log, {token, "rt-1", "pw-secret", "a@example.test"});
}

// Each row lets the log-in fail at a different stage: the connection, the HTTP status, the body or
// the storing of the tokens. The earlier token and address must survive each of them.
TEST_F(AccountTest, AFailedLogInLeavesTheSignInAsItWas) {
    Core::TransportPolicy::SetTransferTimeout(kShortTransferTimeout);
    const std::string kept = TokenAt(3600);
    Store("sso_tkn", kept);
    Store("sso_tkn_rfrsh", "rt-kept");
    Store("login_id", "a@example.test");
    const struct {
        const char* name;
        LoopbackHttpsServer::Script script;
        // Set where no answer arrives at all. Observers then hear "connectionError" first and
        // "failed 0" after it; a bad answer gives the failure alone.
        bool connectionError;
        // Points the account at a port where nothing listens, so the row's script is never played.
        bool closedPort = false;
    } rows[] = {
        {"401", {401, {}, R"({"success":false,"error":"no"})", Behaviour::Answer, 0, true}, false},
        {"closed port", {}, true, true},
        {"no answer", {200, {}, {}, Behaviour::NeverAnswer, 0, true}, true},
        {"500 without verdict", {500, {}, R"({"message":"down"})", Behaviour::Answer, 0, true}, false},
        {"empty token", {200, {}, R"({"success":true,"data":{"token":"","refresh_token":"r"}})", Behaviour::Answer, 0, true}, false},
        {"oversized", {200, {}, {}, Behaviour::StreamOversized, 0, true}, false},
        {"a token too long for the store", {200, {}, TokenReply(std::string(20000, 't'), "r"), Behaviour::Answer, 0, true},
         false},
    };
    // In the last row the server agrees but the token cannot be kept: 20000 characters make 79
    // pieces of 254, and the wrapper already rejects a count of 65. That has to end like a refused
    // log-in, with the old sign-in intact.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.On("POST", "/v2/auth/login", row.script);
        auto account = Make(row.closedPort ? LoopbackHttpsServer::ClosedPortUrl().toStdString() : std::string());
        AccountRecorder recorder;
        account->RegisterEventHandler(&recorder);
        // Cleared after the account is made, so that the error count below belongs to this log-in
        // alone.
        log.clear();
        account->Login(std::make_unique<IAccount::LoginByEmail>("b@example.test", "pw-2"));
        ASSERT_TRUE(recorder.events.Wait(row.connectionError ? 2 : 1, 10000)) << recorder.events.Joined();
        // Wait is content with the expected number of events; the pause gives a surplus one, such
        // as a second failure report, time to arrive and spoil the comparison.
        QTest::qWait(50);
        std::vector<std::string> expected{"failed 0"};
        if (row.connectionError) {
            expected.insert(expected.begin(), "connectionError");
        }
        EXPECT_EQ(recorder.events.lines, expected);
        // One failure gives one error line, whatever the cause. Reporting it both where the
        // connection fails and where the request ends would show up here.
        EXPECT_EQ(log.count(google::GLOG_ERROR, "Zarvel::PDF::Web::ZarvelAccount::Impl::HandleRequestFinished: "), 1)
            << log.dump();
        EXPECT_TRUE(log.contains(" for operation Login failed"));
        EXPECT_EQ(account->GetToken(), kept);
        EXPECT_EQ(account->GetEmail(), "a@example.test");
        account->UnregisterEventHandler(&recorder);
        ExpectNoSecretIn(log, {kept, "rt-kept", "pw-2", "b@example.test", "a@example.test"});
    }
    // The time-out holds for the whole process and not for one account, so it is put back for the
    // tests that follow.
    Core::TransportPolicy::SetTransferTimeout(Core::TransportPolicy::kDefaultTransferTimeout);
}

TEST_F(AccountTest, ACodeSignInTakesTheAddressFromTheProfile) {
    Store("login_id", "old@example.test");
    const std::string token = TokenAt(3600);
    server.OnJson("GET", "/jwt/generate", 200, TokenReply(token, "rt-1"));
    server.OnJson("GET", "/v2/auth/profile", 200, R"({"success":true,"data":{"email":"new@example.test"}})");
    auto account = Make();
    AccountRecorder recorder(account.get());
    account->RegisterEventHandler(&recorder);
    account->Login(std::make_unique<IAccount::LoginByOTP>("otc-123"));
    ASSERT_TRUE(recorder.events.Wait(2));
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"loggedIn  " + token, "profile new@example.test"}));
    EXPECT_EQ(account->GetEmail(), "new@example.test");
    // The last request is the one for the profile, which the account sends by itself after a
    // sign-in by code, already with the new token.
    EXPECT_EQ(server.Requests().back().header("Authorization").toStdString(), "Bearer " + token);
    account->UnregisterEventHandler(&recorder);
    ExpectNoSecretIn(log, {token, "otc-123", "new@example.test"});
}

// At Logout() two requests are under way, the refresh from the constructor and the log-in. Neither
// their tokens nor their failures may reach the account or its observers afterwards.
TEST_F(AccountTest, LoggingOutForgetsRepliesStillOnTheirWay) {
    Core::TransportPolicy::SetTransferTimeout(kShortTransferTimeout);
    const struct {
        const char* name;
        LoopbackHttpsServer::Script login;
    } rows[] = {
        {"a late sign-in", {200, {}, TokenReply(TokenAt(3600), "r"), Behaviour::AnswerAfterDelay, 100, true}},
        {"a sign-in that times out", {200, {}, {}, Behaviour::NeverAnswer, 0, true}},
    };
    server.On("POST", "/v2/jwt/refresh",
              {200, {}, TokenReply(TokenAt(3600), "r"), Behaviour::AnswerAfterDelay, 100, true});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.On("POST", "/v2/auth/login", row.login);
        Store("sso_tkn", TokenAt(-1));
        Store("sso_tkn_rfrsh", "rt-0");
        // The server keeps the requests of earlier rows, so each row counts from its own start.
        const std::size_t sent = server.Requests().size();
        auto account = Make();  // sends a refresh
        AccountRecorder recorder;
        account->RegisterEventHandler(&recorder);
        account->Login(std::make_unique<IAccount::LoginByEmail>("a@example.test", "pw"));
        // The refresh and the log-in must both have reached the server before Logout(); otherwise
        // the row would test requests that were never sent.
        ASSERT_TRUE(WaitForRequests(sent + 2));
        account->Logout();
        // Checked without an event loop in between: the event is there when Logout() returns.
        EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"loggedOut"}));
        QTest::qWait(kTimeOutsComeMs);  // the replies and the time-out come in this time
        EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"loggedOut"}));
        EXPECT_EQ(account->GetToken(), "");
        EXPECT_FALSE(account->IsLoggedIn());
        account->UnregisterEventHandler(&recorder);
    }
    Core::TransportPolicy::SetTransferTimeout(Core::TransportPolicy::kDefaultTransferTimeout);
    ExpectNoSecretIn(log, {"rt-0", "a@example.test"});
}

TEST_F(AccountTest, RegistersAndAsksForTheVerificationMail) {
    const std::string token = TokenAt(3600);
    server.OnJson("POST", "/v2/auth/register", 200, TokenReply(token, "rt-1"));
    server.OnJson("POST", "/v2/auth/verify-email-request", 200, R"({"success":true})");
    auto account = Make();
    AccountRecorder recorder;
    account->RegisterEventHandler(&recorder);
    account->Register({"n@example.test", "pw", "", "", ""});
    ASSERT_TRUE(recorder.events.Wait(2));
    // One call leads to two requests: once the registration has succeeded, the account asks for
    // the mail by itself, and each step has its own event.
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"registered", "verificationSent"}));
    EXPECT_EQ(Json(Last().body), Json(R"({"email":"n@example.test"})"));
    EXPECT_EQ(account->GetEmail(), "n@example.test");

    server.OnJson("POST", "/v2/auth/verify-email-request", 500, R"({"success":false})");
    recorder.events.lines.clear();
    account->Register({"m@example.test", "pw", "de_DE", "", ""});
    ASSERT_TRUE(recorder.events.Wait(2));
    // A refused mail does not take the registration back. It is still announced first, and the
    // failure carries the number of the mail request.
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"registered", "failed 2"}));

    recorder.events.lines.clear();
    account->Logout();
    const std::size_t sent = server.Requests().size();
    // After Logout() there is no address and no token to work with, so these two calls send
    // nothing and report nothing. A LoginInfo that is neither by e-mail nor by code is answered
    // with an exception instead of a failure event.
    account->ResetPassword();
    account->RequestProfileInfo();
    EXPECT_THROW(account->Login(std::make_unique<IAccount::LoginInfo>()), std::exception);
    QTest::qWait(0);
    EXPECT_EQ(server.Requests().size(), sent);
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"loggedOut"}));

    // Works while signed out, because the address comes with the call.
    account->RequestMagicLink("a@example.test", false);
    ASSERT_TRUE(WaitForRequests(sent + 1));
    EXPECT_EQ(Json(Last().body), Json(R"({"email":"a@example.test","callback":"doxenta://magiclink/",)"
                                      R"("registration":false})"));
    account->UnregisterEventHandler(&recorder);
    ExpectNoSecretIn(log, {token, "rt-1", "n@example.test", "m@example.test"});
}

// A sign-in makes every earlier token request stale: a slow refresh of the account that was
// signed in before cannot pair its tokens with the new address.
TEST_F(AccountTest, OnlyTheNewestSignInStoresTokens) {
    const std::string tokenB = TokenAt(3600);
    const struct {
        const char* name;
        // A function, because Login takes ownership of its argument and a unique_ptr could not be
        // moved out of these const rows.
        std::function<std::unique_ptr<IAccount::LoginInfo>()> login;
    } rows[] = {
        {"by e-mail", [] { return std::make_unique<IAccount::LoginByEmail>("b@example.test", "pw"); }},
        {"by code", [] { return std::make_unique<IAccount::LoginByOTP>("otc-b"); }},
    };
    // The 300 ms delay lets the log-in below, which is answered at once, overtake the refresh. The
    // reply then brings valid but outdated tokens.
    server.On("POST", "/v2/jwt/refresh",
              {200, {}, TokenReply(TokenAt(7200), "rt-a2"), Behaviour::AnswerAfterDelay, 300, true});
    server.OnJson("POST", "/v2/auth/login", 200, TokenReply(tokenB, "rt-b"));
    server.OnJson("GET", "/jwt/generate", 200, TokenReply(tokenB, "rt-b"));
    server.OnJson("GET", "/v2/auth/profile", 200, R"({"success":true,"data":{"email":"b@example.test"}})");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Store("login_id", "a@example.test");
        Store("sso_tkn", TokenAt(-1));
        Store("sso_tkn_rfrsh", "rt-a");
        const std::size_t sent = server.Requests().size();
        auto account = Make();  // refreshes A's expired token
        AccountRecorder recorder;
        account->RegisterEventHandler(&recorder);
        // The refresh must have arrived before the log-in starts, or it would not be the older of
        // the two requests.
        ASSERT_TRUE(WaitForRequests(sent + 1));
        account->Login(row.login());
        ASSERT_TRUE(recorder.events.Wait(1)) << recorder.events.Joined();
        QTest::qWait(500);  // the refresh answers meanwhile
        // Only the first event is compared, since the sign-in by code is followed by a profile
        // event and the one by e-mail is not.
        EXPECT_EQ(recorder.events.lines.front(), "loggedIn");
        EXPECT_EQ(std::count(recorder.events.lines.begin(), recorder.events.lines.end(), "refreshed"), 0);
        EXPECT_EQ(account->GetEmail(), "b@example.test");
        EXPECT_EQ(account->GetToken(), tokenB);
        EXPECT_EQ(Stored("sso_tkn_rfrsh"), "rt-b");
        account->UnregisterEventHandler(&recorder);
    }
}

// After a sign-out no reply of an earlier request reaches an observer, whatever it asked for.
TEST_F(AccountTest, ASignOutIsFinal) {
    Core::TransportPolicy::SetTransferTimeout(kShortTransferTimeout);
    const struct {
        const char* name;
        QByteArray method;
        QByteArray path;
        LoopbackHttpsServer::Script script;
        // Starts the request that the sign-out is to cut off; the account is passed in because
        // each row makes its own.
        std::function<void(IAccount&)> start;
    } rows[] = {
        {"a late profile", "GET", "/v2/auth/profile",
         {200, {}, R"({"success":true,"data":{"email":"a@example.test"}})", Behaviour::AnswerAfterDelay, 100, true},
         [](IAccount& account) { account.RequestProfileInfo(); }},
        {"a profile that times out", "GET", "/v2/auth/profile", {200, {}, {}, Behaviour::NeverAnswer, 0, true},
         [](IAccount& account) { account.RequestProfileInfo(); }},
        {"a magic link that times out", "POST", "/v2/auth/magic-link", {200, {}, {}, Behaviour::NeverAnswer, 0, true},
         [](IAccount& account) { account.RequestMagicLink("a@example.test", false); }},
        {"a refused password reset", "POST", "/v2/auth/password-reset-request",
         {500, {}, R"({"success":false})", Behaviour::AnswerAfterDelay, 100, true},
         [](IAccount& account) { account.ResetPassword(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.On(row.method, row.path, row.script);
        // ResetPassword() takes no address and uses the stored one. The token is valid for an
        // hour, so the constructor sends no refresh and the one request awaited below is the row's
        // own.
        Store("login_id", "a@example.test");
        Store("sso_tkn", TokenAt(3600));
        Store("sso_tkn_rfrsh", "rt-0");
        auto account = Make();
        AccountRecorder recorder;
        account->RegisterEventHandler(&recorder);
        const std::size_t sent = server.Requests().size();
        row.start(*account);
        ASSERT_TRUE(WaitForRequests(sent + 1));
        account->Logout();
        QTest::qWait(kTimeOutsComeMs);  // the replies and the time-outs come in this time
        EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"loggedOut"}));
        account->UnregisterEventHandler(&recorder);
    }
    Core::TransportPolicy::SetTransferTimeout(Core::TransportPolicy::kDefaultTransferTimeout);
}

// The timers count monotonic time; a wall clock that jumps (or a machine that slept) is seen at
// the next check and an expired token is refreshed then, not when the old timer runs out.
TEST_F(AccountTest, AClockThatJumpsAheadRefreshesAtTheNextCheck) {
    // This token runs out at kNow + 7200, an hour after the jump below. One that lasted only 3600
    // s would have expired by the time it arrived.
    server.OnJson("POST", "/v2/jwt/refresh", 200, TokenReply(TokenAt(7200), "rt-new"));
    Store("sso_tkn", TokenAt(2));
    Store("sso_tkn_rfrsh", "rt-old");
    auto account = Make({}, std::chrono::milliseconds(50));
    AccountRecorder recorder;
    account->RegisterEventHandler(&recorder);
    EXPECT_TRUE(account->IsLoggedIn());
    clock->Advance(std::chrono::hours(1));
    EXPECT_FALSE(account->IsLoggedIn());
    // The limit of 1500 ms is below the 2 s of the token's timer, so a refresh seen in time must
    // come from the 50 ms check.
    ASSERT_TRUE(recorder.events.Wait(2, 1500)) << "refreshed only when the 2 s timer ran out";
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"refreshStarted", "refreshed"}));
    EXPECT_TRUE(account->IsLoggedIn());
    account->UnregisterEventHandler(&recorder);
}

TEST_F(AccountTest, ARefreshThatGotNoAnswerIsTriedAgainWithBackOff) {
    // The delay starts at 30 s and doubles with each failed try: 30, 60, 120, 240, 480. The next
    // would be 960 s and is capped at 900; a count of 40 must give the cap too and not overflow.
    EXPECT_EQ(RefreshRetryDelay(0), std::chrono::seconds(30));
    EXPECT_EQ(RefreshRetryDelay(1), std::chrono::seconds(60));
    EXPECT_EQ(RefreshRetryDelay(4), std::chrono::seconds(480));
    EXPECT_EQ(RefreshRetryDelay(5), std::chrono::minutes(15));
    EXPECT_EQ(RefreshRetryDelay(40), std::chrono::minutes(15));

    Core::TransportPolicy::SetTransferTimeout(kShortTransferTimeout);
    const LoopbackHttpsServer::Script silent{200, {}, {}, Behaviour::NeverAnswer, 0, true};
    server.On("POST", "/v2/jwt/refresh", silent);
    Store("sso_tkn", TokenAt(-1));
    Store("sso_tkn_rfrsh", "rt-0");
    auto account = Make({}, std::chrono::milliseconds(20));
    AccountRecorder recorder;
    account->RegisterEventHandler(&recorder);
    ASSERT_TRUE(recorder.events.Wait(1));
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"connectionError"}));
    // Nothing before the back-off has passed on the account's clock; one try when it has.
    const struct {
        std::chrono::seconds advance;
        int tries;
    } steps[] = {{std::chrono::seconds(29), 1}, {std::chrono::seconds(2), 2},
                 {std::chrono::seconds(31), 2}, {std::chrono::seconds(30), 3}};
    // Traced on the clock: the first try fails at 0 s, so the next is due at 30 s. 29 s is too
    // early and 31 s brings the second try. Its delay is 60 s, so the third is due at 91 s:
    // nothing at 62 s, a try at 92 s.
    for (const auto& step : steps) {
        clock->Advance(step.advance);
        if (Count("/v2/jwt/refresh") < step.tries) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Count("/v2/jwt/refresh") == step.tries; }, 5000));
            // The try must have failed before the clock moves on, or the next delay would not be
            // running yet.
            ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.lines.back() == "connectionError"; }, 5000));
        } else {
            // 100 ms of real time spans several of the 20 ms checks, enough for a premature try to
            // show.
            QTest::qWait(100);
        }
        EXPECT_EQ(Count("/v2/jwt/refresh"), step.tries) << step.advance.count();
    }
    server.OnJson("POST", "/v2/jwt/refresh", 200, TokenReply(TokenAt(3600), "rt-1"));
    recorder.events.lines.clear();
    // The third try failed at 92 s and is followed by a delay of 120 s, so two minutes reach the
    // due time of 212 s exactly.
    clock->Advance(std::chrono::minutes(2));
    ASSERT_TRUE(recorder.events.Wait(2)) << recorder.events.Joined();
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"refreshStarted", "refreshed"}));
    EXPECT_TRUE(account->IsLoggedIn());
    account->UnregisterEventHandler(&recorder);
    // Removed first, so that its timers add no refreshes to the count taken below.
    account.reset();

    // A refresh token the server refused is not sent again.
    Core::TransportPolicy::SetTransferTimeout(Core::TransportPolicy::kDefaultTransferTimeout);
    server.OnJson("POST", "/v2/jwt/refresh", 400, R"({"success":false,"error":"invalid refresh token"})");
    Store("sso_tkn", TokenAt(-1));
    const int before = Count("/v2/jwt/refresh");
    auto refused = Make({}, std::chrono::milliseconds(20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count("/v2/jwt/refresh") == before + 1; }, 5000));
    // An hour exceeds the longest delay of 15 minutes, so a planned retry would come out during
    // the pause. Unlike silence, a refusal by the server ends the tries.
    clock->Advance(std::chrono::hours(1));
    QTest::qWait(100);
    EXPECT_EQ(Count("/v2/jwt/refresh"), before + 1);
    EXPECT_FALSE(refused->IsLoggedIn());
}

}  // namespace
