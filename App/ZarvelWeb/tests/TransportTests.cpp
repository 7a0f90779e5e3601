/*
 * Sends requests through a RequestManager to loopback HTTPS servers and checks both the reply that
 * comes back and what the server recorded. SendTo makes a Capture, which supplies the body and
 * stores the replies, and hands it to the manager; Wait then runs the Qt event loop until a reply
 * is in. That wait has to come before a test reads Last() or replies[0]. Further managers and
 * servers are made where a test needs an empty cookie jar, another certificate or a second host.
 */
#include "WebTestKit.h"

#include <ZarvelWeb/Request.h>
#include <ZarvelWeb/RequestManager.h>
#include <Foundation/TransportPolicy.h>

#include <Foundation/DataInput.h>

#include <QUrlQuery>

using namespace Zarvel;
using namespace Zarvel::App::Web;
using Zarvel::Core::TransportPolicy;
using namespace Zarvel::Test;
using namespace Zarvel::Test::Web;
using Kind = Request::Parameter::Kind;
using Script = LoopbackHttpsServer::Script;
using Behaviour = LoopbackHttpsServer::Behaviour;

namespace {

struct Capture : IRequester {
    explicit Capture(std::string body = {}) : body(std::move(body)) {}
    boost::intrusive_ptr<Core::IDataInput> GetBody() override { return Core::DataInputString::Create(&body); }
    void OnReply(const Request&, const Reply& reply) override { replies.push_back(reply); }
    // Keeps the event loop turning while it polls, so a reply can be delivered on this thread. It
    // gives false after timeoutMs, which is why callers assert it before they index replies.
    bool Wait(int timeoutMs = 10000) const {
        return QTest::qWaitFor([&] { return !replies.empty(); }, timeoutMs);
    }
    // Reads the body of the first reply; at(0) throws when none has arrived.
    std::string Body() const { return Core::ReadAll(*replies.at(0).body); }

    std::string body;
    std::vector<Reply> replies;
};

class TransportTest : public WebTest {
protected:
    // The caller must hold the returned pointer until the reply is in, because the manager is
    // expected not to keep a requester alive. In SendTo(...)->Wait() the temporary pointer lasts
    // to the end of the full expression, which covers the wait.
    std::shared_ptr<Capture> SendTo(RequestManager& manager, const std::string& url,
                                     Request::Method method = Request::Method::Get,
                                     std::vector<Request::Parameter> parameters = {}, std::string body = {}) {
        auto capture = std::make_shared<Capture>(std::move(body));
        manager.Send(Request{url, method, capture, std::move(parameters)});
        return capture;
    }

    RequestManager manager;
};

// The ids are absolute, so no other Send may run earlier in the process. The second manager
// continues with 2 where a counter per manager would give 1 again.
TEST_F(TransportTest, IdsComeFromOneCounterOfTheProcess) {
    RequestManager second;
    auto capture = std::make_shared<Capture>();
    EXPECT_EQ(manager.Send(Request{Url("/a"), Request::Method::Get, capture, {}}), 1u);
    EXPECT_EQ(second.Send(Request{Url("/a"), Request::Method::Get, capture, {}}), 2u);
}

TEST_F(TransportTest, SendsQueryItemsHeadersAndBodiesAsGiven) {
    const struct {
        std::string path;
        std::vector<Request::Parameter> parameters;
        QByteArray target;
    } queries[] = {
        {"/q", {{Kind::QueryItem, "a", "1"}, {Kind::QueryItem, "b", "2"}}, "/q?a=1&b=2"},
        {"/q?x=1", {{Kind::QueryItem, "a", "1"}}, "/q?x=1&a=1"},
    };
    // In the second row the path already has a query, so the item must be joined with & and not
    // with a second question mark.
    for (const auto& row : queries) {
        ASSERT_TRUE(SendTo(manager, Url(row.path.c_str()), Request::Method::Get, row.parameters)->Wait());
        EXPECT_EQ(Last().target, row.target);
    }
    // A raw & would split the value into two items and a raw # would start a fragment, so the
    // query must hold exactly one item that decodes to the original text.
    ASSERT_TRUE(SendTo(manager, Url("/q"), Request::Method::Get, {{Kind::QueryItem, "k", "v&#+="}})->Wait());
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(Last().query())).queryItemValue("k", QUrl::FullyDecoded), "v&#+=");
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(Last().query())).queryItems().size(), 1);

    // Of two headers with the same name the later one replaces the earlier; the values are not
    // joined.
    ASSERT_TRUE(SendTo(manager, Url("/h"), Request::Method::Get,
                       {{Kind::Header, "X-Tag", "first"}, {Kind::Header, "X-Tag", "second"}})
                    ->Wait());
    EXPECT_EQ(Last().header("X-Tag"), "second");

    ASSERT_TRUE(SendTo(manager, Url("/p"), Request::Method::Post, {}, R"({"a":1})")->Wait());
    EXPECT_EQ(Last().method, "POST");
    EXPECT_EQ(Last().body, R"({"a":1})");
    // The Capture offers a body here too, but it must not reach the server with these two methods.
    for (const auto method : {Request::Method::Get, Request::Method::Delete}) {
        ASSERT_TRUE(SendTo(manager, Url("/p"), method, {}, "ignored")->Wait());
        EXPECT_EQ(Last().method, method == Request::Method::Get ? "GET" : "DELETE");
        EXPECT_TRUE(Last().body.isEmpty());
    }
}

TEST_F(TransportTest, KeepsCookiesInItsJarAndRemovesOnlyTheFirstOfAName) {
    ASSERT_TRUE(SendTo(manager, Url("/a/b"), Request::Method::Get, {{Kind::Cookie, "c", "v1"}})->Wait());
    EXPECT_EQ(Last().cookie("c"), "v1");
    // This request passes no cookie parameter, so the value can only come from the manager's jar.
    ASSERT_TRUE(SendTo(manager, Url("/a/b"))->Wait());
    EXPECT_EQ(Last().cookie("c"), "v1") << "the cookie stays for later requests";

    // A new manager starts without the cookie c. The two cookies named d differ in their path,
    // which makes them separate entries, and both paths match /a/set.
    RequestManager fresh;
    server.OnJson("GET", "/a/set", 200, "{}", {{"Set-Cookie", "d=1; Path=/"}, {"Set-Cookie", "d=2; Path=/a"}});
    ASSERT_TRUE(SendTo(fresh, Url("/a/set"))->Wait());
    ASSERT_EQ(fresh.GetCookies(Url("/a/set")).size(), 2u);
    // The order of the two is not fixed by the test: it notes the value listed first and later
    // checks that the other one is left.
    const std::string firstValue = fresh.GetCookies(Url("/a/set")).at(0).value;
    EXPECT_TRUE(fresh.RemoveCookie(Url("/a/set"), "d"));
    const auto left = fresh.GetCookies(Url("/a/set"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].value, firstValue);
    EXPECT_EQ(left[0].kind, Kind::Cookie);
    EXPECT_FALSE(fresh.RemoveCookie(Url("/a/set"), "D")) << "names compare exactly";
}

// Drops the last strong reference of the test while the request is under way. WaitForRequests
// shows that the request did go out, and the second round trip gives the first reply time to come
// in before the weak pointer is checked.
TEST_F(TransportTest, AReleasedRequesterIsNeverCalled) {
    auto released = std::make_shared<Capture>();
    manager.Send(Request{Url("/r"), Request::Method::Get, released, {}});
    const std::weak_ptr<Capture> watch = released;
    released.reset();
    ASSERT_TRUE(WaitForRequests(1));
    ASSERT_TRUE(SendTo(manager, Url("/r"))->Wait());
    EXPECT_TRUE(watch.expired());
}

TEST_F(TransportTest, TraceLinesShowNoQueryAndNoBody) {
    server.OnJson("POST", "/p", 500, R"({"success":false})");
    LogCapture log;
    // The two contains checks below prove that trace lines were written at this verbosity; without
    // them the search for secrets would also pass on an empty log.
    ScopedVerbosity verbose(30);
    ASSERT_TRUE(SendTo(manager, Url("/p?secret=s3"), Request::Method::Post, {{Kind::QueryItem, "k", "hidden"}},
                       R"({"password":"pw"})")
                    ->Wait());
    EXPECT_TRUE(log.contains("post: " + Url("/p") )) << log.dump();
    EXPECT_TRUE(log.contains("reply: " + Url("/p") + " 500 Internal ServerError")) << log.dump();
    ExpectNoSecretIn(log, {"s3", "hidden", "pw"});
}

// The numbers are those of QNetworkReply::NetworkError. Statuses without a code of their own share
// a general one: 418 gives 302 as 400 does, and 502 and 504 both give 499.
TEST_F(TransportTest, MapsHttpStatusesAsQtDoes) {
    const struct {
        int status;
        int error;
        const char* name;
    } rows[] = {
        {200, 0, "OK"},
        {400, 302, "Protocol Invalid Operation Error"},
        {401, 204, "Authentication Required Error"},
        {403, 201, "Content Access Denied"},
        {404, 203, "Content Not Found Error"},
        {405, 202, "Content Operation Not Permitted Error"},
        {409, 206, "Content Conflict Error"},
        {410, 207, "Content Gone Error"},
        {418, 302, "Protocol Invalid Operation Error"},
        {500, 401, "Internal ServerError"},
        {501, 402, "Operation Not Implemented Error"},
        {502, 499, "Unknown Server Error"},
        {503, 403, "Service Unavailable Error"},
        {504, 499, "Unknown Server Error"},
    };
    for (const auto& row : rows) {
        server.OnJson("GET", "/s", row.status, R"({"x":1})");
        const auto capture = SendTo(manager, Url("/s"));
        ASSERT_TRUE(capture->Wait()) << row.status;
        const Reply& reply = capture->replies[0];
        EXPECT_EQ(reply.statusCode, row.status);
        EXPECT_EQ(reply.networkError, row.error) << row.status;
        EXPECT_EQ(reply.errorName, row.name) << row.status;
        // The body is delivered with error statuses as well, not just with 200.
        EXPECT_EQ(capture->Body(), R"({"x":1})");
    }
    EXPECT_EQ(NetworkErrorName(12345), "Unknown error");
}

TEST_F(TransportTest, EndsEveryFaultAsAFailedReply) {
    // 400 ms lies between the two slow cases: /delay answers after 100 ms and must succeed, while
    // /silent never answers and must end as a timeout. Status 0 in the rows means that no HTTP
    // answer arrived.
    TransportPolicy::SetTransferTimeout(std::chrono::milliseconds(400));
    Script delayed{200, {}, "{}", Behaviour::AnswerAfterDelay, 100, true};
    server.On("GET", "/delay", delayed);
    server.On("GET", "/silent", Script{200, {}, {}, Behaviour::NeverAnswer, 0, true});
    server.On("GET", "/close", Script{200, {}, {}, Behaviour::CloseAfterRequest, 0, true});
    const struct {
        std::string url;
        int status;
        int error;
        const char* name;
    } rows[] = {
        {LoopbackHttpsServer::ClosedPortUrl().toStdString() + "/x", 0, 1, "Connection Refused Error"},
        {Url("/close"), 0, 2, "Remote Host Closed Error"},
        {Url("/delay"), 200, 0, "OK"},
        {Url("/silent"), 0, 4, "Timeout Error"},
    };
    for (const auto& row : rows) {
        const auto capture = SendTo(manager, row.url);
        ASSERT_TRUE(capture->Wait()) << row.url;
        EXPECT_EQ(capture->replies[0].statusCode, row.status) << row.url;
        EXPECT_EQ(capture->replies[0].networkError, row.error) << row.url;
        EXPECT_EQ(capture->replies[0].errorName, row.name) << row.url;
    }
    // The timeout is static state of the policy, so it would otherwise carry over into later
    // tests.
    TransportPolicy::SetTransferTimeout(TransportPolicy::kDefaultTransferTimeout);
}

// With a Content-Length the size is known up front; without one it shows only as bytes arrive. The
// cap has to hold either way.
TEST_F(TransportTest, CapsReplyBodiesWithAndWithoutContentLength) {
    for (const bool withLength : {true, false}) {
        LoopbackHttpsServer big;
        ASSERT_TRUE(big.Start());
        big.On("GET", "/big", Script{200, {}, {}, Behaviour::StreamOversized, 0, withLength});
        LogCapture log;
        const auto capture = SendTo(manager, big.Url("/big"));
        ASSERT_TRUE(capture->Wait(20000));
        EXPECT_EQ(capture->replies[0].statusCode, 200);
        EXPECT_EQ(capture->replies[0].networkError, 299);
        EXPECT_EQ(capture->replies[0].errorName, "Unknown Content Error");
        // No part of the oversized body is handed on, although the status stays 200.
        EXPECT_EQ(capture->Body(), "");
        // The limit is 4194304 bytes (4 MiB). Staying under 8 MiB shows that the transfer was cut
        // off and not read to its end, with room for data already in the buffers.
        EXPECT_LT(big.StreamedBytes(), 8 * 1024 * 1024) << withLength;
        EXPECT_EQ(log.count(google::GLOG_WARNING, "exceeds 4194304 bytes"), 1) << log.dump();
    }
}

// The empty request list of the second server proves that neither the request nor its
// Authorization header went on to the redirect target. The 302 itself counts as a success with
// error 0.
TEST_F(TransportTest, DeliversRedirectsWithoutFollowingThem) {
    LoopbackHttpsServer second;
    ASSERT_TRUE(second.Start());
    server.On("GET", "/moved", Script{302, {{"Location", second.BaseUrl().toUtf8() + "/target"}}, {}, Behaviour::Answer, 0, true});
    const auto capture =
        SendTo(manager, Url("/moved"), Request::Method::Get, {{Kind::Header, "Authorization", "Bearer b"}});
    ASSERT_TRUE(capture->Wait());
    EXPECT_EQ(capture->replies[0].statusCode, 302);
    EXPECT_EQ(capture->replies[0].networkError, 0);
    EXPECT_TRUE(second.Requests().empty());
}

// The connection has to fail in the TLS handshake, before any HTTP is written: the server records
// no request, the status stays 0 and the error is 6, Qt's code for a failed handshake.
TEST_F(TransportTest, RefusesCertificatesThatDoNotCheckOut) {
    for (const ServerIdentity* identity : {&TestCertificates::UntrustedLeaf(), &TestCertificates::WrongHostLeaf()}) {
        LoopbackHttpsServer bad(*identity);
        ASSERT_TRUE(bad.Start());
        LogCapture log;
        const auto capture = SendTo(manager, bad.Url("/x"));
        ASSERT_TRUE(capture->Wait());
        EXPECT_EQ(capture->replies[0].statusCode, 0);
        EXPECT_EQ(capture->replies[0].networkError, 6);
        EXPECT_TRUE(bad.Requests().empty());
        EXPECT_GE(log.count(google::GLOG_WARNING, "TLS certificate check failed"), 1) << log.dump();
    }
}

TEST_F(TransportTest, SendsPlainHttpOnlyToLoopback) {
    LoopbackHttpsServer plain;
    plain.SetPlainHttp();
    ASSERT_TRUE(plain.Start());
    const auto sent = SendTo(manager, plain.Url("/plain"));
    ASSERT_TRUE(sent->Wait());
    // No answer is scripted for this path, so the 404 shows that the server itself was reached
    // over plain HTTP.
    EXPECT_EQ(sent->replies[0].statusCode, 404);
    EXPECT_EQ(plain.Requests().size(), 1u);

    // The first URL has an allowed scheme but a host that is not loopback, the second a loopback
    // host but another scheme; both must be refused with 301.
    for (const std::string url : {"http://192.0.2.1/path?token=t1", "ftp://127.0.0.1/file?token=t1"}) {
        LogCapture log;
        auto capture = std::make_shared<Capture>();
        manager.Send(Request{url, Request::Method::Get, capture, {}});
        EXPECT_TRUE(capture->replies.empty()) << "never inside Send";
        ASSERT_TRUE(capture->Wait());
        EXPECT_EQ(capture->replies[0].statusCode, 0);
        EXPECT_EQ(capture->replies[0].networkError, 301);
        EXPECT_EQ(capture->replies[0].errorName, "Protocol Unknown Error");
        // Cuts the URL before its path, leaving scheme and host. In the ftp URL "//" is at 4, so
        // the search for the next slash starts at 6 and stops before "/file". The warning may name
        // this part but not the path or the query.
        const std::string host = url.substr(0, url.find('/', url.find("//") + 2));
        EXPECT_EQ(log.count(google::GLOG_WARNING, host), 1) << log.dump();
        ExpectNoSecretIn(log, {"path", "file", "t1"});
    }
}

// The cast gives a method value outside those the tests use. The refusal must come later through
// the event loop like any reply, not inside Send, and nothing may reach the server.
TEST_F(TransportTest, AMethodThatCannotBeSentStillGetsAReply) {
    auto capture = std::make_shared<Capture>();
    manager.Send(Request{Url("/m"), static_cast<Request::Method>(7), capture, {}});
    EXPECT_TRUE(capture->replies.empty());
    ASSERT_TRUE(capture->Wait());
    EXPECT_EQ(capture->replies[0].networkError, 302);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
