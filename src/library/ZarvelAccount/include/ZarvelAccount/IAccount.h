/*
 * Separates asking from answering: the request methods return nothing and their results come back
 * as observer callbacks, while IsLoggedIn, GetEmail and GetToken answer at once. A new sign-in or
 * registration supersedes earlier ones still in flight, whose replies then reach no observer.
 * Logout drops all pending requests.
 */
#pragma once

#include <Application/EventPublisher.h>

#include <memory>
#include <string>

namespace Zarvel::PDF::Web {

struct ProfileUserInfo {
    std::string username;
    std::string email;
    std::string pictureUrl;
};

class IAccountObserver {
public:
    enum class Action : int { Login = 0, Register = 1, VerifyEmailRequest = 2, PasswordResetRequest = 3 };

    virtual ~IAccountObserver() = default;
    virtual void OnLoggedIn() = 0;
    virtual void OnLoggedOut() = 0;
    virtual void OnTokenRefreshStarted() = 0;
    virtual void OnRegistered() = 0;
    virtual void OnVerificationEmailSent() = 0;
    virtual void OnPasswordResetEmailSent() = 0;
    virtual void OnProfileReceived(const ProfileUserInfo& profile) = 0;
    virtual void OnTokenRefreshed() = 0;
    // Follows OnConnectionError when no reply came; a failed refresh, profile or magic link
    // request has no Action and does not arrive here.
    virtual void OnRequestFailed(Action action) = 0;
    virtual void OnConnectionError() = 0;
};

// Signs the user in to the account service and keeps the sign-in; outcomes arrive through
// the observers from the event loop.
class IAccount : public Core::EventPublisher<IAccountObserver> {
public:
    // The virtual destructor lets Login tell the kinds apart by dynamic_cast, and lets them be
    // deleted through this base.
    struct LoginInfo {
        virtual ~LoginInfo() = default;
    };
    struct LoginByEmail : LoginInfo {
        LoginByEmail(std::string email, std::string password) : email(std::move(email)), password(std::move(password)) {}
        std::string email;
        std::string password;
    };
    struct LoginByOTP : LoginInfo {
        explicit LoginByOTP(std::string code) : code(std::move(code)) {}
        std::string code;
    };
    struct RegistrationInfo {
        std::string email;
        std::string password;
        std::string locale;
        // When empty, registration sends the locale; otherwise it sends country and language and
        // ignores the locale.
        std::string country;
        std::string language;
    };

    ~IAccount() override = default;
    // Throws std::exception for a kind other than the two above.
    virtual void Login(std::unique_ptr<LoginInfo> info) = 0;
    virtual void Register(RegistrationInfo info) = 0;
    virtual void Logout() = 0;
    virtual void ResetPassword(const std::string& email) = 0;
    // Uses the stored address, and does nothing unless signed in.
    virtual void ResetPassword() = 0;
    virtual void RequestProfileInfo() = 0;
    virtual void RequestMagicLink(const std::string& email, bool registration) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::string GetEmail() const = 0;
    virtual std::string GetToken() const = 0;
};

}  // namespace Zarvel::PDF::Web
