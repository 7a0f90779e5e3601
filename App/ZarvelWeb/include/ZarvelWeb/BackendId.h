/*
 * Declares a client for profile and alias requests and the observer that hears of their outcome.
 * Each request method returns a number, and the result callbacks carry a request id to tell one
 * call from another.
 */
#pragma once

#include <ZarvelWeb/RequestsQueue.h>
#include <ZarvelWeb/Utils.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Zarvel::App::Web {

// The virtual base lets one class implement several such observers and still hold a single
// IRequestObserver.
class IBackendIdObserver : public virtual IRequestObserver {
public:
    enum class Action : int { Profile = 0, LinkAlias = 2, ConfirmAliasRequest = 3, UnlinkAlias = 4 };

    virtual void OnProfileReceived(std::uint64_t requestId, const UserInfo& userInfo) = 0;
    virtual void OnActionSucceeded(std::uint64_t requestId, Action action) = 0;
    virtual void OnActionFailed(std::uint64_t requestId, Action action, const ErrorInfo& error) = 0;
    // JWTValidatorWrapper calls this and OnTokenInvalid by name with the action and token, so the
    // signatures must stay as they are. There is no request id here.
    virtual void OnTokenExpired(Action action, const std::string& token) = 0;
    virtual void OnTokenInvalid(Action action, const std::string& token) = 0;
};

// Client of the profile and alias service; every call carries the bearer token.
class BackendId {
public:
    explicit BackendId(const std::string& baseUrl);
    ~BackendId();
    BackendId(const BackendId&) = delete;
    BackendId& operator=(const BackendId&) = delete;

    std::uint64_t ProfileRequest(const std::string& token);
    std::uint64_t LinkAlias(const std::string& email, const std::string& token);
    std::uint64_t ConfirmAliasRequest(const std::string& email, const std::string& token);
    std::uint64_t UnlinkAlias(const std::string& email, const std::string& token);

    void RegisterObserver(IBackendIdObserver* observer);
    void UnregisterObserver(IBackendIdObserver* observer);

    struct Impl;

private:
    std::shared_ptr<Impl> impl;
};

}  // namespace Zarvel::App::Web
