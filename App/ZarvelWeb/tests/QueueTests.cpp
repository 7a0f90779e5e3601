/*
 * Drives the request queue template through Toy, a small service with two actions, against a
 * loopback HTTPS server. A Send passes the caller's parameters and body through Toy's two Prepare
 * hooks to the server; the reply returns through OnSuccess or OnError, which notify the registered
 * observer. ToyRecorder turns those callbacks into lines in its events, and the tests mostly wait
 * for a number of lines and compare them. The queue and the recorder are separate objects, so a
 * recorder has to be unregistered while both still exist.
 */
#include "Recorder.h"

#include <ZarvelWeb/RequestsQueue.h>

using namespace Zarvel;
using namespace Zarvel::App::Web;
using namespace Zarvel::Test;
using namespace Zarvel::Test::Web;
using Core::DataStore;
using Kind = Request::Parameter::Kind;

namespace {

// The numeric values show up in the expected lines through Name: Read prints as 0 and Write as 1,
// so reordering them breaks the comparisons.
enum class ToyAction { Read, Write };

// The virtual base lets ToyRecorder inherit the "sent", "finished" and "unauthorized" callbacks
// from Recorder; with a base copy of its own, this interface would leave them unimplemented.
class IToyObserver : public virtual IRequestObserver {
public:
    virtual void OnDone(std::uint64_t id, ToyAction action, const std::string& data) = 0;
    virtual void OnFailed(std::uint64_t id, ToyAction action, const ErrorInfo& error) = 0;
};

// A two-action service over the queue: hooks add a header and change the body.
class Toy : public RequestsQueue<ToyAction, IToyObserver> {
public:
    using RequestsQueue::RequestsQueue;
    using RequestsQueue::Send;

protected:
    Endpoint GetEndpoint(ToyAction action) override {
        return action == ToyAction::Read ? Endpoint{Request::Method::Get, "/read"}
                                         : Endpoint{Request::Method::Post, "/write"};
    }
    void OnSuccess(std::uint64_t id, ToyAction action, const DataStore& data) override {
        Notify(&IToyObserver::OnDone, id, action, Core::JsonSerializer::Serialize(data));
    }
    // The lambda refers to this call's parameters, so it may run only while OnError is active. The
    // path comes from GetEndpoint again, which must therefore give the same answer for the same
    // action at any time.
    void OnError(std::uint64_t id, ToyAction action, const Reply& reply, const DataStore& data) override {
        ReportError(id, GetEndpoint(action).path, reply, data, [&](const std::string&, const ErrorInfo& error) {
            Notify(&IToyObserver::OnFailed, id, action, error);
        });
    }
    // The header added here is expected after Content-Type, and the body member appears only in
    // requests that carry a body: a Read runs with the same hook and is still sent empty.
    void PrepareRequest(RequestManager&, ToyAction, std::string&, DataStore& body,
                        std::vector<Request::Parameter>& parameters) override {
        parameters.push_back({Kind::Header, "X-Prepared", "1"});
        body.Insert("prepared", DataStore(true));
    }
    void PrepareBody(DataStore& body) override { body.Insert("hooked", DataStore("yes")); }
};

class ToyRecorder : public Recorder, public IToyObserver {
public:
    void OnDone(std::uint64_t id, ToyAction action, const std::string& data) override {
        events.Add("done " + Id(id) + " " + Name(action) + " " + data);
    }
    void OnFailed(std::uint64_t id, ToyAction action, const ErrorInfo& error) override {
        events.Add("toy-failed " + Id(id) + " " + Name(action) + " " + Describe(error));
    }
};

class QueueTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        toy = std::make_shared<Toy>(server.BaseUrl().toStdString());
        toy->RegisterEventHandler(&recorder);
    }
    // A test may have reset toy already, hence the check. Unregistering here matters because
    // recorder is declared after toy and so is destroyed before it.
    void TearDown() override {
        if (toy) {
            toy->UnregisterEventHandler(&recorder);
        }
    }
    std::uint64_t Send(ToyAction action, DataStore body = DataStore(), std::vector<Request::Parameter> parameters = {}) {
        return toy->Send(action, std::move(body), std::move(parameters));
    }

    std::shared_ptr<Toy> toy;
    ToyRecorder recorder;
};

// Gives the position of the first header with that name, ignoring case, or -1 if there is none, so
// that tests can compare the order of headers.
int IndexOf(const LoopbackHttpsServer::Recorded& request, const QByteArray& name) {
    for (int i = 0; i < request.headers.size(); ++i) {
        if (request.headers[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

TEST_F(QueueTest, SendsHooksAndHeadersInOrderAndAnnouncesTheIdFirst) {
    server.OnJson("GET", "/read", 200, R"({"success":true,"data":{"v":1}})");
    const std::uint64_t id = Send(ToyAction::Read, DataStore(), {{Kind::Header, "X-Caller", "c"}});
    // Checked before any waiting: the "sent" line is written inside Send itself, while the reply's
    // two lines need the event loop to run.
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"sent " + Id(id)}));
    ASSERT_TRUE(recorder.events.Wait(3));
    EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"sent " + Id(id), "finished " + Id(id) + " ok",
                                                               "done " + Id(id) + " 0 " + R"({"v":1})"}));
    EXPECT_EQ(Last().header("Content-Type"), "application/json");
    // The expected order is the caller's header, then Content-Type, then the one added by
    // PrepareRequest.
    EXPECT_LT(IndexOf(Last(), "X-Caller"), IndexOf(Last(), "Content-Type"));
    EXPECT_LT(IndexOf(Last(), "Content-Type"), IndexOf(Last(), "X-Prepared"));
    EXPECT_TRUE(Last().body.isEmpty());

    DataStore body;
    body.Insert("own", DataStore(1));
    Send(ToyAction::Write, std::move(body));
    // The count covers the whole test: the Read above was request 1, this Write is request 2.
    ASSERT_TRUE(WaitForRequests(2));
    EXPECT_EQ(Json(Last().body), Json(R"({"own":1,"prepared":true,"hooked":"yes"})"));
}

TEST_F(QueueTest, DecidesByTheBodyAndSendsUnauthorizedRepliesToTheirOwnCallback) {
    // The success member outranks the status, so a 500 with success true ends as "done". A 401
    // reaches HandleUnauthorized instead of OnFailed, while a 403 goes to OnFailed with the status
    // as its code.
    const struct {
        int status;
        const char* body;
        std::string outcome;  // after "finished"
    } rows[] = {
        {500, R"({"success":true,"data":{}})", "done %1 1 {}"},
        {401, R"({"success":false,"error":{"message":"stale"}})", "unauthorized %1 stale "},
        {403, R"({"success":false,"error":{"message":"no"}})", "toy-failed %1 1 403|no |Content Access Denied"},
    };
    for (const auto& row : rows) {
        server.OnJson("POST", "/write", row.status, row.body);
        // Has to come before Send, which already writes the first of the three lines.
        recorder.events.lines.clear();
        const std::uint64_t id = Send(ToyAction::Write);
        ASSERT_TRUE(recorder.events.Wait(3)) << recorder.events.Joined();
        const std::string outcome = QString::fromStdString(row.outcome).arg(id).toStdString();
        const std::string finished = "finished " + Id(id) + (row.status == 500 ? " ok" : " failed");
        EXPECT_EQ(recorder.events.lines, (std::vector<std::string>{"sent " + Id(id), finished, outcome}));
    }
}

TEST_F(QueueTest, ADestroyedQueueCallsNobody) {
    // The delayed answer keeps the request pending long enough for its queue to be destroyed.
    server.On("POST", "/write", {200, {}, R"({"success":true})", LoopbackHttpsServer::Behaviour::AnswerAfterDelay, 50, true});
    Send(ToyAction::Write);
    ASSERT_TRUE(WaitForRequests(1));
    const auto second = std::make_shared<Toy>(server.BaseUrl().toStdString());
    second->RegisterEventHandler(&recorder);
    toy.reset();  // with the recorder still registered
    const std::uint64_t later = second->Send(ToyAction::Write, DataStore(), {});
    // Four lines are one "sent" from the destroyed queue and three from the second one. The first
    // request was sent earlier with the same delay, so a callback from it would show up at index 1
    // or 2, or as a fifth line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.lines.size() >= 4; }, 5000));
    EXPECT_EQ(recorder.events.lines[1], "sent " + Id(later));
    EXPECT_EQ(recorder.events.lines[2], "finished " + Id(later) + " ok");
    EXPECT_EQ(recorder.events.lines.size(), 4u) << recorder.events.Joined();
    // TearDown skips the reset toy and knows nothing of this queue, so it is unregistered here.
    second->UnregisterEventHandler(&recorder);
}

TEST_F(QueueTest, OneObserverOfTwoServicesTellsTheirRequestsApartById) {
    const auto other = std::make_shared<Toy>(server.BaseUrl().toStdString());
    other->RegisterEventHandler(&recorder);
    server.OnJson("GET", "/read", 200, R"({"success":true})");
    const std::uint64_t first = Send(ToyAction::Read);
    const std::uint64_t second = other->Send(ToyAction::Read, DataStore(), {});
    EXPECT_NE(first, second);
    ASSERT_TRUE(recorder.events.Wait(6));
    // Replies of two queues may interleave in either order, so each line is counted instead of
    // comparing the whole list.
    for (const std::uint64_t id : {first, second}) {
        for (const std::string& line : {"sent " + Id(id), "finished " + Id(id) + " ok"}) {
            EXPECT_EQ(std::count(recorder.events.lines.begin(), recorder.events.lines.end(), line), 1) << line;
        }
    }
    other->UnregisterEventHandler(&recorder);
}

TEST_F(QueueTest, LogsAFailedBodyCutAndWithItsSecretsMasked) {
    // Makes the body longer than the 1024 bytes that the log keeps.
    const std::string padding(3000, 'p');
    server.OnJson("POST", "/write", 400,
                  QByteArray::fromStdString(R"({"success":false,"password":"pw1","error":{"message":"m"},"pad":")" +
                                            padding + "\"}"));
    LogCapture log;
    ScopedVerbosity verbose(30);
    Send(ToyAction::Write);
    ASSERT_TRUE(recorder.events.Wait(3));
    const auto entries = log.entries();
    // rfind with position 0 matches only at the start of the text, so this finds the entry by its
    // prefix.
    const auto line = std::find_if(entries.begin(), entries.end(),
                                   [](const auto& entry) { return entry.text.rfind("Parse reply error:\n", 0) == 0; });
    ASSERT_NE(line, entries.end()) << log.dump();
    // The cap applies to the body alone; the prefix comes on top of it.
    EXPECT_EQ(line->text.size(), std::string("Parse reply error:\n").size() + 1024);
    EXPECT_NE(line->text.find(R"("password":"***")"), std::string::npos);
    ExpectNoSecretIn(log, {"pw1"});
    // The -1 stands where the error object has no code, and the blank after "m" is the one
    // ParseErrorInfo puts after each text.
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "/write: 400 Protocol Invalid Operation Error, -1: m "));
}

}  // namespace
