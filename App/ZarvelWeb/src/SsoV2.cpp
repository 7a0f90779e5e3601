/*
 * Client for account operations over HTTP. Public methods pack their arguments into a JSON body or
 * a bearer header and hand them to Impl::Send with an Action, whose row in kRoutes supplies the
 * HTTP method and path. The caller gets back the id from Send, or kNotSent where CheckToken turns
 * the token down first. Successful answers come back through OnSuccess, which picks the observer
 * notification by action and passes the same id on.
 */
#include <ZarvelWeb/SsoV2.h>

#include "SsoQueue.h"

#include <iterator>

namespace Zarvel::App::Web {

using Core::DataStore;
using Method = Request::Method;
using Reported = ISsoObserver::Action;

namespace {

// Finer than ISsoObserver::Action and numbered differently: TokenGenerate is 8 here but index 9 in
// ToString's table below. Convert through the reported column of kRoutes, not with a cast.
enum class Action {
    Register = 0,
    Login = 1,
    LoginBySocialNetwork = 2,
    VerifyEmailRequest = 3,
    VerifyEmail = 4,
    Profile = 5,
    PasswordResetRequest = 6,
    PasswordReset = 7,
    TokenGenerate = 8,
    TokenRefresh = 9,
    MagicLink = 10,
};

using Route = Detail::SsoRoute<Action>;

// The rows stand in the order of the Action values, and a new operation needs an entry in both.
// Password login and social login use different paths but share Reported::Login, so the reported
// action does not tell them apart.
const Route kRoutes[] = {
    {Action::Register, Reported::Register, Method::Post, "/v2/auth/register", true},
    {Action::Login, Reported::Login, Method::Post, "/v2/auth/login", true},
    {Action::LoginBySocialNetwork, Reported::Login, Method::Post, "/v2/oauth2/login", true},
    {Action::VerifyEmailRequest, Reported::VerifyEmailRequest, Method::Post, "/v2/auth/verify-email-request", false},
    {Action::VerifyEmail, Reported::VerifyEmail, Method::Post, "/v2/auth/verify-email", false},
    {Action::Profile, Reported::Profile, Method::Get, "/v2/auth/profile", false},
    {Action::PasswordResetRequest, Reported::PasswordResetRequest, Method::Post, "/v2/auth/password-reset-request",
     false},
    {Action::PasswordReset, Reported::PasswordReset, Method::Post, "/v2/auth/password-reset", false},
    {Action::TokenGenerate, Reported::TokenGenerate, Method::Get, "/jwt/generate", true},
    {Action::TokenRefresh, Reported::TokenRefresh, Method::Post, "/v2/jwt/refresh", false},
    {Action::MagicLink, Reported::MagicLinkRequest, Method::Post, "/v2/auth/magic-link", false},
};

}  // namespace

// The names are looked up by position and must follow the numeric order of ISsoObserver::Action.
const char* ToString(ISsoObserver::Action action) {
    static const char* const names[] = {"Register",   "Login",          "Logout",        "VerifyEmailRequest",
                                        "VerifyEmail", "Profile",       "PasswordResetRequest",
                                        "PasswordReset", "SecretCode",  "TokenGenerate", "TokenRefresh",
                                        "MagicLinkRequest"};
    const int index = static_cast<int>(action);
    // The bound 12 is the length of names and has to grow with it: 11 gives "MagicLinkRequest",
    // while 12 or -1 gives "Invalid action type".
    return index >= 0 && index < 12 ? names[index] : "Invalid action type";
}

struct SsoV2::Impl : Detail::SsoQueue<Action, std::size(kRoutes)> {
    Impl(const std::string& baseUrl, std::shared_ptr<Time::ISystemClock> clock)
        : SsoQueue(baseUrl, kRoutes, std::move(clock)) {}

    // The third argument of NotifyTokens is true just for TokenRefresh, which separates renewed
    // tokens from those of a registration, login or code exchange.
    void OnSuccess(std::uint64_t id, Action action, const DataStore& data) override {
        switch (action) {
        case Action::Register:
        case Action::Login:
        case Action::LoginBySocialNetwork:
        case Action::TokenGenerate:
            NotifyTokens(id, data, false);
            return;
        case Action::TokenRefresh:
            NotifyTokens(id, data, true);
            return;
        case Action::Profile:
            NotifyProfile(id, action, data);
            return;
        // Email verification, password reset and magic link land here: observers get the id and
        // the reported action, and data is dropped. A new Action without a case of its own is
        // treated the same way.
        default:
            Notify(&ISsoObserver::OnActionSucceeded, id, RouteOf(action).reported);
        }
    }
};

SsoV2::SsoV2(const std::string& baseUrl) : SsoV2(baseUrl, Time::ClockFactory().GetSystemClock()) {}

SsoV2::SsoV2(const std::string& baseUrl, std::shared_ptr<Time::ISystemClock> clock)
    : impl(std::make_shared<Impl>(baseUrl, std::move(clock))) {}

SsoV2::~SsoV2() = default;

void SsoV2::RegisterObserver(ISsoObserver* observer) { impl->RegisterEventHandler(observer); }

void SsoV2::UnregisterObserver(ISsoObserver* observer) { impl->UnregisterEventHandler(observer); }

std::uint64_t SsoV2::LoginByEmailAndPassword(const std::string& email, const std::string& password) {
    return impl->Send(Action::Login, Detail::MakeBody({{"email", email}, {"password", password}}), {});
}

std::uint64_t SsoV2::LoginBySocialNetwork(const std::string& provider, const std::string& code,
                                          const std::string& accessToken) {
    return impl->Send(Action::LoginBySocialNetwork, Detail::SocialBody(provider, code, accessToken), {});
}

std::uint64_t SsoV2::Register(const std::string& email, const std::string& password, const std::string& country,
                              const std::string& language) {
    return impl->Send(Action::Register, Detail::AccountBody(email, password, country, language), {});
}

// Mind the order: the four-argument overload takes country before language, the reverse of a
// locale such as "en_GB".
std::uint64_t SsoV2::Register(const std::string& email, const std::string& password, const std::string& locale) {
    const auto parts = Detail::SplitLocale(locale);
    return Register(email, password, parts.country, parts.language);
}

std::uint64_t SsoV2::VerifyEmailRequest(const std::string& email) {
    return impl->Send(Action::VerifyEmailRequest, Detail::MakeBody({{"email", email}}), {});
}

std::uint64_t SsoV2::VerifyEmail(const std::string& email, const std::string& token) {
    return impl->Send(Action::VerifyEmail, Detail::MakeBody({{"email", email}, {"token", token}}), {});
}

// The check comes before anything is built, so a refused token returns kNotSent without reaching
// Send.
std::uint64_t SsoV2::ProfileRequest(const std::string& token) {
    if (!impl->CheckToken(Reported::Profile, token)) {
        return kNotSent;
    }
    std::vector<Request::Parameter> parameters{{Request::Parameter::Kind::Header, "Referer", kMakerSiteAddress}};
    MakeBearerHeader(parameters, token);
    return impl->Send(Action::Profile, DataStore(), std::move(parameters));
}

std::uint64_t SsoV2::PasswordResetRequest(const std::string& email) {
    return impl->Send(Action::PasswordResetRequest, Detail::MakeBody({{"email", email}}), {});
}

// Here the token travels in the body beside the new password, not in a header, yet it passes the
// same check as in ProfileRequest.
std::uint64_t SsoV2::PasswordReset(const std::string& email, const std::string& token, const std::string& password) {
    if (!impl->CheckToken(Reported::PasswordReset, token)) {
        return kNotSent;
    }
    return impl->Send(Action::PasswordReset, Detail::PasswordResetBody(email, token, password), {});
}

// The code takes the token's place in the bearer header and does not go through CheckToken.
std::uint64_t SsoV2::TokenGenerate(const std::string& code) {
    std::vector<Request::Parameter> parameters;
    MakeBearerHeader(parameters, code);
    return impl->Send(Action::TokenGenerate, DataStore(), std::move(parameters));
}

std::uint64_t SsoV2::TokenRefresh(const std::string& refreshToken) {
    return impl->Send(Action::TokenRefresh, Detail::MakeBody({{"refresh_token", refreshToken}}), {});
}

std::uint64_t SsoV2::RequestMagicLink(const std::string& email, const std::string& scheme, bool registration) {
    DataStore body = Detail::MakeBody({{"email", email}, {"callback", scheme + "://magiclink/"}});
    // Inserted separately as a DataStore built from the bool, so the flag does not travel as text
    // like the two members above.
    body.Insert("registration", DataStore(registration));
    return impl->Send(Action::MagicLink, std::move(body), {});
}

}  // namespace Zarvel::App::Web
