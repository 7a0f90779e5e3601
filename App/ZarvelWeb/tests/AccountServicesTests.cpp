/*
 * Runs the account clients against loopback servers and checks both ends of each exchange. The
 * test stages a reply with OnJson, calls the client and waits for the recorder, which turns
 * observer callbacks into text lines; it then compares those lines and the request the server
 * received. The first three suites drive one service over one server. The controller suite uses
 * two servers, to show how sign-in, token refresh and profile calls follow from one another.
 */
#include "Recorder.h"

#include <ZarvelWeb/BackendId.h>
#include <ZarvelWeb/BackendIdController.h>
#include <ZarvelWeb/Registry.h>
#include <ZarvelWeb/Sso.h>

using namespace Zarvel;
using namespace Zarvel::App::Web;
using namespace Zarvel::Test;
using namespace Zarvel::Test::Web;

namespace {

// Both values are also spelled out inside the JSON literals of the tests, so a change here has to
// be repeated there.
const std::string kEmail = "user@example.org";
const std::string kPassword = "Pw-1a2b3c";

// A service built over the test server and observed by one recorder.
template <class Service>
class ServiceTest : public WebTest {
protected:
    // The base class goes first because the service is built from the address of its server.
    void SetUp() override {
        WebTest::SetUp();
        service = std::make_unique<Service>(server.BaseUrl().toStdString());
        service->RegisterObserver(&recorder);
    }
    // The service was given a plain pointer to the recorder, so it is taken back before the
    // fixture is destroyed.
    void TearDown() override { service->UnregisterObserver(&recorder); }

    // Declared before service and therefore destroyed after it, so the observer outlives the
    // object that calls it.
    Recorder recorder;
    std::unique_ptr<Service> service;
};

using SsoTest = ServiceTest<Sso>;
using BackendIdTest = ServiceTest<BackendId>;
using RegistryTest = ServiceTest<Registry>;

// Table test with one row per operation, plus two error answers. In the expected event, %1 stands
// for the id the call returned, and the number after it in lines such as "succeeded %1 2" is the
// reported action, here a logout.
TEST_F(SsoTest, SendsEveryOperationAsItsEndpointSays) {
    // PasswordReset checks its token before sending, so that row needs one that has not expired.
    const std::string token = TokenExpiringIn(3600);
    const char* user = R"({"success":true,"data":{"email":"user@example.org"}})";
    const char* tokens = R"({"success":true,"data":{"token":"tk-aa11","refresh_token":"rt-bb22"}})";
    const char* ok = R"({"success":true})";
    // Left without its closing brace on purpose: the login rows append "}", and the register rows
    // append language or country members first.
    const std::string account = R"({"email":"user@example.org","password":"Pw-1a2b3c")";
    auto& sso = *service;
    // A row holds the call, then the expected method, path, Authorization value and body, then the
    // staged status and reply, then the event. Empty arguments are left out of the body:
    // registering with locale "fr" sends no country, and the social login sends just its provider.
    // The locale "zh_Hant_TW" is cut at its first underscore, into language "zh" and country
    // "Hant_TW". The refused login expects "bad " with a trailing space because ParseErrorInfo
    // puts one after each text.
    const std::vector<EndpointRow> rows = {
        {"register", [&] { return sso.Register(kEmail, kPassword, "", "fr"); }, "POST", "/auth/register", "", false,
         account + R"(,"language":"fr"})", 200, user, "profile %1 0 user@example.org "},
        {"login", [&] { return sso.LoginByEmailAndPassword(kEmail, kPassword); }, "POST", "/auth/login", "", false,
         account + "}", 200, user, "profile %1 1 user@example.org "},
        {"social", [&] { return sso.LoginBySocialNetwork("google", "", ""); }, "POST", "/oauth2/login", "", false,
         R"({"provider":"google"})", 200, user, "profile %1 1 user@example.org "},
        {"logout", [&] { return sso.Logout(); }, "POST", "/auth/logout", "", false, "{}", 200, ok, "succeeded %1 2"},
        {"verify request", [&] { return sso.VerifyEmailRequest(kEmail); }, "POST", "/auth/verify-email-request", "",
         false, R"({"email":"user@example.org"})", 200, ok, "succeeded %1 3"},
        {"verify", [&] { return sso.VerifyEmail(kEmail, "vt-cc33"); }, "POST", "/auth/verify-email", "", false,
         R"({"email":"user@example.org","token":"vt-cc33"})", 200, ok, "succeeded %1 4"},
        {"profile", [&] { return sso.ProfileRequest(); }, "GET", "/auth/profile", "", true, "", 200, user,
         "profile %1 5 user@example.org "},
        {"reset request", [&] { return sso.PasswordResetRequest(kEmail); }, "POST", "/auth/password-reset-request",
         "", false, R"({"email":"user@example.org"})", 200, ok, "succeeded %1 6"},
        {"reset", [&] { return sso.PasswordReset(kEmail, token, kPassword); }, "POST", "/auth/password-reset", "",
         false, R"({"email":"user@example.org","token":")" + token + R"(","password":"Pw-1a2b3c"})", 200, ok,
         "succeeded %1 7"},
        {"secret code", [&] { return sso.SecretCodeRequest(); }, "POST", "/auth/code", "", false, "{}", 200,
         R"({"success":true,"data":{}})", "code %1 8 "},
        {"generate", [&] { return sso.TokenGenerate("otc-dd44"); }, "GET", "/jwt/generate", "Bearer otc-dd44", false,
         "", 200, tokens, "tokens %1 tk-aa11 rt-bb22"},
        {"refresh", [&] { return sso.TokenRefresh("rt-ee55"); }, "POST", "/jwt/refresh", "Bearer expired", false,
         R"({"refresh_token":"rt-ee55"})", 200, tokens, "refreshed %1 tk-aa11 rt-bb22"},
        {"register rejected", [&] { return sso.Register(kEmail, kPassword, "zh_Hant_TW"); }, "POST", "/auth/register",
         "", false, account + R"(,"country":"Hant_TW","language":"zh"})", 400,
         R"({"success":false,"error":"taken"})", "rejected %1 taken"},
        {"login refused", [&] { return sso.LoginByEmailAndPassword(kEmail, kPassword); }, "POST", "/auth/login", "",
         false, account + "}", 400, R"({"success":false,"error":{"message":"bad"}})",
         "failed %1 1 400|bad |Protocol Invalid Operation Error"},
    };
    CheckEndpoints(server, recorder.events, rows,
                   {kPassword, token, "tk-aa11", "rt-bb22", "vt-cc33", "otc-dd44", "rt-ee55"});
}

// Follows one session cookie through several calls: "web-1" is given by the caller, "s9" replaces
// it when the profile reply sets a cookie, and TokenGenerate ends it. The calls must stay in this
// order, since each one relies on the session state the previous one left.
TEST_F(SsoTest, KeepsTheWebSessionBetweenCalls) {
    server.OnJson("GET", "/auth/profile", 200, R"({"success":true,"data":{}})", {{"Set-Cookie", "PHPSESSID=s9; Path=/"}});
    server.OnJson("POST", "/auth/code", 200, R"({"success":true,"data":{"code":"c1"}})");
    server.OnJson("GET", "/jwt/generate", 200, R"({"success":true,"data":{}})");
    // A login by session id is a GET of /auth/profile that carries the given cookie, which is why
    // the profile reply is the one that sets the new session.
    const std::uint64_t login = service->LoginBySessionId("web-1");
    ASSERT_TRUE(recorder.events.Wait(3));
    const auto& headers = Last().headers;
    EXPECT_EQ(Last().cookie("PHPSESSID"), "web-1");
    // Header names are compared without regard to case, as HTTP requires. The iterator that comes
    // back serves both as a presence check and as a position for the order check.
    const auto position = [&](const char* name) {
        return std::find_if(headers.begin(), headers.end(),
                            [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    };
    ASSERT_NE(position("Referer"), headers.end());
    EXPECT_LT(position("Referer"), position("Content-Type")) << "its own parameters come first";
    // The 1 is the login action, although the request went to the profile path, where a plain
    // profile call reports 5. The two spaces enclose an empty email, as the staged data is {}.
    EXPECT_EQ(recorder.events.lines.back(), "profile " + Id(login) + " 1  s9") << "reported as a login";

    // Wait counts the lines in the list, so the list is emptied before each call and the three
    // lines belong to that call.
    recorder.events.lines.clear();
    service->SecretCodeRequest();
    ASSERT_TRUE(recorder.events.Wait(3));
    EXPECT_EQ(Last().cookie("PHPSESSID"), "s9");
    recorder.events.lines.clear();
    service->TokenGenerate("c1");
    ASSERT_TRUE(recorder.events.Wait(3));
    EXPECT_FALSE(Last().hasCookie("PHPSESSID"));
    recorder.events.lines.clear();
    // A second code request tells apart two cases: the session was dropped by TokenGenerate, not
    // merely left off that one request.
    service->SecretCodeRequest();
    ASSERT_TRUE(recorder.events.Wait(3));
    EXPECT_FALSE(Last().hasCookie("PHPSESSID"));

    // Both tokens are refused locally, so the events are there as soon as the calls return and no
    // Wait is needed. The first is reported as expired and "x.y" as invalid, both under action 7,
    // and no "sent" line appears.
    const std::string expired = TokenExpiringIn(-10);
    recorder.events.lines.clear();
    EXPECT_EQ(service->PasswordReset("a@x", expired, "p"), kNotSent);
    EXPECT_EQ(service->PasswordReset("a@x", "x.y", "p"), kNotSent);
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"expired 7 " + expired, "invalid 7 x.y"}));
}

// Covers the alias and profile calls that authenticate with a bearer token, then a token refused
// by the client and one refused by the server.
TEST_F(BackendIdTest, SendsEveryOperationWithTheBearerToken) {
    const std::string token = TokenExpiringIn(3600);
    const std::string bearer = "Bearer " + token;
    const char* ok = R"({"success":true})";
    const std::string alias = R"({"email":"alias@example.org"})";
    auto& backend = *service;
    // The server hands out a session cookie before the rows run, so the client has already been
    // offered one when its bearer calls are checked.
    server.OnJson("GET", "/auth/profile", 200, "{}", {{"Set-Cookie", "PHPSESSID=s2; Path=/"}});
    backend.ProfileRequest(token);
    ASSERT_TRUE(recorder.events.Wait(3));
    // Link and confirm send the same body to the same path and differ only in the reported action,
    // 2 against 3. In the failed unlink, the event carries the HTTP status 500 and the text "gone
    // ", while the server's own code 12 does not show up in it.
    const std::vector<EndpointRow> rows = {
        {"profile", [&] { return backend.ProfileRequest(token); }, "GET", "/auth/profile", bearer, false, "", 200,
         R"({"success":true,"data":{"email":"user@example.org"}})", "b-profile %1 user@example.org "},
        {"link", [&] { return backend.LinkAlias("alias@example.org", token); }, "POST", "/auth/profile/create-alias",
         bearer, false, alias, 200, ok, "b-succeeded %1 2"},
        {"confirm", [&] { return backend.ConfirmAliasRequest("alias@example.org", token); }, "POST",
         "/auth/profile/create-alias", bearer, false, alias, 200, ok, "b-succeeded %1 3"},
        {"unlink", [&] { return backend.UnlinkAlias("alias@example.org", token); }, "POST",
         "/auth/profile/delete-alias", bearer, false, alias, 200, ok, "b-succeeded %1 4"},
        {"unlink failed", [&] { return backend.UnlinkAlias("alias@example.org", token); }, "POST",
         "/auth/profile/delete-alias", bearer, false, alias, 500,
         R"({"success":false,"error":{"code":12,"message":"gone"}})", "b-failed %1 4 500|gone |Internal ServerError"},
    };
    CheckEndpoints(server, recorder.events, rows, {token});

    const std::string expired = TokenExpiringIn(-60);
    recorder.events.lines.clear();
    // Taken before the refused call, so the final count covers that call as well as the profile
    // request after it.
    const std::size_t sent = server.Requests().size();
    EXPECT_EQ(backend.LinkAlias("a@x", expired), kNotSent);
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"b-expired 2 " + expired}));
    server.OnJson("GET", "/auth/profile", 401, R"({"success":false,"error":"stale"})");
    const std::uint64_t id = backend.ProfileRequest(token);
    // Four lines, not three: "b-expired" is still in the list, and the profile call adds its own
    // three to it.
    ASSERT_TRUE(recorder.events.Wait(4));
    EXPECT_EQ(recorder.events.lines.back(), "unauthorized " + Id(id) + " stale");
    EXPECT_EQ(Last().header("Authorization").toStdString(), bearer) << "the refused token was not kept";
    // Exactly one more request: the expired token sent nothing, and the 401 was not followed by a
    // retry.
    EXPECT_EQ(server.Requests().size(), sent + 1);
}

// These calls are all a POST to "/", so the method name and parameters in the body are what tells
// them apart. The request id is a string counted from "0" by the Registry object, which is new for
// each test, so the rows have to run in the order written.
TEST_F(RegistryTest, SendsJsonRpcCallsWithOwnIdsAndFreshParameters) {
    const std::string token = TokenExpiringIn(3600);
    const std::string bearer = "Bearer " + token;
    auto& registry = *service;
    // The id 5000000000 is above the 32-bit maximum of 4294967295 and would be damaged by a
    // narrower type. The null deletedAt has to come out as an empty field, and "extra" has to be
    // ignored, which gives "5000000000/c//u/cat/k/v".
    const char* entry = R"({"result":{"entry":{"id":5000000000,"createdAt":"c","deletedAt":null,"username":"u",)"
                        R"("category":"cat","entryKey":"k","value":"v","extra":1}}})";
    // Empty categories and keys are left out of the parameters, but CreateEntry sends its value
    // even when it is "". In "list by key" the result wins over the error next to it; the entry
    // without an id becomes -1, and the numeric value 7 reads as empty, hence
    // "[-1//////a;2//////;]". In "malformed" the reply has "entry" where a list needs "entries",
    // so the call fails in spite of its status 200.
    const std::vector<EndpointRow> rows = {
        {"list nothing", [&] { return registry.ListEntries(token, "", ""); }, "POST", "/", bearer, false,
         R"({"jsonrpc":"2.0","id":"0","method":"listEntries","params":{}})", 200, R"({"result":{"entries":[]}})",
         "entries %1 []"},
        {"create", [&] { return registry.CreateEntry(token, "cat", "k", ""); }, "POST", "/", bearer, false,
         R"({"jsonrpc":"2.0","id":"1","method":"createEntry","params":{"category":"cat","entryKey":"k","value":""}})",
         200, entry, "created %1 5000000000/c//u/cat/k/v"},
        {"list by key", [&] { return registry.ListEntries(token, "", "k"); }, "POST", "/", bearer, false,
         R"({"jsonrpc":"2.0","id":"2","method":"listEntries","params":{"entryKey":"k"}})", 200,
         R"({"result":{"entries":[{"value":"a"},{"id":2,"value":7}]},"error":{"code":1}})",
         "entries %1 [-1//////a;2//////;]"},
        {"delete", [&] { return registry.RemoveEntry(token, "cat", ""); }, "POST", "/", bearer, false,
         R"({"jsonrpc":"2.0","id":"3","method":"deleteEntry","params":{"category":"cat"}})", 200, entry,
         "deleted %1 5000000000/c//u/cat/k/v"},
        {"error", [&] { return registry.ListEntries(token, "", ""); }, "POST", "/", bearer, false,
         R"({"jsonrpc":"2.0","id":"4","method":"listEntries","params":{}})", 200,
         R"({"error":{"code":-32602,"message":"Invalid params"}})", "r-failed %1 0 200|Invalid params |OK"},
        {"malformed", [&] { return registry.ListEntries(token, "", ""); }, "POST", "/", bearer, false,
         R"({"jsonrpc":"2.0","id":"5","method":"listEntries","params":{}})", 200, R"({"result":{"entry":{}}})",
         "r-failed %1 0 200|Malformed result|OK"},
        {"unauthorized", [&] { return registry.CreateEntry(token, "", "", "v"); }, "POST", "/", bearer, false,
         R"({"jsonrpc":"2.0","id":"6","method":"createEntry","params":{"value":"v"}})", 401,
         R"({"error":{"message":"stale"}})", "unauthorized %1 stale "},
    };
    // Has to exist before the rows run, since the warning it looks for is written while they are
    // being answered.
    LogCapture log;
    CheckEndpoints(server, recorder.events, rows, {token});
    // The server's code -32602 is checked here because the recorded event for the same failure
    // holds just the status and the text.
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "listEntries: 200 OK, -32602: Invalid params ")) << log.dump();

    recorder.events.lines.clear();
    // An empty token is refused before sending, and the event ends in a space because the token
    // printed there is empty.
    EXPECT_EQ(registry.ListEntries("", "cat", "k"), kNotSent);
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"r-invalid 0 "}));
    registry.ListEntries(token, "", "");
    // The "r-invalid" line was not cleared and counts as the first of the three.
    ASSERT_TRUE(recorder.events.Wait(3));
    // The seven rows used ids 0 to 6, so 7 shows that the refused call in between took none. The
    // empty params show that its "cat" and "k" did not leak into the next call.
    EXPECT_EQ(Json(Last().body), Json(R"({"jsonrpc":"2.0","id":"7","method":"listEntries","params":{}})"))
        << "a refused call uses no id and leaves no parameter behind";
}

// The controller over two servers: the sign-on service and the profile service.
class ControllerTest : public WebTest {
protected:
    // The second server is started by hand, and with ASSERT, because the controller is built from
    // both addresses. The first address is the sign-on service, the second the profile service.
    void SetUp() override {
        WebTest::SetUp();
        ASSERT_TRUE(profiles.Start());
        controller = std::make_unique<BackendIdController>(server.BaseUrl().toStdString(),
                                                           profiles.BaseUrl().toStdString());
        controller->RegisterObserver(&recorder);
    }
    void TearDown() override { controller->UnregisterObserver(&recorder); }

    // Gives a braced list a type that EXPECT_EQ can compare; its parentheses also keep the commas
    // from being read as separate macro arguments.
    std::vector<std::string> Expect(std::initializer_list<std::string> lines) { return lines; }
    // Takes the server as an argument because both servers answer /auth/profile, and the tests
    // need to know which one was asked.
    int Count(const LoopbackHttpsServer& on, const QByteArray& path) const {
        return static_cast<int>(std::count_if(on.Requests().begin(), on.Requests().end(),
                                              [&](const auto& request) { return request.path() == path; }));
    }

    LoopbackHttpsServer profiles;
    ControllerRecorder recorder;
    std::unique_ptr<BackendIdController> controller;
};

// One Login call sets off three more requests: the session asks for a code, the code is exchanged
// for tokens, and the access token fetches the profile from the second server. Each staged reply
// carries what the next step needs, so a missing one would break the chain at that point.
TEST_F(ControllerTest, ALoginRunsTheWholeSignInChain) {
    const std::string token = TokenExpiringIn(3600);
    server.OnJson("POST", "/auth/login", 200, R"({"success":true,"data":{"email":"a@x"}})",
                  {{"Set-Cookie", "PHPSESSID=s5; Path=/"}});
    server.OnJson("POST", "/auth/code", 200, R"({"success":true,"data":{"code":"otc-1"}})");
    server.OnJson("GET", "/jwt/generate", 200,
                  QByteArray::fromStdString(R"({"success":true,"data":{"token":")" + token +
                                            R"(","refresh_token":"rt-1"}})"));
    profiles.OnJson("GET", "/auth/profile", 200, R"({"success":true,"data":{"email":"a@x"}})");
    const std::uint64_t login = controller->Login("a@x", "pw");
    // Thirteen lines: five for the login, two for the code, three for the tokens and three for the
    // profile. The code step has no result line of its own, as it just feeds the next request.
    ASSERT_TRUE(recorder.events.Wait(13)) << recorder.events.Joined();
    const auto& lines = recorder.events.lines;
    // The ids are consecutive across the whole chain, including the last call, which goes to the
    // other server.
    const std::string id1 = Id(login), id2 = Id(login + 1), id3 = Id(login + 2), id4 = Id(login + 3);
    EXPECT_EQ(lines, Expect({"sent " + id1, "finished " + id1 + " ok", "userinfo " + id1 + " a@x",
                             "session " + id1 + " s5", "succeeded " + id1 + " 1", "sent " + id2,
                             "finished " + id2 + " ok", "sent " + id3, "finished " + id3 + " ok",
                             "tokens " + id3 + " " + token + " rt-1", "sent " + id4, "finished " + id4 + " ok",
                             "profile " + id4 + " a@x"}))
        << recorder.events.Joined();
    EXPECT_EQ(profiles.Requests().back().header("Authorization").toStdString(), "Bearer " + token);
    // Index 1 is the code request, the second one this server received after the login itself.
    EXPECT_EQ(server.Requests()[1].cookie("PHPSESSID"), "s5") << "the code is asked for with the session";
}

// First an expired access token is replaced with the help of the refresh token, then the server
// rejects tokens with 401. The second half depends on the first, which leaves the controller
// holding "rt-2".
TEST_F(ControllerTest, RefreshesOnceWithTheHeldTokenAndThenGivesUp) {
    const std::string fresh = TokenExpiringIn(3600);
    server.OnJson("POST", "/jwt/refresh", 200,
                  QByteArray::fromStdString(R"({"success":true,"data":{"token":")" + fresh +
                                            R"(","refresh_token":"rt-2"}})"));
    profiles.OnJson("GET", "/auth/profile", 200, R"({"success":true,"data":{"email":"a@x"}})");

    // An expired token given to ConnectByToken is refreshed before the call returns.
    EXPECT_EQ(controller->ConnectByToken(TokenExpiringIn(-5), "rt-1"), kNotSent);
    // The call returned kNotSent, yet one line is already there: the refresh has been sent under
    // an id of its own.
    ASSERT_EQ(recorder.events.lines.size(), 1u);
    // Six lines make up two exchanges: sent, finished and tokens for the refresh, then the same
    // pattern ending in "profile" for the request made with the new token.
    ASSERT_TRUE(recorder.events.Wait(6)) << recorder.events.Joined();
    EXPECT_EQ(Json(server.Requests().back().body), Json(R"({"refresh_token":"rt-1"})"));
    EXPECT_EQ(recorder.events.lines[2].rfind("tokens ", 0), 0u);
    EXPECT_EQ(recorder.events.lines.back().rfind("profile ", 0), 0u);

    // A 401 while a refresh token is held refreshes once; a second 401 reaches the observers.
    profiles.OnJson("POST", "/auth/profile/create-alias", 401, R"({"success":false,"error":"stale"})");
    // A refresh is followed by a profile request, as the first half showed, so that path has to
    // answer 401 too for a second refusal to occur.
    profiles.OnJson("GET", "/auth/profile", 401, R"({"success":false,"error":"stale"})");
    recorder.events.lines.clear();
    const std::uint64_t link = controller->LinkAlias("b@x", fresh);
    // Waits for the line itself, for up to five seconds, instead of a number of lines, because the
    // refusal comes at the end of several requests.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(recorder.events.lines.begin(), recorder.events.lines.end(),
                           [](const std::string& line) { return line.rfind("unauthorized", 0) == 0; });
    }, 5000)) << recorder.events.Joined();
    const auto& lines = recorder.events.lines;
    EXPECT_EQ(lines[0], "sent " + Id(link));
    EXPECT_EQ(lines[1], "finished " + Id(link) + " failed");
    EXPECT_EQ(lines[2].rfind("sent ", 0), 0u) << "the refresh, not HandleUnauthorized";
    // Exactly one line: the first 401 was absorbed by the refresh, and just the second was passed
    // on to observers.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("unauthorized", 0) == 0; }), 1);
    // Two in total, one from ConnectByToken in the first half and one after the refused link, so
    // the second 401 did not start a third.
    EXPECT_EQ(Count(server, "/jwt/refresh"), 2);
}

// Guards against an endless loop: each refresh brings a token that has already expired, which
// would by itself call for another refresh.
TEST_F(ControllerTest, AServerThatOnlyHandsOutExpiredTokensGetsOneAutomaticRefresh) {
    // The new access token expired 30 seconds ago, but the refresh token beside it is usable and
    // should be kept.
    server.OnJson("POST", "/jwt/refresh", 200,
                  QByteArray::fromStdString(R"({"success":true,"data":{"token":")" + TokenExpiringIn(-30) +
                                            R"(","refresh_token":"rt-next"}})"));
    controller->ConnectByToken(TokenExpiringIn(-30), "rt-1");
    ASSERT_TRUE(recorder.events.Wait(3));
    QTest::qWait(200);  // room for a runaway loop to show itself
    EXPECT_EQ(Count(server, "/jwt/refresh"), 1) << recorder.events.Joined();
    // The profile service is not contacted, because the refresh produced no token that could be
    // sent to it.
    EXPECT_TRUE(profiles.Requests().empty());

    // The next call of the caller may refresh again, with the token the refresh brought.
    controller->LinkAlias("a@x", TokenExpiringIn(-30));
    // The total of 2 is the automatic refresh from before plus one for this new call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(server, "/jwt/refresh") == 2; }, 5000));
    // Sending "rt-next" instead of "rt-1" shows that the refresh token was replaced, even though
    // the access token it came with had expired.
    EXPECT_EQ(Json(server.Requests().back().body), Json(R"({"refresh_token":"rt-next"})"));
}

// An empty token sends a profile request to the sign-on service, and a token sends it to the
// profile service. A registration stops after its own reply, unlike a login, which goes on to
// fetch tokens.
TEST_F(ControllerTest, RoutesProfileRequestsAndRegistrationsByWhatTheyCarry) {
    // The two servers answer the same path with different emails, so the recorded address reveals
    // which one was asked.
    server.OnJson("GET", "/auth/profile", 200, R"({"success":true,"data":{"email":"sso@x"}})");
    server.OnJson("POST", "/auth/register", 200, R"({"success":true,"data":{"email":"new@x"}})");
    profiles.OnJson("GET", "/auth/profile", 200, R"({"success":true,"data":{"email":"prof@x"}})");
    // The answer arrives as "userinfo" from the sign-on service, whereas the call with a token
    // below is reported as "profile".
    const std::uint64_t bySession = controller->ProfileRequest("");
    ASSERT_TRUE(recorder.events.Wait(3));
    EXPECT_EQ(recorder.events.lines.back(), "userinfo " + Id(bySession) + " sso@x");
    recorder.events.lines.clear();
    const std::uint64_t byToken = controller->ProfileRequest(TokenExpiringIn(60));
    ASSERT_TRUE(recorder.events.Wait(3));
    EXPECT_EQ(recorder.events.lines.back(), "profile " + Id(byToken) + " prof@x");
    recorder.events.lines.clear();
    const std::uint64_t registration = controller->Register("new@x", "pw", "en_GB");
    // Four lines, against five for a login: the staged reply sets no cookie and no "session" line
    // is expected. The last line ends in 0, the action number of a registration.
    ASSERT_TRUE(recorder.events.Wait(4));
    EXPECT_EQ(recorder.events.lines, Expect({"sent " + Id(registration), "finished " + Id(registration) + " ok",
                                             "userinfo " + Id(registration) + " new@x",
                                             "succeeded " + Id(registration) + " 0"}));
    // Lets the event loop run once, so that a code request waiting there would go out before the
    // count is taken.
    QTest::qWait(0);
    EXPECT_EQ(Count(server, "/auth/code"), 0) << "a registration asks for no code";
}

}  // namespace
