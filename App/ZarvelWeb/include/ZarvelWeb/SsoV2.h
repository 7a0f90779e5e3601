/*
 * Declares the callbacks through which both sign-on clients report, and the version 2 client
 * itself. An operation hands back an id and the callbacks about that request carry the same id, so
 * one observer can follow several requests at once. Where version 1 relies on a web session, this
 * client takes the token as an argument of its profile request.
 */
#pragma once

#include <ZarvelWeb/RequestsQueue.h>
#include <ZarvelWeb/Utils.h>

#include <Foundation/Clock.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Zarvel::App::Web {

// Observer of both single sign-on clients.
class ISsoObserver : public virtual IRequestObserver {
public:
    // BackendIdController translates these values through kSsoActionMap, so an action that Sso can
    // report needs a row there. MagicLinkRequest has none, because only SsoV2 offers that
    // operation.
    enum class Action : int {
        Register = 0,
        Login = 1,
        Logout = 2,
        VerifyEmailRequest = 3,
        VerifyEmail = 4,
        Profile = 5,
        PasswordResetRequest = 6,
        PasswordReset = 7,
        SecretCode = 8,
        TokenGenerate = 9,
        TokenRefresh = 10,
        MagicLinkRequest = 11,
    };

    virtual void OnTokensReceived(std::uint64_t requestId, const std::string& token,
                                  const std::string& refreshToken) = 0;
    // BackendIdController treats this like OnTokensReceived: the new refresh token replaces the
    // held one.
    virtual void OnTokensRefreshed(std::uint64_t requestId, const std::string& token,
                                   const std::string& refreshToken) = 0;
    virtual void OnActionSucceeded(std::uint64_t requestId, Action action) = 0;
    virtual void OnProfileReceived(std::uint64_t requestId, Action action, const UserInfo& userInfo) = 0;
    virtual void OnCodeReceived(std::uint64_t requestId, Action action, const std::string& code) = 0;
    virtual void OnRegistrationRejected(std::uint64_t requestId, const std::string& message) = 0;
    virtual void OnActionFailed(std::uint64_t requestId, Action action, const ErrorInfo& error) = 0;
    // Carries no request id: the token is checked before sending, so a refused call has no request
    // to name.
    virtual void OnTokenExpired(Action action, const std::string& token) = 0;
    virtual void OnTokenInvalid(Action action, const std::string& token) = 0;
};

// The action's name, "Invalid action type" for other values.
const char* ToString(ISsoObserver::Action action);

// Client of version 2 of the account service. Operations return the request id at once
// (kNotSent when a token check refused); outcomes reach the observers from the event loop.
class SsoV2 {
public:
    explicit SsoV2(const std::string& baseUrl);
    // Tokens are checked against the given clock (the account's).
    SsoV2(const std::string& baseUrl, std::shared_ptr<Time::ISystemClock> clock);
    virtual ~SsoV2();
    // A copy would share the same Impl through the shared_ptr, observers included.
    SsoV2(const SsoV2&) = delete;
    SsoV2& operator=(const SsoV2&) = delete;

    void RegisterObserver(ISsoObserver* observer);
    void UnregisterObserver(ISsoObserver* observer);

    std::uint64_t LoginByEmailAndPassword(const std::string& email, const std::string& password);
    std::uint64_t LoginBySocialNetwork(const std::string& provider, const std::string& code,
                                       const std::string& accessToken);
    // The two overloads take only strings and differ in their count: four arguments mean country
    // and language, three mean a locale. Swapped arguments still compile.
    std::uint64_t Register(const std::string& email, const std::string& password, const std::string& country,
                           const std::string& language);
    std::uint64_t Register(const std::string& email, const std::string& password, const std::string& locale);
    std::uint64_t VerifyEmailRequest(const std::string& email);
    std::uint64_t VerifyEmail(const std::string& email, const std::string& token);
    std::uint64_t ProfileRequest(const std::string& token);
    std::uint64_t PasswordResetRequest(const std::string& email);
    std::uint64_t PasswordReset(const std::string& email, const std::string& token, const std::string& password);
    std::uint64_t TokenGenerate(const std::string& code);
    std::uint64_t TokenRefresh(const std::string& refreshToken);
    std::uint64_t RequestMagicLink(const std::string& email, const std::string& scheme, bool registration);

    struct Impl;

private:
    std::shared_ptr<Impl> impl;
};

}  // namespace Zarvel::App::Web
