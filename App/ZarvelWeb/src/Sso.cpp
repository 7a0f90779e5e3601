/*
 * Offers registration, login, profile, password and token calls of the sign-on service. Each
 * public method builds a body or headers and sends them under an internal action, whose row in the
 * route table gives the HTTP method, the path and the session rule. On success the reply is read
 * according to its action and passed to observers as a profile, a code, a token pair or a plain
 * success. The session id is kept by the queue base, so most methods need no session argument.
 */
#include <ZarvelWeb/Sso.h>

#include "SsoQueue.h"

#include <iterator>

namespace Zarvel::App::Web {

using Core::DataStore;
using Method = Request::Method;
using Reported = ISsoObserver::Action;

namespace {

// Finer than the actions observers see: the three ways to log in are separate here but are all
// reported as Login.
enum class Action {
    Register = 0,
    Login = 1,
    LoginBySessionId = 2,
    LoginBySocialNetwork = 3,
    Logout = 4,
    VerifyEmailRequest = 5,
    VerifyEmail = 6,
    Profile = 7,
    PasswordResetRequest = 8,
    PasswordReset = 9,
    SecretCode = 10,
    TokenGenerate = 11,
    TokenRefresh = 12,
};

using Route = Detail::SsoRoute<Action>;

// The columns are the internal action, the reported one, the HTTP method, the path and whether the
// call starts a session. LoginBySessionId and Profile read the same path; the first drops the
// known session and reports a login, the second carries the session along. The first row is also
// the fallback for an action without one.
const Route kRoutes[] = {
    {Action::Register, Reported::Register, Method::Post, "/auth/register", true},
    {Action::Login, Reported::Login, Method::Post, "/auth/login", true},
    {Action::LoginBySessionId, Reported::Login, Method::Get, "/auth/profile", true},
    {Action::LoginBySocialNetwork, Reported::Login, Method::Post, "/oauth2/login", true},
    {Action::Logout, Reported::Logout, Method::Post, "/auth/logout", false},
    {Action::VerifyEmailRequest, Reported::VerifyEmailRequest, Method::Post, "/auth/verify-email-request", false},
    {Action::VerifyEmail, Reported::VerifyEmail, Method::Post, "/auth/verify-email", false},
    {Action::Profile, Reported::Profile, Method::Get, "/auth/profile", false},
    {Action::PasswordResetRequest, Reported::PasswordResetRequest, Method::Post, "/auth/password-reset-request",
     false},
    {Action::PasswordReset, Reported::PasswordReset, Method::Post, "/auth/password-reset", false},
    {Action::SecretCode, Reported::SecretCode, Method::Post, "/auth/code", false},
    {Action::TokenGenerate, Reported::TokenGenerate, Method::Get, "/jwt/generate", true},
    {Action::TokenRefresh, Reported::TokenRefresh, Method::Post, "/jwt/refresh", false},
};

// Sent with both calls that read "/auth/profile".
Request::Parameter Referer() { return {Request::Parameter::Kind::Header, "Referer", kMakerSiteAddress}; }

}  // namespace

// The size comes from the table itself, so a new row needs no second change here.
struct Sso::Impl : Detail::SsoQueue<Action, std::size(kRoutes)> {
    explicit Impl(const std::string& baseUrl)
        : SsoQueue(baseUrl, kRoutes, Time::ClockFactory().GetSystemClock()) {}

    // Login and registration replies are read as profiles, which is how the session id gets stored
    // for later calls.
    void OnSuccess(std::uint64_t id, Action action, const DataStore& data) override {
        switch (action) {
        case Action::Register:
        case Action::Login:
        case Action::LoginBySessionId:
        case Action::LoginBySocialNetwork:
        case Action::Profile:
            NotifyProfile(id, action, data);
            return;
        case Action::SecretCode:
            Notify(&ISsoObserver::OnCodeReceived, id, Reported::SecretCode, ReadStringMember(data, "code"));
            return;
        case Action::TokenGenerate:
            NotifyTokens(id, data, false);
            return;
        case Action::TokenRefresh:
            NotifyTokens(id, data, true);
            return;
        default:
            // Actions whose reply carries nothing for observers end here, such as Logout or
            // VerifyEmail. The route translates the internal action into the reported one.
            Notify(&ISsoObserver::OnActionSucceeded, id, RouteOf(action).reported);
        }
    }
};

Sso::Sso(const std::string& baseUrl) : impl(std::make_shared<Impl>(baseUrl)) {}

Sso::~Sso() = default;

void Sso::RegisterObserver(ISsoObserver* observer) { impl->RegisterEventHandler(observer); }

void Sso::UnregisterObserver(ISsoObserver* observer) { impl->UnregisterEventHandler(observer); }

std::uint64_t Sso::Register(const std::string& email, const std::string& password, const std::string& country,
                            const std::string& language) {
    return impl->Send(Action::Register, Detail::AccountBody(email, password, country, language), {});
}

// "en_US" registers with country US and language en. A locale without '_' gives two empty parts,
// which the body then leaves out.
std::uint64_t Sso::Register(const std::string& email, const std::string& password, const std::string& locale) {
    const auto parts = Detail::SplitLocale(locale);
    return Register(email, password, parts.country, parts.language);
}

std::uint64_t Sso::LoginByEmailAndPassword(const std::string& email, const std::string& password) {
    return impl->Send(Action::Login, Detail::MakeBody({{"email", email}, {"password", password}}), {});
}

// The route starts a session, so the stored id and the jar's copies are dropped, and the id given
// here travels as an explicit cookie instead.
std::uint64_t Sso::LoginBySessionId(const std::string& sessionId) {
    return impl->Send(Action::LoginBySessionId, DataStore(),
                      {Referer(), {Request::Parameter::Kind::Cookie, "PHPSESSID", sessionId}});
}

// The provider is sent in any case; an empty code or access token is left out of the body.
std::uint64_t Sso::LoginBySocialNetwork(const std::string& provider, const std::string& code,
                                        const std::string& accessToken) {
    return impl->Send(Action::LoginBySocialNetwork, Detail::SocialBody(provider, code, accessToken), {});
}

// Needs no argument, because the session rule adds the stored session cookie if there is one.
std::uint64_t Sso::Logout() { return impl->Send(Action::Logout, DataStore(), {}); }

std::uint64_t Sso::VerifyEmailRequest(const std::string& email) {
    return impl->Send(Action::VerifyEmailRequest, Detail::MakeBody({{"email", email}}), {});
}

std::uint64_t Sso::VerifyEmail(const std::string& email, const std::string& token) {
    return impl->Send(Action::VerifyEmail, Detail::MakeBody({{"email", email}, {"token", token}}), {});
}

// Asks for the profile of the stored session; a session id found with the reply replaces the
// stored one.
std::uint64_t Sso::ProfileRequest() { return impl->Send(Action::Profile, DataStore(), {Referer()}); }

std::uint64_t Sso::PasswordResetRequest(const std::string& email) {
    return impl->Send(Action::PasswordResetRequest, Detail::MakeBody({{"email", email}}), {});
}

std::uint64_t Sso::PasswordReset(const std::string& email, const std::string& token, const std::string& password) {
    // A token that fails the check is not sent, and the caller gets kNotSent in place of a request
    // id.
    if (!impl->CheckToken(Reported::PasswordReset, token)) {
        return kNotSent;
    }
    return impl->Send(Action::PasswordReset, Detail::PasswordResetBody(email, token, password), {});
}

// The "code" member of the reply reaches observers through OnCodeReceived.
std::uint64_t Sso::SecretCodeRequest() { return impl->Send(Action::SecretCode, DataStore(), {}); }

// The code travels in the bearer header and not in the body. The route starts a session, so the
// stored one is dropped first.
std::uint64_t Sso::TokenGenerate(const std::string& code) {
    std::vector<Request::Parameter> parameters;
    MakeBearerHeader(parameters, code);
    return impl->Send(Action::TokenGenerate, DataStore(), std::move(parameters));
}

std::uint64_t Sso::TokenRefresh(const std::string& refreshToken) {
    std::vector<Request::Parameter> parameters;
    // The header carries this fixed word; the refresh token itself goes in the body.
    MakeBearerHeader(parameters, "expired");
    return impl->Send(Action::TokenRefresh, Detail::MakeBody({{"refresh_token", refreshToken}}),
                      std::move(parameters));
}

}  // namespace Zarvel::App::Web
