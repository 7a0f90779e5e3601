/*
 * Turns observer callbacks into text lines, so that a test can compare a whole exchange as a list
 * of strings. Recorder listens to three services and ControllerRecorder to the controller, each
 * adding to its own public events in the order of the calls. CheckEndpoints goes the full way for
 * a table of EndpointRow: it scripts the server's answer, makes the call, waits for three lines,
 * then checks the request and the lines. The wording is a contract, since tests match lines
 * literally and CheckEndpoints reads success or failure from the first word of the outcome.
 */
#pragma once

// Observers of every service that write what they hear as lines, in order.

#include "WebTestKit.h"

#include <ZarvelWeb/BackendId.h>
#include <ZarvelWeb/BackendIdController.h>
#include <ZarvelWeb/Registry.h>
#include <ZarvelWeb/SsoV2.h>

#include <optional>
#include <string>

namespace Zarvel::Test::Web {

using App::Web::ErrorInfo;
using App::Web::UserInfo;

inline std::string Id(std::uint64_t id) { return std::to_string(id); }
// Prints the enumerator's number, so expected lines hold values such as 5 for a profile request
// and change if an enumeration is reordered.
template <class Action>
std::string Name(Action action) {
    return std::to_string(static_cast<int>(action));
}
// Joins status code, message and error name, as in "403|no |Content Access Denied". The blank
// before the second bar belongs to the message and has to be kept in expected lines.
inline std::string Describe(const ErrorInfo& error) {
    return std::to_string(error.code) + "|" + error.message + "|" + error.errorName;
}

// Several interfaces declare callbacks with the same name that differ only in their Action type.
// The prefixes "b-" and "r-" tell the lines apart; those of ISsoObserver and the shared request
// callbacks have none.
class Recorder : public App::Web::ISsoObserver,
                 public App::Web::IBackendIdObserver,
                 public App::Web::IRegistryObserver {
public:
    using Sso = App::Web::ISsoObserver;
    using Backend = App::Web::IBackendIdObserver;
    using Reg = App::Web::IRegistryObserver;

    // One override serves the three interfaces, so a "sent" line does not tell which service it
    // came from; only the id does.
    void HandleRequestSent(std::uint64_t id) override { events.Add("sent " + Id(id)); }
    void HandleRequestFinished(std::uint64_t id, bool success) override {
        events.Add("finished " + Id(id) + (success ? " ok" : " failed"));
    }
    void HandleUnauthorized(std::uint64_t id, const std::string& message) override {
        events.Add("unauthorized " + Id(id) + " " + message);
    }

    // An empty refresh token leaves a trailing blank, as in "tokens 7 tk-11aa22 ", which expected
    // lines must include.
    void OnTokensReceived(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        events.Add("tokens " + Id(id) + " " + token + " " + refresh);
    }
    void OnTokensRefreshed(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        events.Add("refreshed " + Id(id) + " " + token + " " + refresh);
    }
    void OnActionSucceeded(std::uint64_t id, Sso::Action action) override {
        events.Add("succeeded " + Id(id) + " " + Name(action));
    }
    // The session id comes last, so a profile without a session also ends in a blank.
    void OnProfileReceived(std::uint64_t id, Sso::Action action, const UserInfo& info) override {
        events.Add("profile " + Id(id) + " " + Name(action) + " " + info.email + " " + info.sessionId);
    }
    void OnCodeReceived(std::uint64_t id, Sso::Action action, const std::string& code) override {
        events.Add("code " + Id(id) + " " + Name(action) + " " + code);
    }
    void OnRegistrationRejected(std::uint64_t id, const std::string& message) override {
        events.Add("rejected " + Id(id) + " " + message);
    }
    void OnActionFailed(std::uint64_t id, Sso::Action action, const ErrorInfo& error) override {
        events.Add("failed " + Id(id) + " " + Name(action) + " " + Describe(error));
    }
    // There is no id to print: the token is refused before a request exists, so this line comes
    // without "sent" or "finished".
    void OnTokenExpired(Sso::Action action, const std::string& token) override {
        events.Add("expired " + Name(action) + " " + token);
    }
    void OnTokenInvalid(Sso::Action action, const std::string& token) override {
        events.Add("invalid " + Name(action) + " " + token);
    }

    // This overload gets no action, so its line has one field fewer than the "profile" line above.
    void OnProfileReceived(std::uint64_t id, const UserInfo& info) override {
        events.Add("b-profile " + Id(id) + " " + info.email + " " + info.sessionId);
    }
    void OnActionSucceeded(std::uint64_t id, Backend::Action action) override {
        events.Add("b-succeeded " + Id(id) + " " + Name(action));
    }
    void OnActionFailed(std::uint64_t id, Backend::Action action, const ErrorInfo& error) override {
        events.Add("b-failed " + Id(id) + " " + Name(action) + " " + Describe(error));
    }
    void OnTokenExpired(Backend::Action action, const std::string& token) override {
        events.Add("b-expired " + Name(action) + " " + token);
    }
    void OnTokenInvalid(Backend::Action action, const std::string& token) override {
        events.Add("b-invalid " + Name(action) + " " + token);
    }

    // Fields keep their place even when empty: an entry without deletedAt shows two slashes in a
    // row between createdAt and username.
    static std::string Entry(const Reg::Entry& e) {
        return std::to_string(e.id) + "/" + e.createdAt + "/" + e.deletedAt + "/" + e.username + "/" + e.category +
               "/" + e.entryKey + "/" + e.value;
    }
    // Every entry is closed by a semicolon, the last one too; an empty list gives "entries 7 []".
    void OnEntriesReceived(std::uint64_t id, const std::vector<Reg::Entry>& entries) override {
        std::string line = "entries " + Id(id) + " [";
        for (const auto& entry : entries) {
            line += Entry(entry) + ";";
        }
        events.Add(line + "]");
    }
    void OnEntryCreated(std::uint64_t id, const Reg::Entry& entry) override {
        events.Add("created " + Id(id) + " " + Entry(entry));
    }
    void OnEntryDeleted(std::uint64_t id, const Reg::Entry& entry) override {
        events.Add("deleted " + Id(id) + " " + Entry(entry));
    }
    void OnActionFailed(std::uint64_t id, Reg::Action action, const ErrorInfo& error) override {
        events.Add("r-failed " + Id(id) + " " + Name(action) + " " + Describe(error));
    }
    void OnTokenExpired(Reg::Action action, const std::string& token) override {
        events.Add("r-expired " + Name(action) + " " + token);
    }
    void OnTokenInvalid(Reg::Action action, const std::string& token) override {
        events.Add("r-invalid " + Name(action) + " " + token);
    }

    // Public because tests read and clear its lines directly, and ToyRecorder adds its own lines
    // to it.
    Events events;
};

// Some lines look like those of Recorder but carry less: "profile" here has neither an action nor
// a session id, so expected lines cannot be shared between the two.
class ControllerRecorder : public App::Web::IBackendIdControllerObserver {
public:
    void HandleRequestSent(std::uint64_t id) override { events.Add("sent " + Id(id)); }
    void HandleRequestFinished(std::uint64_t id, bool success) override {
        events.Add("finished " + Id(id) + (success ? " ok" : " failed"));
    }
    void OnSessionIdReceived(std::uint64_t id, const std::string& session) override {
        events.Add("session " + Id(id) + " " + session);
    }
    void OnTokensReceived(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        events.Add("tokens " + Id(id) + " " + token + " " + refresh);
    }
    void OnUserInfoReceived(std::uint64_t id, const UserInfo& info) override {
        events.Add("userinfo " + Id(id) + " " + info.email);
    }
    void OnProfileReceived(std::uint64_t id, const UserInfo& info) override {
        events.Add("profile " + Id(id) + " " + info.email);
    }
    void OnRegistrationRejected(std::uint64_t id, const std::string& message) override {
        events.Add("rejected " + Id(id) + " " + message);
    }
    void HandleUnauthorized(std::uint64_t id, const std::string& message) override {
        events.Add("unauthorized " + Id(id) + " " + message);
    }
    void OnActionSucceeded(std::uint64_t id, Action action) override {
        events.Add("succeeded " + Id(id) + " " + Name(action));
    }
    void OnActionFailed(std::uint64_t id, Action action, const ErrorInfo& error) override {
        events.Add("failed " + Id(id) + " " + Name(action) + " " + Describe(error));
    }

    Events events;
};

}  // namespace Zarvel::Test::Web

namespace Zarvel::Test::Web {

// One operation of a service, what must reach the server and what the observers then hear.
struct EndpointRow {
    const char* name;
    // Starts the operation and returns its request id, which later replaces %1 in outcome.
    std::function<std::uint64_t()> call;
    QByteArray method;
    QByteArray path;
    std::string authorization;  // empty: no such header
    // True if the request must carry the fixed Referer; otherwise the header is expected to read
    // as empty.
    bool referer = false;
    std::string body;  // JSON, compared parsed; empty: no body
    int status = 200;
    QByteArray reply;
    std::string outcome;  // %1 stands for the request id
    // Set it when the reply parses one way but the callback says the other, for example a
    // well-formed success that the service then reports as failed.
    std::optional<bool> parsedAsSuccess = std::nullopt;  // unset: a failure callback means false
};

// Runs each row against the server with every line logged, and checks the request, the
// callbacks in order and that no secret reached the log.
inline void CheckEndpoints(LoopbackHttpsServer& server, Events& events, const std::vector<EndpointRow>& rows,
                           const std::vector<std::string>& secrets) {
    LogCapture log;
    ScopedVerbosity verbose(4000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Scripted anew for each row, so two rows may use the same path with different answers.
        server.OnJson(row.method, row.path, row.status, row.reply);
        // Cleared before the call, because the "sent" line can be written during it.
        events.lines.clear();
        const std::size_t before = server.Requests().size();
        const std::uint64_t id = row.call();
        // A failed ASSERT leaves only this function: the remaining rows and the secret check are
        // skipped, and the calling test goes on.
        ASSERT_TRUE(events.Wait(3)) << events.Joined();
        // Exactly one new request per row; a retry or a second call would fail here.
        ASSERT_EQ(server.Requests().size(), before + 1);
        const auto& request = server.Requests().back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.path(), row.path);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        // The value alone cannot tell a missing header from an empty one, so presence is checked
        // as well.
        EXPECT_EQ(request.hasHeader("Authorization"), !row.authorization.empty());
        EXPECT_EQ(request.header("Authorization").toStdString(), row.authorization);
        EXPECT_EQ(request.header("Referer"), row.referer ? QByteArray("https://www.zarvel.example/") : QByteArray());
        if (row.body.empty()) {
            EXPECT_TRUE(request.body.isEmpty()) << request.body.toStdString();
        } else {
            // Compared after parsing, so the order of members and the spacing do not matter.
            EXPECT_EQ(Core::JsonSerializer::Deserialize(request.body.toStdString()),
                      Core::JsonSerializer::Deserialize(row.body))
                << request.body.toStdString();
        }
        const std::string outcome = QString::fromStdString(row.outcome).arg(id).toStdString();
        bool success = true;
        // Any outcome that starts with one of these words means a failed request: "failed %1 1
        // 400|no |..." gives false, "tokens %1 ..." stays true. A new failure prefix in a recorder
        // has to be added here.
        for (const char* failure : {"failed", "b-failed", "r-failed", "rejected", "unauthorized"}) {
            success = success && outcome.rfind(std::string(failure) + " ", 0) != 0;
        }
        const std::string finished = "finished " + Id(id) + (row.parsedAsSuccess.value_or(success) ? " ok" : " failed");
        EXPECT_EQ(events.lines, (std::vector<std::string>{"sent " + Id(id), finished, outcome}));
    }
    // Runs once after the loop, over the log of all rows together.
    ExpectNoSecretIn(log, secrets);
}

}  // namespace Zarvel::Test::Web
