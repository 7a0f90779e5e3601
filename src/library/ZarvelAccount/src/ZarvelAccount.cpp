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
#include <exception>
#include <map>
#include <set>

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

}  // namespace

int RefreshIntervalMs(std::chrono::microseconds remaining) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, INT_MAX));
}

struct ZarvelAccount::Impl : QObject, StubISsoObserver {
    // What a request in flight asked for, and the e-mail it signs in with.
    struct Pending {
        SsoAction action;
        std::string email;
        bool emailFromProfile = false;  // the profile that follows a code sign-in
    };

    Impl(const App::ILinksManager& links, std::unique_ptr<App::ISecureStorage> store,
         std::shared_ptr<Time::ISystemClock> clock)
        : secureStorage(std::move(store)),
          sso(links.GetUrl(URLKeys::SSO_HOST_URL).toStdString(), clock),
          clock(std::move(clock)) {
        sso.RegisterObserver(this);
        refreshTimer.setSingleShot(true);
        QObject::connect(&refreshTimer, &QTimer::timeout, this, [this] { OnTimer(); });
        if (GetTokenExpiry() > this->clock->Now()) {
            ArmRefreshTimer();
        } else {
            RefreshToken();
        }
    }

    ~Impl() override { sso.UnregisterObserver(this); }

    // The "exp" of the stored token; the epoch when there is none or it cannot be read.
    TimePoint GetTokenExpiry() const {
        const std::string token = secureStorage.Get(kToken);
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

    void ArmRefreshTimer() {
        const auto remaining = GetTokenExpiry() - clock->Now();
        if (remaining.count() <= 0) {
            return;
        }
        refreshTimer.stop();
        refreshTimer.start(RefreshIntervalMs(remaining));
    }

    // A long-lived token fires the timer before it runs out: wait again.
    void OnTimer() {
        if (GetTokenExpiry() > clock->Now()) {
            ArmRefreshTimer();
        } else {
            RefreshToken();
        }
    }

    void RefreshToken() {
        observers.Notify(&IAccountObserver::OnTokenRefreshStarted);
        const std::string refresh = secureStorage.Get(kRefreshToken);
        if (!refresh.empty()) {
            Record(sso.TokenRefresh(refresh), {SsoAction::TokenRefresh, {}});
        }
    }

    void Record(std::uint64_t id, Pending pending) {
        if (id != App::Web::kNotSent) {
            pendingActions.emplace(id, std::move(pending));
        }
    }

    bool IsLoggedIn() const { return GetTokenExpiry() > clock->Now(); }

    // The failure report of a recorded request; its entry goes.
    void ReportFailure(std::uint64_t id) {
        const auto found = pendingActions.find(id);
        if (found == pendingActions.end()) {
            return;
        }
        const SsoAction action = found->second.action;
        pendingActions.erase(found);
        LOG(ERROR) << "Zarvel::PDF::Web::ZarvelAccount::Impl::HandleRequestFinished: " << id << " for operation "
                   << App::Web::ToString(action) << " failed";
        switch (action) {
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

    void HandleRequestFinished(std::uint64_t id, bool success) override {
        if (success) {
            forgotten.erase(id);
        } else {
            ReportFailure(id);
        }
    }

    void OnTokensReceived(std::uint64_t id, const std::string& token, const std::string& refresh) override {
        const auto found = pendingActions.find(id);
        if (found == pendingActions.end()) {
            return;  // sent before a log-out, or never ours
        }
        if (token.empty()) {
            ReportFailure(id);  // a reply without a usable token changes nothing
            return;
        }
        const Pending pending = found->second;
        pendingActions.erase(found);
        secureStorage.Set(kToken, token);
        secureStorage.Set(kRefreshToken, refresh);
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
        pendingActions.erase(id);
        if (action == SsoAction::VerifyEmailRequest) {
            observers.Notify(&IAccountObserver::OnVerificationEmailSent);
        } else if (action == SsoAction::PasswordResetRequest) {
            observers.Notify(&IAccountObserver::OnPasswordResetEmailSent);
        }
    }

    void OnProfileReceived(std::uint64_t id, SsoAction, const App::Web::UserInfo& info) override {
        if (const auto found = pendingActions.find(id); found != pendingActions.end()) {
            if (found->second.emailFromProfile) {
                secureStorage.Set(kLoginId, info.email);
            }
            pendingActions.erase(found);
        }
        observers.Notify(&IAccountObserver::OnProfileReceived,
                         ProfileUserInfo{info.username, info.email, info.profile.pictureUrl});
    }

    void OnActionFailed(std::uint64_t id, SsoAction, const App::Web::ErrorInfo& error) override {
        if (forgotten.erase(id) == 0 && error.code == 0) {
            observers.Notify(&IAccountObserver::OnConnectionError);
        }
    }

    App::SecureStorageWrapper secureStorage;
    App::Web::SsoV2 sso;
    std::map<std::uint64_t, Pending> pendingActions;
    std::set<std::uint64_t> forgotten;  // in flight at a log-out: their failures are not reported
    Core::EventHandlerList<IAccountObserver, Core::SyncExecutePolicy> observers;
    std::shared_ptr<Time::ISystemClock> clock;
    QTimer refreshTimer;
};

ZarvelAccount::ZarvelAccount(const std::shared_ptr<const App::ILinksManager>& links,
                             const std::shared_ptr<const App::ICustomizationManager>& customization)
    : ZarvelAccount(links, customization, App::CreateSecureStorage(StoreName(*customization)),
                    Time::ClockFactory().GetSystemClock()) {}

ZarvelAccount::ZarvelAccount(const std::shared_ptr<const App::ILinksManager>& links,
                             const std::shared_ptr<const App::ICustomizationManager>&,
                             std::unique_ptr<App::ISecureStorage> store, std::shared_ptr<Time::ISystemClock> clock)
    : impl(std::make_unique<Impl>(*links, std::move(store), std::move(clock))) {}

ZarvelAccount::~ZarvelAccount() = default;

void ZarvelAccount::RegisterEventHandler(IAccountObserver* observer) { impl->observers.RegisterEventHandler(observer); }

void ZarvelAccount::UnregisterEventHandler(IAccountObserver* observer) {
    impl->observers.UnregisterEventHandler(observer);
}

void ZarvelAccount::Login(std::unique_ptr<LoginInfo> info) {
    if (const auto* byEmail = dynamic_cast<const LoginByEmail*>(info.get())) {
        impl->Record(impl->sso.LoginByEmailAndPassword(byEmail->email, byEmail->password),
                     {SsoAction::Login, byEmail->email});
    } else if (const auto* byCode = dynamic_cast<const LoginByOTP*>(info.get())) {
        impl->Record(impl->sso.TokenGenerate(byCode->code), {SsoAction::Login, {}});
    } else {
        throw std::exception();
    }
}

void ZarvelAccount::Register(RegistrationInfo info) {
    const std::uint64_t id = info.country.empty() ? impl->sso.Register(info.email, info.password, info.locale)
                                                  : impl->sso.Register(info.email, info.password, info.country,
                                                                       info.language);
    impl->Record(id, {SsoAction::Register, info.email});
}

void ZarvelAccount::Logout() {
    impl->secureStorage.Set(kLoginId, "");
    impl->secureStorage.Set(kToken, "");
    impl->secureStorage.Set(kRefreshToken, "");
    impl->refreshTimer.stop();
    // Replies still on their way change nothing now, and their failures stay unreported.
    for (const auto& entry : impl->pendingActions) {
        impl->forgotten.insert(entry.first);
    }
    impl->pendingActions.clear();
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
        impl->sso.ProfileRequest(impl->secureStorage.Get(kToken));
    }
}

void ZarvelAccount::RequestMagicLink(const std::string& email, bool registration) {
    impl->sso.RequestMagicLink(email, kScheme, registration);
}

bool ZarvelAccount::IsLoggedIn() const { return impl->IsLoggedIn(); }

std::string ZarvelAccount::GetEmail() const { return impl->secureStorage.Get(kLoginId); }

std::string ZarvelAccount::GetToken() const { return impl->secureStorage.Get(kToken); }

}  // namespace Zarvel::PDF::Web
