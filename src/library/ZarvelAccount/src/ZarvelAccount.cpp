#include <ZarvelAccount/ZarvelAccount.h>

#include <SecureStorage/SecureStorageWrapper.h>

#include <Application/EventHandlerList.h>
#include <Customization/ICustomizationManager.h>
#include <Customization/ILinksManager.h>
#include <Foundation/Clock.h>
#include <ZarvelWeb/Jwt.h>

#include <glog/logging.h>

#include <QObject>
#include <QTimer>

#include <climits>
#include <algorithm>
#include <exception>
#include <map>
#include <optional>

namespace Zarvel::PDF::Web {

using App::Web::ISsoObserver;
using SsoAction = ISsoObserver::Action;
using TimePoint = Time::IClock::time_point;

namespace {

constexpr const char* kLoginId = "login_id";
constexpr const char* kToken = "sso_tkn";
constexpr const char* kRefreshToken = "sso_tkn_rfrsh";
constexpr const char* kScheme = "doxenta";

std::string StoreName(const App::ICustomizationManager& customization) {
    return customization.GetOrganizationId() + "_" + customization.GetProductId();
}

// Never stored: looking it up only connects the store to the service.
constexpr const char* kConnectionProbe = "connection probe";

}  // namespace

int RefreshIntervalMs(std::chrono::microseconds remaining) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, INT_MAX));
}

std::chrono::seconds RefreshRetryDelay(int failures) {
    constexpr std::chrono::seconds kFirst{30};
    constexpr std::chrono::seconds kLongest{15 * 60};
    if (failures <= 0) {
        return kFirst;
    }
    return failures >= 5 ? kLongest : std::min(kLongest, kFirst * (1 << failures));
}

struct ZarvelAccount::Impl : QObject, StubISsoObserver {
    // What a request in flight asked for, and the e-mail it signs in with.
    struct Pending {
        SsoAction action;
        std::string email;
        bool emailFromProfile = false;  // the profile that follows a code sign-in
    };

    Impl(const App::ILinksManager& links, std::unique_ptr<App::ISecureStorage> store,
         std::shared_ptr<Time::ISystemClock> clock, std::chrono::milliseconds recheck)
        : secureStorage(std::move(store)),
          sso(links.GetUrl(URLKeys::SSO_HOST_URL).toStdString(), clock),
          clock(std::move(clock)),
          recheckInterval(recheck) {
        sso.RegisterObserver(this);
        tokenExpiry = ReadExpiry(secureStorage.Get(kToken));
        refreshTimer.setSingleShot(true);
        QObject::connect(&refreshTimer, &QTimer::timeout, this, [this] { OnTimer(); });
        if (tokenExpiry > this->clock->Now()) {
            ArmRefreshTimer();
        } else {
            RefreshToken();
        }
    }

    ~Impl() override { sso.UnregisterObserver(this); }

    // The "exp" of a token; the epoch when there is none or it cannot be read.
    static TimePoint ReadExpiry(const std::string& token) {
        if (token.empty()) {
            return TimePoint();
        }
        try {
            if (const auto expiry = App::Web::ReadTokenExpiry(token)) {
                return Time::ISystemClock::FromTimeT(*expiry);
            }
        } catch (...) {
            // Unreadable: counts as expired.
        }
        return TimePoint();
    }

    // Fires at the expiry, and meanwhile every recheckInterval: timers count monotonic time, so
    // a wall clock that jumps or a machine that slept is noticed at the next check.
    void ArmRefreshTimer(TimePoint due) {
        const auto remaining = due - clock->Now();
        refreshTimer.stop();
        refreshTimer.start(std::min(RefreshIntervalMs(remaining), static_cast<int>(recheckInterval.count())));
    }

    void ArmRefreshTimer() {
        if (tokenExpiry > clock->Now()) {
            ArmRefreshTimer(tokenExpiry);
        }
    }

    void OnTimer() {
        const TimePoint now = clock->Now();
        if (tokenExpiry > now) {
            ArmRefreshTimer();
        } else if (retryAt && *retryAt > now) {
            ArmRefreshTimer(*retryAt);
        } else {
            RefreshToken();
        }
    }

    static bool IsTokenRequest(const Pending& pending) {
        return pending.action == SsoAction::Login || pending.action == SsoAction::Register ||
               pending.action == SsoAction::TokenRefresh || pending.emailFromProfile;
    }

    bool TokenRequestPending() const {
        return std::any_of(pendingActions.begin(), pendingActions.end(),
                           [](const auto& entry) { return IsTokenRequest(entry.second); });
    }

    // A new sign-in or a sign-out: replies to earlier token requests store nothing and report nothing.
    void DropTokenRequests() {
        for (auto entry = pendingActions.begin(); entry != pendingActions.end();) {
            entry = IsTokenRequest(entry->second) ? pendingActions.erase(entry) : std::next(entry);
        }
        retryAt.reset();
        retries = 0;
    }

    void RefreshToken() {
        if (TokenRequestPending()) {
            // Its reply brings tokens or leaves the sign-in as it was: look again later.
            refreshTimer.start(static_cast<int>(recheckInterval.count()));
            return;
        }
        retryAt.reset();
        observers.Notify(&IAccountObserver::OnTokenRefreshStarted);
        const std::string refresh = secureStorage.Get(kRefreshToken);
        if (!refresh.empty()) {
            Record(sso.TokenRefresh(refresh), {SsoAction::TokenRefresh, {}});
        }
    }

    // A refresh that got no answer is tried again later while its refresh token lasts; one the
    // server refused leaves the user signed out.
    void RetryRefresh() {
        const std::string refresh = secureStorage.Get(kRefreshToken);
        const TimePoint refreshExpiry = ReadExpiry(refresh);  // the epoch when it is no JWT
        if (refresh.empty() || (refreshExpiry != TimePoint() && refreshExpiry <= clock->Now())) {
            return;
        }
        const auto delay = RefreshRetryDelay(retries++);
        LOG(WARNING) << "The token refresh got no answer; trying again in " << delay.count() << " s";
        retryAt = clock->Now() + std::chrono::duration_cast<Time::IClock::duration>(delay);
        ArmRefreshTimer(*retryAt);
    }

    void Record(std::uint64_t id, Pending pending) {
        if (id != App::Web::kNotSent) {
            pendingActions.emplace(id, std::move(pending));
        }
    }

    bool IsLoggedIn() const { return tokenExpiry > clock->Now(); }

    // The request whose reply is being handled, when it is one of ours still current.
    const Pending* InHand(std::uint64_t id) const {
        return inHand && inHand->first == id ? &inHand->second : nullptr;
    }

    void ReportFailure(const Pending& pending, std::uint64_t id) {
        LOG(ERROR) << "Zarvel::PDF::Web::ZarvelAccount::Impl::HandleRequestFinished: " << id << " for operation "
                   << App::Web::ToString(pending.action) << " failed";
        switch (pending.action) {
        case SsoAction::Login:
            observers.Notify(&IAccountObserver::OnRequestFailed, IAccountObserver::Action::Login);
            break;
        case SsoAction::Register:
            observers.Notify(&IAccountObserver::OnRequestFailed, IAccountObserver::Action::Register);
            break;
        case SsoAction::VerifyEmailRequest:
            observers.Notify(&IAccountObserver::OnRequestFailed, IAccountObserver::Action::VerifyEmailRequest);
            break;
        case SsoAction::PasswordResetRequest:
            observers.Notify(&IAccountObserver::OnRequestFailed, IAccountObserver::Action::PasswordResetRequest);
            break;
        default:
            break;
        }
    }

    // Comes first for every reply: the request leaves the pending ones and, if it was current,
    // is the one the callbacks that follow belong to.
    void HandleRequestFinished(std::uint64_t id, bool /*success*/) override {
        inHand.reset();
        const auto found = pendingActions.find(id);
        if (found == pendingActions.end()) {
            return;  // sent before a sign-in or sign-out that made it stale, or never ours
        }
        inHand.emplace(id, found->second);
        // A failure is reported by the callback that follows, which tells whether any reply came.
        pendingActions.erase(found);
    }

    void HandleUnauthorized(std::uint64_t id, const std::string&) override { ReportFailureInHand(id); }

    void OnRegistrationRejected(std::uint64_t id, const std::string&) override { ReportFailureInHand(id); }

    void ReportFailureInHand(std::uint64_t id) {
        if (const Pending* pending = InHand(id)) {
            const Pending failed = *pending;
            inHand.reset();
            ReportFailure(failed, id);
        }
    }

    // Stores the pair. False, with the earlier pair put back, when the store cannot hold it: a
    // sign-in that would be gone at the next read is not reported as made.
    bool StoreTokens(const std::string& token, const std::string& refresh) {
        const std::string oldToken = secureStorage.Get(kToken);
        const std::string oldRefresh = secureStorage.Get(kRefreshToken);
        secureStorage.Set(kToken, token);
        secureStorage.Set(kRefreshToken, refresh);
        // A store that refuses keeps the value for this session, which is still a sign-in.
        if (secureStorage.Get(kToken) == token && secureStorage.Get(kRefreshToken) == refresh) {
            tokenExpiry = ReadExpiry(token);
            return true;
        }
        LOG(ERROR) << "The secure store cannot hold the new sign-in; it is not kept";
        secureStorage.Set(kToken, oldToken);
        secureStorage.Set(kRefreshToken, oldRefresh);
        tokenExpiry = ReadExpiry(secureStorage.Get(kToken));
        return false;
    }

    void OnTokensReceived(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        const Pending* found = InHand(id);
        if (!found) {
            return;
        }
        const Pending pending = *found;
        inHand.reset();
        if (token.empty() || !StoreTokens(token, refresh)) {
            ReportFailure(pending, id);  // a reply without a usable token changes nothing
            return;
        }
        retries = 0;
        retryAt.reset();
        switch (pending.action) {
        case SsoAction::Login:
            secureStorage.Set(kLoginId, pending.email);
            if (pending.email.empty()) {
                // A code sign-in: the address comes with the profile.
                Record(sso.ProfileRequest(token), {SsoAction::Profile, {}, true});
            }
            observers.Notify(&IAccountObserver::OnLoggedIn);
            break;
        case SsoAction::TokenRefresh:
            observers.Notify(&IAccountObserver::OnTokenRefreshed);
            break;
        case SsoAction::Register:
            secureStorage.Set(kLoginId, pending.email);
            observers.Notify(&IAccountObserver::OnRegistered);
            Record(sso.VerifyEmailRequest(pending.email), {SsoAction::VerifyEmailRequest, {}});
            break;
        default:
            break;
        }
        ArmRefreshTimer();
    }

    void OnTokensRefreshed(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        OnTokensReceived(id, token, refresh);
    }

    void OnActionSucceeded(std::uint64_t id, SsoAction action) override {
        if (!InHand(id)) {
            return;
        }
        inHand.reset();
        if (action == SsoAction::VerifyEmailRequest) {
            observers.Notify(&IAccountObserver::OnVerificationEmailSent);
        } else if (action == SsoAction::PasswordResetRequest) {
            observers.Notify(&IAccountObserver::OnPasswordResetEmailSent);
        }
    }

    void OnProfileReceived(std::uint64_t id, SsoAction, const App::Web::UserInfo& info) override {
        const Pending* pending = InHand(id);
        if (!pending) {
            return;
        }
        if (pending->emailFromProfile) {
            secureStorage.Set(kLoginId, info.email);
        }
        inHand.reset();
        observers.Notify(&IAccountObserver::OnProfileReceived,
                         ProfileUserInfo{info.username, info.email, info.profile.pictureUrl});
    }

    void OnActionFailed(std::uint64_t id, SsoAction, const App::Web::ErrorInfo& error) override {
        const Pending* pending = InHand(id);
        if (!pending) {
            return;
        }
        const Pending failed = *pending;
        inHand.reset();
        // No reply at all: the connection error comes first, so that a form waiting for the
        // request can tell it from a refusal.
        if (error.code == 0) {
            observers.Notify(&IAccountObserver::OnConnectionError);
        }
        ReportFailure(failed, id);
        if (error.code == 0 && failed.action == SsoAction::TokenRefresh) {
            RetryRefresh();
        }
    }

    App::SecureStorageWrapper secureStorage;
    App::Web::SsoV2 sso;
    std::map<std::uint64_t, Pending> pendingActions;
    std::optional<std::pair<std::uint64_t, Pending>> inHand;
    Core::EventHandlerList<IAccountObserver, Core::SyncExecutePolicy> observers;
    std::shared_ptr<Time::ISystemClock> clock;
    const std::chrono::milliseconds recheckInterval;
    TimePoint tokenExpiry;
    std::optional<TimePoint> retryAt;  // of a refresh that got no answer
    int retries = 0;
    QTimer refreshTimer;
};

ZarvelAccount::ZarvelAccount(const std::shared_ptr<const App::ILinksManager>& links,
                             const std::shared_ptr<const App::ICustomizationManager>& customization)
    : ZarvelAccount(links, customization, App::CreateSecureStorage(StoreName(*customization)),
                    Time::ClockFactory().GetSystemClock()) {}

ZarvelAccount::ZarvelAccount(const std::shared_ptr<const App::ILinksManager>& links,
                             const std::shared_ptr<const App::ICustomizationManager>&,
                             std::unique_ptr<App::ISecureStorage> store, std::shared_ptr<Time::ISystemClock> clock,
                             std::chrono::milliseconds recheckInterval)
    : impl(std::make_unique<Impl>(*links, std::move(store), std::move(clock), recheckInterval)) {}

ZarvelAccount::~ZarvelAccount() = default;

std::future<std::unique_ptr<App::ISecureStorage>> ZarvelAccount::OpenStoreInBackground(
    const App::ICustomizationManager& customization) {
    return std::async(std::launch::async, [name = StoreName(customization)] {
        std::unique_ptr<App::ISecureStorage> store = App::CreateSecureStorage(name);
        std::string unused;
        store->GetString(kConnectionProbe, unused);
        return store;
    });
}

void ZarvelAccount::RegisterEventHandler(IAccountObserver* observer) { impl->observers.RegisterEventHandler(observer); }

void ZarvelAccount::UnregisterEventHandler(IAccountObserver* observer) {
    impl->observers.UnregisterEventHandler(observer);
}

void ZarvelAccount::Login(std::unique_ptr<LoginInfo> info) {
    if (!dynamic_cast<const LoginByEmail*>(info.get()) && !dynamic_cast<const LoginByOTP*>(info.get())) {
        throw std::exception();
    }
    impl->DropTokenRequests();
    if (const auto* byEmail = dynamic_cast<const LoginByEmail*>(info.get())) {
        impl->Record(impl->sso.LoginByEmailAndPassword(byEmail->email, byEmail->password),
                     {SsoAction::Login, byEmail->email});
    } else if (const auto* byCode = dynamic_cast<const LoginByOTP*>(info.get())) {
        impl->Record(impl->sso.TokenGenerate(byCode->code), {SsoAction::Login, {}});
    }
}

void ZarvelAccount::Register(RegistrationInfo info) {
    impl->DropTokenRequests();
    const std::uint64_t id = info.country.empty() ? impl->sso.Register(info.email, info.password, info.locale)
                                                  : impl->sso.Register(info.email, info.password, info.country,
                                                                       info.language);
    impl->Record(id, {SsoAction::Register, info.email});
}

void ZarvelAccount::Logout() {
    impl->secureStorage.Set(kLoginId, "");
    impl->secureStorage.Set(kToken, "");
    impl->secureStorage.Set(kRefreshToken, "");
    impl->tokenExpiry = TimePoint();
    impl->refreshTimer.stop();
    impl->DropTokenRequests();
    // Replies still on their way change nothing now, and none reaches an observer.
    impl->pendingActions.clear();
    impl->inHand.reset();
    impl->observers.Notify(&IAccountObserver::OnLoggedOut);
}

void ZarvelAccount::ResetPassword(const std::string& email) {
    impl->Record(impl->sso.PasswordResetRequest(email), {SsoAction::PasswordResetRequest, {}});
}

void ZarvelAccount::ResetPassword() {
    if (impl->IsLoggedIn()) {
        ResetPassword(impl->secureStorage.Get(kLoginId));
    }
}

void ZarvelAccount::RequestProfileInfo() {
    if (impl->IsLoggedIn()) {
        impl->Record(impl->sso.ProfileRequest(impl->secureStorage.Get(kToken)), {SsoAction::Profile, {}});
    }
}

void ZarvelAccount::RequestMagicLink(const std::string& email, bool registration) {
    impl->Record(impl->sso.RequestMagicLink(email, kScheme, registration), {SsoAction::MagicLinkRequest, {}});
}

bool ZarvelAccount::IsLoggedIn() const { return impl->IsLoggedIn(); }

std::string ZarvelAccount::GetEmail() const { return impl->secureStorage.Get(kLoginId); }

std::string ZarvelAccount::GetToken() const { return impl->secureStorage.Get(kToken); }

}  // namespace Zarvel::PDF::Web
