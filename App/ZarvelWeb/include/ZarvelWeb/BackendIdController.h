/*
 * Declares one controller over two services, each with its own base URL, and the observer that
 * receives its results. Calls return a number, and every callback begins with one, so an observer
 * can follow several calls at once. The controller hides its state behind a pointer and can't be
 * copied.
 */
#pragma once

#include <ZarvelWeb/Utils.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Zarvel::App::Web {

// The callbacks have empty bodies, unlike the pure ones of IBackendIdObserver, so an observer
// overrides only what it needs. Marking them override matters: a changed signature would otherwise
// compile and never be called.
class IBackendIdControllerObserver {
public:
    // The numbers differ from IBackendIdObserver::Action and must be mapped by name, not cast:
    // LinkAlias is 2 there and 11 here, where 2 is Logout.
    enum class Action : int {
        Register = 0,
        Login = 1,
        Logout = 2,
        VerifyEmailRequest = 3,
        VerifyEmail = 4,
        Profile = 5,
        PasswordResetRequest = 6,
        PasswordReset = 7,
        TokenGenerate = 8,
        TokenRefresh = 9,
        LinkAlias = 11,
        ConfirmAliasRequest = 12,
        UnlinkAlias = 13,
    };

    virtual ~IBackendIdControllerObserver() = default;
    virtual void HandleRequestSent(std::uint64_t) {}
    virtual void HandleRequestFinished(std::uint64_t, bool /*success*/) {}
    virtual void OnSessionIdReceived(std::uint64_t, const std::string& /*sessionId*/) {}
    virtual void OnTokensReceived(std::uint64_t, const std::string& /*token*/, const std::string& /*refreshToken*/) {}
    virtual void OnUserInfoReceived(std::uint64_t, const UserInfo&) {}
    virtual void OnProfileReceived(std::uint64_t, const UserInfo&) {}
    virtual void OnRegistrationRejected(std::uint64_t, const std::string& /*message*/) {}
    virtual void HandleUnauthorized(std::uint64_t, const std::string& /*message*/) {}
    virtual void OnActionSucceeded(std::uint64_t, Action) {}
    virtual void OnActionFailed(std::uint64_t, Action, const ErrorInfo&) {}
};

// The version 1 sign-on client and the profile service behind one observer, with the
// sign-in chain (login → secret code → tokens → profile) and one automatic refresh.
class BackendIdController {
public:
    // Both URLs are plain strings, so swapping them compiles; the sign-on one comes first.
    BackendIdController(const std::string& ssoBaseUrl, const std::string& backendIdBaseUrl);
    ~BackendIdController();
    BackendIdController(const BackendIdController&) = delete;
    BackendIdController& operator=(const BackendIdController&) = delete;

    void RegisterObserver(IBackendIdControllerObserver* observer);
    void UnregisterObserver(IBackendIdControllerObserver* observer);

    std::uint64_t Register(const std::string& email, const std::string& password, const std::string& country,
                           const std::string& language);
    // Takes one locale where the four-string form takes country and language apart.
    std::uint64_t Register(const std::string& email, const std::string& password, const std::string& locale);
    // The Login overloads are told apart by the number of strings alone: two are email and
    // password, three a provider with its code and access token, one a code.
    std::uint64_t Login(const std::string& email, const std::string& password);
    std::uint64_t Login(const std::string& provider, const std::string& code, const std::string& accessToken);
    std::uint64_t Login(const std::string& code);
    std::uint64_t ConnectBySessionId(const std::string& sessionId);
    std::uint64_t ConnectByToken(const std::string& token, const std::string& refreshToken);
    std::uint64_t ProfileRequest(const std::string& token);
    // Takes no token, while ProfileRequest and the alias calls get theirs from the caller.
    std::uint64_t Logout();
    std::uint64_t VerifyEmailRequest(const std::string& email);
    std::uint64_t VerifyEmail(const std::string& email, const std::string& token);
    std::uint64_t PasswordResetRequest(const std::string& email);
    std::uint64_t PasswordReset(const std::string& email, const std::string& token, const std::string& password);
    std::uint64_t LinkAlias(const std::string& email, const std::string& token);
    std::uint64_t ConfirmAliasRequest(const std::string& email, const std::string& token);
    std::uint64_t UnlinkAlias(const std::string& email, const std::string& token);

private:
    struct Impl;
    // Impl is incomplete here, so the destructor has to be defined where Impl is complete.
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::App::Web
