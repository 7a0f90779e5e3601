/*
 * Runs the account service against the loopback server and checks both directions: the request
 * each operation sends and the callback its reply leads to. One table covers the endpoints through
 * CheckEndpoints; the other tests follow the session cookie across calls, tokens refused before
 * sending, failures by status and action, and the splitting of a locale. The fixture's Recorder
 * gathers the lines of all calls in a test, so most tests clear it between calls before waiting
 * for the next three lines.
 */
#include "Recorder.h"

#include <ZarvelWeb/SsoV2.h>

using namespace Zarvel;
using namespace Zarvel::App::Web;
using namespace Zarvel::Test;
using namespace Zarvel::Test::Web;

namespace {

// These values are repeated as literals in the expected bodies below, so a change here has to be
// made there as well.
const std::string kEmail = "user@example.org";
const std::string kPassword = "Pw-9f8e7d";
const std::string kRefresh = "rt-5b4a39";

class SsoV2Test : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        sso = std::make_unique<SsoV2>(server.BaseUrl().toStdString());
        sso->RegisterObserver(&recorder);
    }
    void TearDown() override { sso->UnregisterObserver(&recorder); }

    // The call that starts the request is usually written as the argument, so it has run before
    // the wait begins. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value. The wait is for lines held in total, which is why callers clear them first.
    std::uint64_t WaitFor(std::uint64_t id, std::size_t lines = 3) {
        EXPECT_TRUE(recorder.events.Wait(lines)) << recorder.events.Joined();
        return id;
    }

    Recorder recorder;
    std::unique_ptr<SsoV2> sso;
};

TEST_F(SsoV2Test, SendsEveryOperationAsItsEndpointSays) {
    // Has to be unexpired: the profile and password reset calls check their token before they send
    // anything.
    const std::string token = TokenExpiringIn(3600);
    const char* tokens = R"({"success":true,"data":{"token":"tk-11aa22","refresh_token":"rt-33bb44"}})";
    const std::vector<EndpointRow> rows = {
        {"login", [&] { return sso->LoginByEmailAndPassword(kEmail, kPassword); }, "POST", "/v2/auth/login", "",
         false, R"({"email":"user@example.org","password":"Pw-9f8e7d"})", 200, tokens, "tokens %1 tk-11aa22 rt-33bb44"},
        {"social", [&] { return sso->LoginBySocialNetwork("google", "oc-77cc", ""); }, "POST", "/v2/oauth2/login", "",
         false, R"({"provider":"google","code":"oc-77cc"})", 200, R"({"token":"tk-11aa22"})", "tokens %1 tk-11aa22 "},
        {"social by access token", [&] { return sso->LoginBySocialNetwork("fb", "", "at-88dd"); }, "POST",
         "/v2/oauth2/login", "", false, R"({"provider":"fb","accessToken":"at-88dd"})", 400,
         R"({"success":false,"error":{"message":"no"}})", "failed %1 1 400|no |Protocol Invalid Operation Error"},
        {"register", [&] { return sso->Register(kEmail, kPassword, "DE", "de"); }, "POST", "/v2/auth/register", "",
         false, R"({"email":"user@example.org","password":"Pw-9f8e7d","country":"DE","language":"de"})", 200, tokens,
         "tokens %1 tk-11aa22 rt-33bb44"},
        {"verify request", [&] { return sso->VerifyEmailRequest(kEmail); }, "POST", "/v2/auth/verify-email-request",
         "", false, R"({"email":"user@example.org"})", 200, R"({"success":true})", "succeeded %1 3"},
        {"verify", [&] { return sso->VerifyEmail(kEmail, "vt-66ee"); }, "POST", "/v2/auth/verify-email", "", false,
         R"({"email":"user@example.org","token":"vt-66ee"})", 200, R"({"success":true})", "succeeded %1 4"},
        {"profile", [&] { return sso->ProfileRequest(token); }, "GET", "/v2/auth/profile", "Bearer " + token, true,
         "", 200, R"({"success":true,"data":{"email":"user@example.org"}})", "profile %1 5 user@example.org "},
        {"reset request", [&] { return sso->PasswordResetRequest(kEmail); }, "POST", "/v2/auth/password-reset-request",
         "", false, R"({"email":"user@example.org"})", 200, R"({"success":true})", "succeeded %1 6"},
        {"reset", [&] { return sso->PasswordReset(kEmail, token, kPassword); }, "POST", "/v2/auth/password-reset", "",
         false, R"({"email":"user@example.org","token":")" + token + R"(","password":"Pw-9f8e7d"})", 200,
         R"({"success":true})", "succeeded %1 7"},
        {"generate", [&] { return sso->TokenGenerate("otc-99ff"); }, "GET", "/jwt/generate", "Bearer otc-99ff", false,
         "", 200, tokens, "tokens %1 tk-11aa22 rt-33bb44"},
        {"refresh", [&] { return sso->TokenRefresh(kRefresh); }, "POST", "/v2/jwt/refresh", "", false,
         R"({"refresh_token":"rt-5b4a39"})", 200, tokens, "refreshed %1 tk-11aa22 rt-33bb44"},
        {"magic link", [&] { return sso->RequestMagicLink(kEmail, "doxenta", true); }, "POST", "/v2/auth/magic-link",
         "", false, R"({"email":"user@example.org","callback":"doxenta://magiclink/","registration":true})", 200,
         R"({"success":true})", "succeeded %1 11"},
        {"magic link failed", [&] { return sso->RequestMagicLink(kEmail, "doxenta", false); }, "POST",
         "/v2/auth/magic-link", "", false,
         R"({"email":"user@example.org","callback":"doxenta://magiclink/","registration":false})", 500,
         R"({"message":"down"})", "failed %1 11 500|down |Internal ServerError"},
    };
    // Lists the credentials sent and received by the rows; a new row with another one has to add
    // it here. The email address is not among them.
    CheckEndpoints(server, recorder.events, rows,
                   {kPassword, kRefresh, token, "tk-11aa22", "rt-33bb44", "oc-77cc", "at-88dd", "vt-66ee", "otc-99ff"});
    // None of the scripted replies sets a cookie, so no request may carry a session.
    for (const auto& request : server.Requests()) {
        EXPECT_FALSE(request.hasCookie("PHPSESSID"));
    }
}

TEST_F(SsoV2Test, CarriesTheSessionOfAProfileUntilASignInStartsAnother) {
    // The session starts with this Set-Cookie header; the other answers set none, so a later
    // change in the cookie comes from the service.
    server.OnJson("GET", "/v2/auth/profile", 200, R"({"success":true,"data":{"email":"a@x"}})",
                  {{"Set-Cookie", "PHPSESSID=s1; Path=/"}});
    server.OnJson("POST", "/v2/auth/verify-email-request", 200, R"({"success":true})");
    server.OnJson("POST", "/v2/auth/login", 200, R"({"success":true,"data":{}})");
    server.OnJson("GET", "/jwt/generate", 200, R"({"success":true,"data":{}})");

    const std::uint64_t profile = WaitFor(sso->ProfileRequest(TokenExpiringIn(60)));
    // The session id already appears in the profile line of the very reply that set it.
    EXPECT_EQ(recorder.events.lines.back(), "profile " + Id(profile) + " 5 a@x s1");
    recorder.events.lines.clear();
    WaitFor(sso->VerifyEmailRequest("a@x"));
    EXPECT_EQ(Last().cookie("PHPSESSID"), "s1");
    recorder.events.lines.clear();
    WaitFor(sso->LoginByEmailAndPassword("a@x", "p"));
    // The login itself goes out without the old session, and the next request shows that the
    // session is gone for good, not just left out once.
    EXPECT_FALSE(Last().hasCookie("PHPSESSID"));
    recorder.events.lines.clear();
    WaitFor(sso->VerifyEmailRequest("a@x"));
    EXPECT_FALSE(Last().hasCookie("PHPSESSID")) << "the login cleared the session";
    recorder.events.lines.clear();
    WaitFor(sso->TokenGenerate("abc"));
    EXPECT_EQ(Last().method, "GET");
    EXPECT_EQ(Last().header("Authorization"), "Bearer abc");
    EXPECT_TRUE(Last().body.isEmpty());
    EXPECT_FALSE(Last().hasCookie("PHPSESSID"));
}

TEST_F(SsoV2Test, RefusesExpiredAndUnreadableTokensBeforeSending) {
    const std::string expired = TokenExpiringIn(-3600);
    EXPECT_EQ(sso->ProfileRequest(expired), kNotSent);
    // No wait is needed, since the observer is told during the call. The list holds this line
    // alone, so "sent" was not announced.
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"expired 5 " + expired}));
    // Text that cannot be read as a token gives "invalid", where a readable one past its time
    // gives "expired".
    EXPECT_EQ(sso->PasswordReset("a@x", "not-a-token", "p"), kNotSent);
    EXPECT_EQ(recorder.events.lines.back(), "invalid 7 not-a-token");
    // Lets pending events run once, so that a request queued by mistake would have a chance to
    // start before the check.
    QTest::qWait(0);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SsoV2Test, ReportsFailuresByStatusAndAction) {
    // A 400 on registration has a callback of its own, "rejected", without an action or status.
    // The error is a bare string, so no blank follows "taken".
    server.OnJson("POST", "/v2/auth/register", 400, R"({"success":false,"error":"taken"})");
    const std::uint64_t registration = WaitFor(sso->Register("a@x", "p", "en"));
    EXPECT_EQ(recorder.events.lines.back(), "rejected " + Id(registration) + " taken");
    recorder.events.lines.clear();

    server.OnJson("POST", "/v2/auth/login", 400, R"({"success":false,"error":{"code":7,"message":"bad"}})");
    const std::uint64_t login = WaitFor(sso->LoginByEmailAndPassword("a@x", "p"));
    // The code in the line is the HTTP status 400, not the 7 from the body.
    EXPECT_EQ(recorder.events.lines.back(), "failed " + Id(login) + " 1 400|bad |Protocol Invalid Operation Error");
    recorder.events.lines.clear();

    // With a 401 the action makes no difference: even registration ends as "unauthorized" and not
    // as "rejected".
    for (const char* path : {"/v2/auth/login", "/v2/auth/register", "/v2/jwt/refresh"}) {
        server.OnJson("POST", path, 401, R"({"success":false,"error":{"message":"stale"}})");
    }
    for (const auto& call : std::vector<std::function<std::uint64_t()>>{
             [&] { return sso->LoginByEmailAndPassword("a@x", "p"); },
             [&] { return sso->Register("a@x", "p", "en_US"); }, [&] { return sso->TokenRefresh("r"); }}) {
        const std::uint64_t id = WaitFor(call());
        EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"sent " + Id(id), "finished " + Id(id) + " failed",
                                                                   "unauthorized " + Id(id) + " stale "}));
        recorder.events.lines.clear();
    }

    LogCapture log;
    // Nothing listens on this port, so there is neither a status nor a body. The status reads as
    // 0, the message falls back to "Unknown error" and the error name comes from the network
    // layer.
    SsoV2 offline(LoopbackHttpsServer::ClosedPortUrl().toStdString());
    offline.RegisterObserver(&recorder);
    const std::uint64_t refused = WaitFor(offline.LoginByEmailAndPassword("a@x", "p"));
    EXPECT_EQ(recorder.events.lines.back(), "failed " + Id(refused) + " 1 0|Unknown error|Connection Refused Error");
    EXPECT_TRUE(log.contains(google::GLOG_WARNING,
                             "/v2/auth/login: 0 Connection Refused Error, -1: Unknown error"));
    // The recorder outlives this local service, and TearDown only unregisters from sso.
    offline.UnregisterObserver(&recorder);
}

TEST_F(SsoV2Test, SplitsTheLocaleIntoLanguageAndCountry) {
    server.OnJson("POST", "/v2/auth/register", 200, R"({"success":true,"data":{}})");
    // The split is at the first underscore: "pt_BR_x" gives language "pt" and country "BR_x".
    // Without an underscore neither member is sent, and an empty part is left out, so "_US" sends
    // only the country.
    const struct {
        const char* locale;
        const char* body;
    } rows[] = {
        {"de", R"({"email":"a@x","password":"p"})"},
        {"en", R"({"email":"a@x","password":"p"})"},
        {"en_US", R"({"email":"a@x","password":"p","country":"US","language":"en"})"},
        {"pt_BR_x", R"({"email":"a@x","password":"p","country":"BR_x","language":"pt"})"},
        {"_US", R"({"email":"a@x","password":"p","country":"US"})"},
    };
    for (const auto& row : rows) {
        sso->Register("a@x", "p", row.locale);
        // The row's index plus one is the number of requests made so far. The loop variable must
        // stay a reference, or the pointer difference would be meaningless.
        ASSERT_TRUE(WaitForRequests(&row - rows + 1));
        EXPECT_EQ(Json(Last().body), Json(row.body)) << row.locale;
    }
}

}  // namespace
