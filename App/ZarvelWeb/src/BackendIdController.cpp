/*
 * Joins the Sso and BackendId clients into one flow and retells their callbacks to its own
 * observers with a single set of actions. A login runs as a chain in which each callback starts
 * the next request: user info from Sso, secret code, tokens, then the profile from BackendId. The
 * refresh token held in Impl ties the services together: an expired token or a 401 from either may
 * spend it, and the new tokens lead to another profile request. Public operations pass through
 * Impl::Start, which allows one such refresh per call.
 */
#include <ZarvelWeb/BackendId.h>
#include <ZarvelWeb/BackendIdController.h>
#include <ZarvelWeb/Sso.h>

#include "ClientCommon.h"

#include <Application/EventHandlerList.h>

namespace Zarvel::App::Web {

using Controller = IBackendIdControllerObserver;

namespace {

struct SsoPair {
    ISsoObserver::Action action;
    Controller::Action mapped;
};

// SecretCode is a step of the login chain, so its failure reaches the observers as a failed Login.
const SsoPair kSsoActionMap[] = {
    {ISsoObserver::Action::Register, Controller::Action::Register},
    {ISsoObserver::Action::Login, Controller::Action::Login},
    {ISsoObserver::Action::Logout, Controller::Action::Logout},
    {ISsoObserver::Action::VerifyEmailRequest, Controller::Action::VerifyEmailRequest},
    {ISsoObserver::Action::VerifyEmail, Controller::Action::VerifyEmail},
    {ISsoObserver::Action::Profile, Controller::Action::Profile},
    {ISsoObserver::Action::PasswordResetRequest, Controller::Action::PasswordResetRequest},
    {ISsoObserver::Action::PasswordReset, Controller::Action::PasswordReset},
    {ISsoObserver::Action::SecretCode, Controller::Action::Login},
    {ISsoObserver::Action::TokenGenerate, Controller::Action::TokenGenerate},
    {ISsoObserver::Action::TokenRefresh, Controller::Action::TokenRefresh},
};

struct BackendIdPair {
    IBackendIdObserver::Action action;
    Controller::Action mapped;
};

const BackendIdPair kBackendIdActionMap[] = {
    {IBackendIdObserver::Action::Profile, Controller::Action::Profile},
    {IBackendIdObserver::Action::LinkAlias, Controller::Action::LinkAlias},
    {IBackendIdObserver::Action::ConfirmAliasRequest, Controller::Action::ConfirmAliasRequest},
    {IBackendIdObserver::Action::UnlinkAlias, Controller::Action::UnlinkAlias},
};

}  // namespace

// Observes both services at once. They share one virtual IRequestObserver, so a single set of
// request overrides answers for both, while callbacks of the same name, such as OnActionSucceeded,
// are told apart by the type of their action.
struct BackendIdController::Impl : virtual ISsoObserver,
                                   virtual IBackendIdObserver,
                                   Core::EventHandlerList<Controller, Core::SyncExecutePolicy> {
    Impl(const std::string& ssoBaseUrl, const std::string& backendIdBaseUrl)
        : sso(ssoBaseUrl), backendId(backendIdBaseUrl) {
        sso.RegisterObserver(this);
        backendId.RegisterObserver(this);
    }

    ~Impl() override {
        // BackendId's Impl can outlive its owner while it handles a reply, because
        // RequestsQueue::OnReply keeps itself alive. Without unregistering it could go on to
        // notify a destroyed observer.
        backendId.UnregisterObserver(this);
        sso.UnregisterObserver(this);
    }

    // Every operation that the caller starts allows one automatic refresh again.
    template <class Operation>
    std::uint64_t Start(Operation&& operation) {
        // Cleared before the operation runs: a refresh started inside it sets the flag again, and
        // that has to last until the next call.
        refreshedSinceCall = false;
        return operation();
    }

    // Spends the held refresh token, at most once between two calls of the caller, so a
    // client clock ahead of the server cannot make refreshes follow each other for ever.
    bool RefreshWithHeldToken() {
        // For example, ConnectByToken with refresh token R1 is answered by 401: R1 is spent and
        // the flag set. The refresh brings R2, which TakeTokens stores. If the profile request
        // that follows also gets 401, the flag is still set, so the result is false, R2 stays held
        // and the 401 reaches the observers.
        if (refreshToken.empty() || refreshedSinceCall) {
            return false;
        }
        refreshedSinceCall = true;
        const std::string held = refreshToken;
        sso.TokenRefresh(held);
        refreshToken.clear();
        return true;
    }

    void TakeTokens(std::uint64_t id, const std::string& token, const std::string& refresh) {
        // Stored before the observers and the profile request run, since an expiry or a 401 on
        // that request looks for it here. An empty `refresh` also replaces the old one and leaves
        // nothing to refresh with.
        refreshToken = refresh;
        Notify(&Controller::OnTokensReceived, id, token, refresh);
        backendId.ProfileRequest(token);
    }

    // IRequestObserver, shared by both services.
    void HandleRequestSent(std::uint64_t id) override { Notify(&Controller::HandleRequestSent, id); }
    void HandleRequestFinished(std::uint64_t id, bool success) override {
        Notify(&Controller::HandleRequestFinished, id, success);
    }
    void HandleUnauthorized(std::uint64_t id, const std::string& message) override {
        // A refresh hides the 401 from the observers, who have already seen HandleRequestFinished
        // with false for this id. The failed request is not repeated; new tokens lead only to a
        // profile request.
        if (!RefreshWithHeldToken()) {
            Notify(&Controller::HandleUnauthorized, id, message);
        }
    }

    // ISsoObserver
    void OnTokensReceived(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        TakeTokens(id, token, refresh);
    }
    void OnTokensRefreshed(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        // Observers see a refresh as OnTokensReceived too, so that callback can come without a
        // login.
        TakeTokens(id, token, refresh);
    }
    void OnActionSucceeded(std::uint64_t id, ISsoObserver::Action action) override {
        Notify(&Controller::OnActionSucceeded, id, Detail::FindRow(kSsoActionMap, action).mapped);
    }
    void OnProfileReceived(std::uint64_t id, ISsoObserver::Action action, const UserInfo& info) override {
        Notify(&Controller::OnUserInfoReceived, id, info);
        if (!info.sessionId.empty()) {
            Notify(&Controller::OnSessionIdReceived, id, info.sessionId);
        }
        if (action == ISsoObserver::Action::Register || action == ISsoObserver::Action::Login) {
            Notify(&Controller::OnActionSucceeded, id, Detail::FindRow(kSsoActionMap, action).mapped);
        }
        // BackendId needs a token, which this profile does not bring, so a login goes on to fetch
        // a code. Success of the Login is thus announced before its tokens exist; they follow
        // later through OnTokensReceived. A registration stops here and fetches no code.
        if (action == ISsoObserver::Action::Login) {
            sso.SecretCodeRequest();
        }
    }
    void OnCodeReceived(std::uint64_t, ISsoObserver::Action, const std::string& code) override {
        // The code is not passed to the observers. The exchange is a separate request, and its
        // failure is reported as TokenGenerate, not as Login.
        sso.TokenGenerate(code);
    }
    void OnRegistrationRejected(std::uint64_t id, const std::string& message) override {
        Notify(&Controller::OnRegistrationRejected, id, message);
    }
    void OnActionFailed(std::uint64_t id, ISsoObserver::Action action, const ErrorInfo& error) override {
        Notify(&Controller::OnActionFailed, id, Detail::FindRow(kSsoActionMap, action).mapped, error);
    }
    void OnTokenExpired(ISsoObserver::Action, const std::string&) override { RefreshWithHeldToken(); }
    void OnTokenInvalid(ISsoObserver::Action, const std::string&) override {}

    // IBackendIdObserver
    void OnProfileReceived(std::uint64_t id, const UserInfo& info) override {
        Notify(&Controller::OnProfileReceived, id, info);
    }
    void OnActionSucceeded(std::uint64_t id, IBackendIdObserver::Action action) override {
        Notify(&Controller::OnActionSucceeded, id, Detail::FindRow(kBackendIdActionMap, action).mapped);
    }
    void OnActionFailed(std::uint64_t id, IBackendIdObserver::Action action, const ErrorInfo& error) override {
        Notify(&Controller::OnActionFailed, id, Detail::FindRow(kBackendIdActionMap, action).mapped, error);
    }
    // The refused call is not repeated. After LinkAlias with an expired token, for example, the
    // caller holds kNotSent and has to call again once OnTokensReceived brings a new token.
    void OnTokenExpired(IBackendIdObserver::Action, const std::string&) override { RefreshWithHeldToken(); }
    void OnTokenInvalid(IBackendIdObserver::Action, const std::string&) override {}

    Sso sso;
    BackendId backendId;
    // Filled by ConnectByToken and TakeTokens; while it is empty no automatic refresh is possible.
    std::string refreshToken;
    bool refreshedSinceCall = false;
};

BackendIdController::BackendIdController(const std::string& ssoBaseUrl, const std::string& backendIdBaseUrl)
    : impl(std::make_unique<Impl>(ssoBaseUrl, backendIdBaseUrl)) {}

BackendIdController::~BackendIdController() = default;

void BackendIdController::RegisterObserver(Controller* observer) { impl->RegisterEventHandler(observer); }

void BackendIdController::UnregisterObserver(Controller* observer) { impl->UnregisterEventHandler(observer); }

std::uint64_t BackendIdController::Register(const std::string& email, const std::string& password,
                                            const std::string& country, const std::string& language) {
    return impl->Start([&] { return impl->sso.Register(email, password, country, language); });
}

std::uint64_t BackendIdController::Register(const std::string& email, const std::string& password,
                                            const std::string& locale) {
    return impl->Start([&] { return impl->sso.Register(email, password, locale); });
}

std::uint64_t BackendIdController::Login(const std::string& email, const std::string& password) {
    return impl->Start([&] { return impl->sso.LoginByEmailAndPassword(email, password); });
}

std::uint64_t BackendIdController::Login(const std::string& provider, const std::string& code,
                                         const std::string& accessToken) {
    return impl->Start([&] { return impl->sso.LoginBySocialNetwork(provider, code, accessToken); });
}

// Enters the login chain at the code exchange, without a session or a secret code request. The
// number of strings picks the overload: one is a code, two are email and password, three a social
// network login.
std::uint64_t BackendIdController::Login(const std::string& code) {
    return impl->Start([&] { return impl->sso.TokenGenerate(code); });
}

std::uint64_t BackendIdController::ConnectBySessionId(const std::string& sessionId) {
    return impl->Start([&] { return impl->sso.LoginBySessionId(sessionId); });
}

std::uint64_t BackendIdController::ConnectByToken(const std::string& token, const std::string& refreshToken) {
    return impl->Start([&] {
        // Held before the profile request, which may find the token expired. It replaces an
        // earlier refresh token even when it is empty.
        impl->refreshToken = refreshToken;
        return impl->backendId.ProfileRequest(token);
    });
}

// An empty token selects Sso and its web session, answered by OnUserInfoReceived; otherwise
// BackendId is asked and OnProfileReceived answers.
std::uint64_t BackendIdController::ProfileRequest(const std::string& token) {
    return impl->Start(
        [&] { return token.empty() ? impl->sso.ProfileRequest() : impl->backendId.ProfileRequest(token); });
}

std::uint64_t BackendIdController::Logout() {
    return impl->Start([&] { return impl->sso.Logout(); });
}

std::uint64_t BackendIdController::VerifyEmailRequest(const std::string& email) {
    return impl->Start([&] { return impl->sso.VerifyEmailRequest(email); });
}

std::uint64_t BackendIdController::VerifyEmail(const std::string& email, const std::string& token) {
    return impl->Start([&] { return impl->sso.VerifyEmail(email, token); });
}

std::uint64_t BackendIdController::PasswordResetRequest(const std::string& email) {
    return impl->Start([&] { return impl->sso.PasswordResetRequest(email); });
}

std::uint64_t BackendIdController::PasswordReset(const std::string& email, const std::string& token,
                                                 const std::string& password) {
    return impl->Start([&] { return impl->sso.PasswordReset(email, token, password); });
}

// The alias operations need the access token from the caller, as Impl keeps only the refresh
// token.
std::uint64_t BackendIdController::LinkAlias(const std::string& email, const std::string& token) {
    return impl->Start([&] { return impl->backendId.LinkAlias(email, token); });
}

std::uint64_t BackendIdController::ConfirmAliasRequest(const std::string& email, const std::string& token) {
    return impl->Start([&] { return impl->backendId.ConfirmAliasRequest(email, token); });
}

std::uint64_t BackendIdController::UnlinkAlias(const std::string& email, const std::string& token) {
    return impl->Start([&] { return impl->backendId.UnlinkAlias(email, token); });
}

}  // namespace Zarvel::App::Web
