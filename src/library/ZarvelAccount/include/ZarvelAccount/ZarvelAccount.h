#pragma once

#include <ZarvelAccount/IAccount.h>

#include <ZarvelWeb/SsoV2.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

namespace Zarvel::Time {
class ISystemClock;
}
namespace Zarvel::App {
class ICustomizationManager;
class ILinksManager;
class ISecureStorage;
}  // namespace Zarvel::App

namespace Zarvel::PDF::Web {

// Every callback of the sign-on observer with an empty body.
class StubISsoObserver : public App::Web::ISsoObserver {
public:
    void HandleRequestSent(std::uint64_t) override {}
    void HandleRequestFinished(std::uint64_t, bool) override {}
    void HandleUnauthorized(std::uint64_t, const std::string&) override {}
    void OnTokensReceived(std::uint64_t, const std::string&, const std::string&) override {}
    void OnTokensRefreshed(std::uint64_t, const std::string&, const std::string&) override {}
    void OnActionSucceeded(std::uint64_t, Action) override {}
    void OnProfileReceived(std::uint64_t, Action, const App::Web::UserInfo&) override {}
    void OnCodeReceived(std::uint64_t, Action, const std::string&) override {}
    void OnRegistrationRejected(std::uint64_t, const std::string&) override {}
    void OnActionFailed(std::uint64_t, Action, const App::Web::ErrorInfo&) override {}
    void OnTokenExpired(Action, const std::string&) override {}
    void OnTokenInvalid(Action, const std::string&) override {}
};

// The account over the version 2 sign-on client and the secure store.
class ZarvelAccount : public IAccount {
public:
    ZarvelAccount(const std::shared_ptr<const App::ILinksManager>& links,
                  const std::shared_ptr<const App::ICustomizationManager>& customization);
    // With a given store and clock (a store opened ahead, or tests'). While signed in, the
    // token's expiry is checked against the clock every `recheckInterval`.
    ZarvelAccount(const std::shared_ptr<const App::ILinksManager>& links,
                  const std::shared_ptr<const App::ICustomizationManager>& customization,
                  std::unique_ptr<App::ISecureStorage> store, std::shared_ptr<Time::ISystemClock> clock,
                  std::chrono::milliseconds recheckInterval = kRecheckInterval);
    ~ZarvelAccount() override;

    void RegisterEventHandler(IAccountObserver* observer) override;
    void UnregisterEventHandler(IAccountObserver* observer) override;
    void Login(std::unique_ptr<LoginInfo> info) override;
    void Register(RegistrationInfo info) override;
    void Logout() override;
    void ResetPassword(const std::string& email) override;
    void ResetPassword() override;
    void RequestProfileInfo() override;
    void RequestMagicLink(const std::string& email, bool registration) override;
    bool IsLoggedIn() const override;
    std::string GetEmail() const override;
    std::string GetToken() const override;

    static constexpr std::chrono::milliseconds kRecheckInterval{15000};

    // The account's store, opened on a thread of its own and connected to the secret service by
    // one lookup of an entry that holds no secret: the service's library and session are set up
    // while the program starts, and the account made with the store reads its token at once.
    static std::future<std::unique_ptr<App::ISecureStorage>> OpenStoreInBackground(
        const App::ICustomizationManager& customization);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

// The timer interval for a token that runs out after `remaining`: whole milliseconds, at
// most what the timer can take.
int RefreshIntervalMs(std::chrono::microseconds remaining);

// How long a refresh that got no answer waits before the next try, after `failures` earlier
// tries: 30 s doubling up to 15 minutes.
std::chrono::seconds RefreshRetryDelay(int failures);

}  // namespace Zarvel::PDF::Web
