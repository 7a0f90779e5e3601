/*
 * Offers version 1 of the account service behind a private Impl and reports to the same
 * ISsoObserver as version 2, so one observer type serves either client. BackendIdController builds
 * its login on it: after a login it asks for a secret code, and the code that comes back is
 * exchanged for tokens with TokenGenerate.
 */
#pragma once

#include <ZarvelWeb/SsoV2.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Zarvel::App::Web {

// Client of version 1 of the account service; the web session travels as "PHPSESSID".
class Sso {
public:
    explicit Sso(const std::string& baseUrl);
    virtual ~Sso();
    Sso(const Sso&) = delete;
    Sso& operator=(const Sso&) = delete;

    void RegisterObserver(ISsoObserver* observer);
    void UnregisterObserver(ISsoObserver* observer);

    std::uint64_t Register(const std::string& email, const std::string& password, const std::string& country,
                           const std::string& language);
    std::uint64_t Register(const std::string& email, const std::string& password, const std::string& locale);
    std::uint64_t LoginByEmailAndPassword(const std::string& email, const std::string& password);
    std::uint64_t LoginBySessionId(const std::string& sessionId);
    std::uint64_t LoginBySocialNetwork(const std::string& provider, const std::string& code,
                                       const std::string& accessToken);
    std::uint64_t Logout();
    std::uint64_t VerifyEmailRequest(const std::string& email);
    std::uint64_t VerifyEmail(const std::string& email, const std::string& token);
    // Takes no token, unlike version 2; BackendIdController falls back to it when its caller
    // passes an empty one.
    std::uint64_t ProfileRequest();
    std::uint64_t PasswordResetRequest(const std::string& email);
    std::uint64_t PasswordReset(const std::string& email, const std::string& token, const std::string& password);
    std::uint64_t SecretCodeRequest();
    std::uint64_t TokenGenerate(const std::string& code);
    std::uint64_t TokenRefresh(const std::string& refreshToken);

    struct Impl;

private:
    // Shared ownership is what RequestsQueue needs, as its Send calls shared_from_this.
    std::shared_ptr<Impl> impl;
};

}  // namespace Zarvel::App::Web
