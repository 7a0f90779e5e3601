// The web services controller over a recording account and the real cloud manager on a fake protocol.
#include "WebServicesFixture.h"

#include <CloudProtocol/ZarvelCloudProtocol.h>
#include <Docfila/FileInfo.h>
#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Zarvel::PDF {
namespace {

using Social::RequestResult;
using Testing::Controller;
using Testing::Names;
using Testing::WebServicesTest;
using Web::IAccountObserver;
using Zarvel::Test::LogCapture;

// Plays the observer callbacks one by one into a single controller and compares what each adds:
// signals emitted, auth calls and protocol logouts. The protocol's counts are not reset between
// rows, so each row measures against values read just before its callback. The account's own call
// list must stay empty, because a reaction goes to the cloud or to the signals and does not come
// back to the account as a request.
TEST_F(WebServicesTest, EachAccountCallbackHasItsReaction) {
    Make();
    // Set after Make, so construction finds no token and sends no auth; a T1 seen later must have
    // been read when the callback came.
    account->token = "T1";
    using Action = IAccountObserver::Action;
    struct Row {
        const char* name;
        std::function<void(IAccountObserver&)> callback;
        Names emitted;
        size_t auths;
        int logouts;
    };
    // A refresh start and a sign-out both log the cloud out once, but only the sign-out adds
    // AccountLoggedOut. A failed Register and a failed VerifyEmailRequest end in the same
    // RegistrationFailed, and OnRegistered itself emits nothing: completion is reported once the
    // verification e-mail is sent.
    const std::vector<Row> rows{
        {"OnLoggedIn", [](auto& o) { o.OnLoggedIn(); }, {}, 1, 0},
        {"OnLoggedOut", [](auto& o) { o.OnLoggedOut(); }, {"LoggedOut", "AccountLoggedOut"}, 0, 1},
        {"OnTokenRefreshStarted", [](auto& o) { o.OnTokenRefreshStarted(); }, {"LoggedOut"}, 0, 1},
        {"OnRegistered", [](auto& o) { o.OnRegistered(); }, {}, 0, 0},
        {"OnVerificationEmailSent", [](auto& o) { o.OnVerificationEmailSent(); }, {"RegistrationCompleted"}, 0, 0},
        {"OnPasswordResetEmailSent", [](auto& o) { o.OnPasswordResetEmailSent(); }, {"PasswordResetEmailCompleted"},
         0, 0},
        {"OnProfileReceived", [](auto& o) { o.OnProfileReceived({"user", "u@x.org", ""}); }, {}, 0, 0},
        {"OnTokenRefreshed", [](auto& o) { o.OnTokenRefreshed(); }, {}, 1, 0},
        {"OnRequestFailed(0)", [](auto& o) { o.OnRequestFailed(Action::Login); }, {"AuthorizationFailed"}, 0, 0},
        {"OnRequestFailed(1)", [](auto& o) { o.OnRequestFailed(Action::Register); }, {"RegistrationFailed"}, 0, 0},
        {"OnRequestFailed(2)", [](auto& o) { o.OnRequestFailed(Action::VerifyEmailRequest); }, {"RegistrationFailed"},
         0, 0},
        {"OnRequestFailed(3)", [](auto& o) { o.OnRequestFailed(Action::PasswordResetRequest); },
         {"PasswordResetEmailFailed"}, 0, 0},
        {"OnConnectionError", [](auto& o) { o.OnConnectionError(); }, {"InternetConnectionError"}, 0, 0},
    };
    for (const auto& row : rows) {
        // An earlier row may have logged the cloud out, so the signed-in state is set again.
        protocol->signedIn = true;
        // Doubles as the index of the next auth call: with one call made so far, the new one sits
        // at index 1, which is what TokenOfAuth(auths) reads.
        const size_t auths = protocol->callsOf("auth").size();
        const int logouts = protocol->logouts;
        Send(row.callback);
        EXPECT_EQ(log->take(), row.emitted) << row.name;
        // Stops the test on a mismatch, because TokenOfAuth looks the call up by index and needs
        // it to exist.
        ASSERT_EQ(protocol->callsOf("auth").size() - auths, row.auths) << row.name;
        if (row.auths) {
            EXPECT_EQ(TokenOfAuth(auths), "T1") << row.name << ": the token read at the hand-over";
        }
        EXPECT_EQ(protocol->logouts - logouts, row.logouts) << row.name;
        EXPECT_TRUE(account->calls.empty()) << row.name;
    }
}

// Make builds a new manager and controller over the same protocol, so calls add up across both
// constructions. The first adds none, which puts the second one's auth at index 0.
TEST_F(WebServicesTest, ConstructionAuthorizesTheCloudOnlyWithAValidToken) {
    Make();
    EXPECT_TRUE(protocol->callsOf("auth").empty());
    account->token = "T0";
    Make();
    ASSERT_EQ(protocol->callsOf("auth").size(), 1u);
    EXPECT_EQ(TokenOfAuth(0), "T0");
    EXPECT_THROW(Controller(nullptr, manager), std::invalid_argument);
    EXPECT_THROW(Controller(account, nullptr), std::invalid_argument);
}

// Walks one controller through sign-in, quota, file list, a failed sign-in and a cloud sign-out.
// The log is emptied after each step, so an expected list holds that step's signals alone.
TEST_F(WebServicesTest, TheCloudsSignalsPassThroughAndACompletedSignInAsksForTheQuota) {
    account->token = "T0";
    Make();
    // Empty until the signal comes, and an empty optional does not equal 0, so the check below
    // also fails when the signal was never emitted.
    std::optional<size_t> quotaCallsAtCompletion;
    QObject::connect(controller.get(), &Controller::AuthorizationCompleted,
                     [&] { quotaCallsAtCompletion = protocol->callsOf("userQuota").size(); });
    protocol->finishAuth(protocol->lastId("auth"), RequestResult::Success);
    EXPECT_EQ(log->take(), (Names{"AuthorizationCompleted", "RetrievingUserQuotaStarted"}));
    EXPECT_EQ(quotaCallsAtCompletion, 0u) << "completed first, then the quota";
    EXPECT_EQ(protocol->callsOf("userQuota").size(), 1u);

    QSignalSpy quota(controller.get(), &Controller::RetrievingUserQuotaFinished);
    // Both values need more than 32 bits: used is 4294967301 and limit is 1099511627776. Cut to 32
    // bits they would arrive as 5 and 0.
    const qint64 used = (qint64(1) << 32) + 5, limit = qint64(1) << 40;
    protocol->finishQuota(protocol->lastId("userQuota"), RequestResult::Success, {{"pdf", {used, limit}}});
    EXPECT_EQ(log->take(), Names{"RetrievingUserQuotaFinished"});
    ASSERT_EQ(quota.count(), 1);
    EXPECT_EQ(quota.at(0).at(0).value<qint64>(), used);
    EXPECT_EQ(quota.at(0).at(1).value<qint64>(), limit);

    // Asked of the manager directly, yet the controller still reports the start, so the signal
    // follows the manager's request and not a call on the controller.
    manager->UserQuota();
    protocol->finishQuota(protocol->lastId("userQuota"), RequestResult::Canceled, {});
    EXPECT_EQ(log->take(), (Names{"RetrievingUserQuotaStarted", "RetrievingUserQuotaCanceled"}));

    QSignalSpy list(controller.get(), &Controller::RetrievingFilesListFinished);
    controller->RetrieveFilesList();
    Cloud::ICloudProtocol::CloudFile file;
    file.id = "one";
    file.name = "one.pdf";
    protocol->finishList(protocol->lastId("retriveFileList"), RequestResult::Success, {file});
    EXPECT_EQ(log->take(), Names{"RetrievingFilesListFinished"});
    ASSERT_EQ(list.count(), 1);
    const auto records = list.at(0).at(0).value<QList<std::shared_ptr<FileInfo>>>();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->GetId(), "one");

    // A failed sign-in ends with its one signal; no quota request follows as it does after
    // success.
    manager->Authorization("T2");
    protocol->finishAuth(protocol->lastId("auth"), RequestResult::Error);
    EXPECT_EQ(log->take(), Names{"AuthorizationFailed"});

    manager->Logout();
    EXPECT_EQ(log->take(), Names{"LoggedOut"}) << "a cloud sign-out is not the user's";
}

TEST_F(WebServicesTest, RequestsReachTheAccountAndTheEmailOnlyWhileSignedIn) {
    Make();
    controller->Login("a@b.co", "Secret12");
    EXPECT_EQ(account->lastEmail, "a@b.co");
    EXPECT_EQ(account->lastPassword, "Secret12");
    // The letter outside ASCII shows up a conversion that mixes UTF-8 with another encoding.
    controller->Register(QString::fromUtf8("ü@b.co"), "Other123");
    EXPECT_EQ(account->lastEmail, "ü@b.co");
    EXPECT_EQ(account->lastPassword, "Other123");
    controller->ResetPassword("r@b.co");
    EXPECT_EQ(account->lastEmail, "r@b.co");
    EXPECT_EQ(account->calls, (Names{"Login", "Register", "ResetPassword"}));

    // Only the token differs between the two pairs of checks, so it alone decides whether the
    // controller gives out the e-mail.
    account->email = "me@b.co";
    EXPECT_FALSE(controller->IsLoggedIn());
    EXPECT_EQ(controller->GetAccountEmail(), "") << "the account still knows an e-mail";
    account->token = "T";
    EXPECT_TRUE(controller->IsLoggedIn());
    EXPECT_EQ(controller->GetAccountEmail(), "me@b.co");
}

// Compares two ways of losing the cloud session. A token refresh logs the cloud out and authorizes
// again with the new token, without AccountLoggedOut; the user's own sign-out emits
// AccountLoggedOut whether or not the cloud still had a session to end.
TEST_F(WebServicesTest, ARefreshIsNoSignOutButTheUsersSignOutIsOneAlsoWithTheCloudSignedOut) {
    account->token = "T0";
    Make();
    protocol->finishAuth(protocol->lastId("auth"), RequestResult::Success);
    log->take();

    Send([](auto& o) { o.OnTokenRefreshStarted(); });
    account->token = "T1";
    Send([](auto& o) { o.OnTokenRefreshed(); });
    // Index 0 is the auth sent at construction with T0; the refresh made the second.
    EXPECT_EQ(TokenOfAuth(1), "T1");
    protocol->signedIn = true;
    protocol->finishAuth(protocol->lastId("auth"), RequestResult::Success);
    EXPECT_EQ(log->take(), (Names{"LoggedOut", "AuthorizationCompleted", "RetrievingUserQuotaStarted"}));

    controller->Logout();
    QCoreApplication::processEvents();
    EXPECT_EQ(log->take(), (Names{"LoggedOut", "AccountLoggedOut"}));
    EXPECT_EQ(account->calls, Names{"Logout"});

    // Signed out of the cloud already, as after a failed refresh.
    account->token = "T2";
    controller->Logout();
    QCoreApplication::processEvents();
    EXPECT_EQ(log->take(), Names{"AccountLoggedOut"});
}

TEST_F(WebServicesTest, DestructionUnregistersFromTheAccount) {
    Make();
    ASSERT_EQ(account->observers.size(), 1u);
    // Calls the account and not the fixture's Send, which would run the event loop at once and
    // deliver the callback before the controller is gone.
    account->Send([](auto& o) { o.OnConnectionError(); });
    controller.reset();
    EXPECT_TRUE(account->observers.empty());
    QCoreApplication::processEvents();  // what was sent finds nobody
    // The manager outlives the controller here, so its signals too must find no receiver left.
    manager->Logout();
}

// Feeds links to the controller under three settings of the confirmation callback: none, one that
// agrees and one that refuses. A login needs both a well-formed link and a yes, and the code must
// not reach the log in any outcome.
TEST_F(WebServicesTest, ASignInLinkSignsInOnlyWellFormedAndConfirmed) {
    Make();
    account->token = "T";
    account->email = "me@b.co";
    enum Answer { None, Yes, No };
    struct Row {
        const char* link;
        Answer answer;
        const char* sent;  // the code signed in with, null for none
        google::LogSeverity severity;
        const char* line;
        const char* secret;  // what no log line may hold
    };
    // The code is percent-decoded, so K2A%2BB signs in as K2A+B; its secret is the prefix both
    // spellings share, which catches either one in the log. The parameter name is case-sensitive,
    // and a repeated or empty code is refused. For a refused link the log shows the part up to the
    // question mark only.
    const std::vector<Row> rows{
        {"magiclink/?code=K1ABC&x=1", Yes, "K1ABC", google::GLOG_INFO, "Sign-in link received", "K1ABC"},
        {"doxenta://magiclink/?code=K2A%2BB", Yes, "K2A+B", google::GLOG_INFO, "Sign-in link received", "K2A"},
        {"magiclink/?code=K3ABC", No, nullptr, google::GLOG_INFO, "Sign-in link declined", "K3ABC"},
        {"magiclink/?CODE=K4ABC", Yes, nullptr, google::GLOG_ERROR, "Got invalid link: magiclink/?", "K4ABC"},
        {"magiclink/?code=K5A&code=K5B", Yes, nullptr, google::GLOG_ERROR, "Got invalid link: magiclink/?", "K5"},
        {"magiclink/?code=", Yes, nullptr, google::GLOG_ERROR, "Got invalid link: magiclink/?", "code="},
        {"other/?code=K6ABC", Yes, nullptr, google::GLOG_ERROR, "Got invalid link: other/?", "K6ABC"},
        {"https://magiclink/?code=K7ABC", Yes, nullptr, google::GLOG_ERROR, "Got invalid link: https://magiclink/?",
         "K7ABC"},
        {"magiclink/?code=K8ABC", None, nullptr, google::GLOG_WARNING, "Sign-in link ignored", "K8ABC"},
    };
    for (const auto& row : rows) {
        std::vector<QString> asked;
        if (row.answer == None) {
            controller->SetSignInLinkConfirmation(nullptr);
        } else {
            // The list lives for one pass of the loop, and the next pass replaces this callback
            // before it handles a link.
            controller->SetSignInLinkConfirmation([&asked, yes = row.answer == Yes](const QString& email) {
                asked.push_back(email);
                return yes;
            });
        }
        account->calls.clear();
        account->lastCode.clear();
        LogCapture capture;
        controller->HandleMagicLink(QString::fromUtf8(row.link));
        if (row.sent) {
            EXPECT_EQ(account->calls, Names{"Login"}) << row.link;
            EXPECT_EQ(account->lastCode, row.sent) << row.link;
        } else {
            EXPECT_TRUE(account->calls.empty()) << row.link;
        }
        EXPECT_EQ(capture.count(row.severity, row.line), 1) << row.link << "\n" << capture.dump();
        // Only the refused links expect an error line, so the severity tells the two kinds apart;
        // a declined link (info) and an ignored one (warning) are still well formed.
        const bool wellFormed = row.severity != google::GLOG_ERROR;
        EXPECT_EQ(capture.count(google::GLOG_INFO, "Sign-in link received"), wellFormed ? 1 : 0) << row.link;
        // The question comes once, with the account's e-mail, and a malformed link is turned down
        // before anyone is asked.
        EXPECT_EQ(asked, (wellFormed && row.answer != None ? std::vector<QString>{"me@b.co"} : std::vector<QString>{}))
            << row.link;
        EXPECT_FALSE(capture.contains(row.secret)) << row.link << "\n" << capture.dump();
    }
}

}  // namespace
}  // namespace Zarvel::PDF
