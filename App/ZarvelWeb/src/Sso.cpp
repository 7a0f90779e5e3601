#include <ZarvelWeb/JWTValidator.h>
#include <ZarvelWeb/Sso.h>

#include "ClientCommon.h"

#include <Foundation/Clock.h>

namespace Zarvel::App::Web {

using Core::DataStore;
using Method = Request::Method;
using Reported = ISsoObserver::Action;

namespace {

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

struct Route {
    Action action;
    Reported reported;
    Method method;
    const char* path;
};

const Route kRoutes[] = {
    {Action::Register, Reported::Register, Method::Post, "/auth/register"},
    {Action::Login, Reported::Login, Method::Post, "/auth/login"},
    {Action::LoginBySessionId, Reported::Login, Method::Get, "/auth/profile"},
    {Action::LoginBySocialNetwork, Reported::Login, Method::Post, "/oauth2/login"},
    {Action::Logout, Reported::Logout, Method::Post, "/auth/logout"},
    {Action::VerifyEmailRequest, Reported::VerifyEmailRequest, Method::Post, "/auth/verify-email-request"},
    {Action::VerifyEmail, Reported::VerifyEmail, Method::Post, "/auth/verify-email"},
    {Action::Profile, Reported::Profile, Method::Get, "/auth/profile"},
    {Action::PasswordResetRequest, Reported::PasswordResetRequest, Method::Post, "/auth/password-reset-request"},
    {Action::PasswordReset, Reported::PasswordReset, Method::Post, "/auth/password-reset"},
    {Action::SecretCode, Reported::SecretCode, Method::Post, "/auth/code"},
    {Action::TokenGenerate, Reported::TokenGenerate, Method::Get, "/jwt/generate"},
    {Action::TokenRefresh, Reported::TokenRefresh, Method::Post, "/jwt/refresh"},
};

const Route& RouteOf(Action action) { return Detail::FindRow(kRoutes, action); }

bool StartsSession(Action action) {
    return action == Action::Register || action == Action::Login || action == Action::LoginBySessionId ||
           action == Action::LoginBySocialNetwork || action == Action::TokenGenerate;
}

Request::Parameter Referer() { return {Request::Parameter::Kind::Header, "Referer", kMakerSiteAddress}; }

}  // namespace

struct Sso::Impl : RequestsQueue<Action, ISsoObserver>, JWTValidatorWrapper<ISsoObserver> {
    explicit Impl(const std::string& baseUrl)
        : RequestsQueue(baseUrl), JWTValidatorWrapper(this, Time::ClockFactory().GetSystemClock()) {}

    Endpoint GetEndpoint(Action action) override {
        const Route& route = RouteOf(action);
        return {route.method, route.path};
    }

    void PrepareRequest(RequestManager& manager, Action action, std::string& url, DataStore&,
                        std::vector<Request::Parameter>& parameters) override {
        Detail::ApplySessionRule(StartsSession(action), manager, url, sessionId, parameters);
    }

    void OnSuccess(std::uint64_t id, Action action, const DataStore& data) override {
        const Route& route = RouteOf(action);
        switch (action) {
        case Action::Register:
        case Action::Login:
        case Action::LoginBySessionId:
        case Action::LoginBySocialNetwork:
        case Action::Profile: {
            const UserInfo info = ParseUserInfo(data, requestManager.GetCookies(baseUrl + route.path));
            Detail::KeepSession(sessionId, info.sessionId);
            Notify(&ISsoObserver::OnProfileReceived, id, route.reported, info);
            return;
        }
        case Action::SecretCode:
            Notify(&ISsoObserver::OnCodeReceived, id, Reported::SecretCode, ReadStringMember(data, "code"));
            return;
        case Action::TokenGenerate:
            Notify(&ISsoObserver::OnTokensReceived, id, ReadStringMember(data, "token"),
                   ReadStringMember(data, "refresh_token"));
            return;
        case Action::TokenRefresh:
            Notify(&ISsoObserver::OnTokensRefreshed, id, ReadStringMember(data, "token"),
                   ReadStringMember(data, "refresh_token"));
            return;
        default:
            Notify(&ISsoObserver::OnActionSucceeded, id, route.reported);
        }
    }

    void OnError(std::uint64_t id, Action action, const Reply& reply, const DataStore& data) override {
        const Route& route = RouteOf(action);
        ReportError(id, route.path, reply, data, [&](const std::string& message, const ErrorInfo& error) {
            if (action == Action::Register && reply.statusCode == 400) {
                Notify(&ISsoObserver::OnRegistrationRejected, id, message);
            } else {
                Notify(&ISsoObserver::OnActionFailed, id, route.reported, error);
            }
        });
    }

    std::string sessionId;
};

Sso::Sso(const std::string& baseUrl) : impl(std::make_shared<Impl>(baseUrl)) {}

Sso::~Sso() = default;

void Sso::RegisterObserver(ISsoObserver* observer) { impl->RegisterEventHandler(observer); }

void Sso::UnregisterObserver(ISsoObserver* observer) { impl->UnregisterEventHandler(observer); }

std::uint64_t Sso::Register(const std::string& email, const std::string& password, const std::string& country,
                            const std::string& language) {
    return impl->Send(Action::Register,
                      Detail::MakeBody({{"email", email},
                                        {"password", password},
                                        {"country", country, true},
                                        {"language", language, true}}),
                      {});
}

std::uint64_t Sso::Register(const std::string& email, const std::string& password, const std::string& locale) {
    const auto parts = Detail::SplitLocale(locale);
    return Register(email, password, parts.country, parts.language);
}

std::uint64_t Sso::LoginByEmailAndPassword(const std::string& email, const std::string& password) {
    return impl->Send(Action::Login, Detail::MakeBody({{"email", email}, {"password", password}}), {});
}

std::uint64_t Sso::LoginBySessionId(const std::string& sessionId) {
    return impl->Send(Action::LoginBySessionId, DataStore(),
                      {Referer(), {Request::Parameter::Kind::Cookie, "PHPSESSID", sessionId}});
}

std::uint64_t Sso::LoginBySocialNetwork(const std::string& provider, const std::string& code,
                                        const std::string& accessToken) {
    return impl->Send(Action::LoginBySocialNetwork,
                      Detail::MakeBody({{"provider", provider}, {"code", code, true}, {"accessToken", accessToken, true}}),
                      {});
}

std::uint64_t Sso::Logout() { return impl->Send(Action::Logout, DataStore(), {}); }

std::uint64_t Sso::VerifyEmailRequest(const std::string& email) {
    return impl->Send(Action::VerifyEmailRequest, Detail::MakeBody({{"email", email}}), {});
}

std::uint64_t Sso::VerifyEmail(const std::string& email, const std::string& token) {
    return impl->Send(Action::VerifyEmail, Detail::MakeBody({{"email", email}, {"token", token}}), {});
}

std::uint64_t Sso::ProfileRequest() { return impl->Send(Action::Profile, DataStore(), {Referer()}); }

std::uint64_t Sso::PasswordResetRequest(const std::string& email) {
    return impl->Send(Action::PasswordResetRequest, Detail::MakeBody({{"email", email}}), {});
}

std::uint64_t Sso::PasswordReset(const std::string& email, const std::string& token, const std::string& password) {
    if (!impl->CheckToken(Reported::PasswordReset, token)) {
        return kNotSent;
    }
    return impl->Send(Action::PasswordReset,
                      Detail::MakeBody({{"email", email}, {"token", token}, {"password", password}}), {});
}

std::uint64_t Sso::SecretCodeRequest() { return impl->Send(Action::SecretCode, DataStore(), {}); }

std::uint64_t Sso::TokenGenerate(const std::string& code) {
    std::vector<Request::Parameter> parameters;
    MakeBearerHeader(parameters, code);
    return impl->Send(Action::TokenGenerate, DataStore(), std::move(parameters));
}

std::uint64_t Sso::TokenRefresh(const std::string& refreshToken) {
    std::vector<Request::Parameter> parameters;
    MakeBearerHeader(parameters, "expired");
    return impl->Send(Action::TokenRefresh, Detail::MakeBody({{"refresh_token", refreshToken}}),
                      std::move(parameters));
}

}  // namespace Zarvel::App::Web
