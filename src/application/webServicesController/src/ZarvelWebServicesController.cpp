/*
 * Stands between the account and the cloud manager. Requests go down to one of them; the account
 * answers through observer callbacks on the inner Impl, the cloud through Qt signals, and both
 * come out as this class's signals. A sign-in or a refreshed token makes Impl pass the access
 * token to the cloud, and only the cloud's consent announces AuthorizationCompleted and starts the
 * quota request. A sign-in link must carry exactly one code and be confirmed before it reaches the
 * account.
 */
#include <Foliandra/WebServicesController/ZarvelWebServicesController.h>

#include <ZarvelAccount/IAccount.h>

#include <glog/logging.h>

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace Zarvel::PDF {

namespace {

using Cloud::AbstractCloudManager;
using Web::IAccount;
using Web::IAccountObserver;

const QString kCodeMark = QStringLiteral("code=");

// The one-time code of a sign-in link: "doxenta://magiclink/?code=…", the scheme optional.
// Empty when the link is not of that form.
QString CodeOfLink(const QString& link) {
    // Without a scheme, "magiclink/?code=abc" would parse as a bare path with no host, so the
    // scheme is put in front first. QUrl lower-cases scheme and host, so their letter case does
    // not matter below.
    const QUrl url(link.contains(QLatin1String("://")) ? link : QStringLiteral("doxenta://") + link);
    if (!url.isValid() || url.scheme() != QLatin1String("doxenta") || url.host() != QLatin1String("magiclink")) {
        return {};
    }
    // Percent escapes are resolved, so "%2B" in the link becomes "+" in the code. A missing code
    // item gives an empty string, which the caller treats as an invalid link.
    return QUrlQuery(url).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}

}  // namespace

// Being a QObject lets it serve as the context of the cloud connection made in the outer
// constructor, so that connection ends with it and its lambda cannot run on a destroyed Impl.
class ZarvelWebServicesController::Impl : public QObject, public IAccountObserver {
public:
    // The parameter named account is empty once moved from, so the registration must take its
    // pointer from this->account.
    Impl(ZarvelWebServicesController* owner, std::shared_ptr<IAccount> account,
         std::shared_ptr<AbstractCloudManager> cloud)
        : owner(owner), account(std::move(account)), cloud(std::move(cloud)),
          registration(this->account.get(), this) {}

    void OnLoggedIn() override { AuthorizeCloud(); }
    void OnLoggedOut() override {
        cloud->Logout();
        Emit(&ZarvelWebServicesController::AccountLoggedOut);
    }
    // The cloud drops the old token, but AccountLoggedOut is not emitted: that is how listeners
    // tell a refresh from the user's own sign-out.
    void OnTokenRefreshStarted() override { cloud->Logout(); }
    void OnRegistered() override {}
    void OnVerificationEmailSent() override { Emit(&ZarvelWebServicesController::RegistrationCompleted); }
    void OnPasswordResetEmailSent() override { Emit(&ZarvelWebServicesController::PasswordResetEmailCompleted); }
    void OnProfileReceived(const Web::ProfileUserInfo&) override {}
    void OnTokenRefreshed() override { AuthorizeCloud(); }
    void OnRequestFailed(Action action) override {
        switch (action) {
        case Action::Login:
            Emit(&ZarvelWebServicesController::AuthorizationFailed);
            break;
        // The confirmation mail follows a registration by itself; its failure fails the registration.
        case Action::Register:
        case Action::VerifyEmailRequest:
            Emit(&ZarvelWebServicesController::RegistrationFailed);
            break;
        case Action::PasswordResetRequest:
            Emit(&ZarvelWebServicesController::PasswordResetEmailFailed);
            break;
        }
    }
    void OnConnectionError() override { Emit(&ZarvelWebServicesController::InternetConnectionError); }

    // The token is asked of the account each time and not kept here, so after a refresh the new
    // one is sent.
    void AuthorizeCloud() { cloud->Authorization(QString::fromStdString(account->GetToken())); }

    // Listeners hear of the sign-in before the quota is requested. This also runs after a token
    // refresh, so AuthorizationCompleted can come more than once in a session, each time with a
    // new quota request.
    void OnCloudAuthorizationCompleted() {
        Emit(&ZarvelWebServicesController::AuthorizationCompleted);
        cloud->UserQuota();
    }

    void Emit(void (ZarvelWebServicesController::*signal)()) {
        if (owner) {
            (owner->*signal)();
        }
    }

    // Unregisters the observer when it ends, before the account is released.
    class Registration {
    public:
        Registration(IAccount* account, IAccountObserver* observer) : account(account), observer(observer) {
            account->RegisterEventHandler(observer);
        }
        ~Registration() { account->UnregisterEventHandler(observer); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        IAccount* account;
        IAccountObserver* observer;
    };

    QPointer<ZarvelWebServicesController> owner;
    std::shared_ptr<IAccount> account;
    std::shared_ptr<AbstractCloudManager> cloud;
    // Must stay declared after account: members are built in order and destroyed in reverse, so
    // the account is there when the observer registers and still held when it unregisters.
    Registration registration;
    SignInLinkConfirmation confirmSignInLink;
};

ZarvelWebServicesController::ZarvelWebServicesController(const std::shared_ptr<Web::IAccount>& account,
                                                         const std::shared_ptr<Cloud::AbstractCloudManager>& cloud) {
    // Tested before Impl is made, since its registration calls the account at once.
    if (!account || !cloud) {
        throw std::invalid_argument("ZarvelWebServicesController needs an account and a cloud manager");
    }
    d = std::make_unique<Impl>(this, account, cloud);
    AbstractCloudManager* manager = cloud.get();
    // Goes through Impl because a quota request has to follow; the cloud signals below are passed
    // on unaltered.
    connect(manager, &AbstractCloudManager::AuthorizationCompleted, d.get(),
            [impl = d.get()] { impl->OnCloudAuthorizationCompleted(); });
    // OnRequestFailed emits the same signal when the account refuses a sign-in, so listeners
    // cannot tell which side failed.
    connect(manager, &AbstractCloudManager::AuthorizationFailed, this,
            &ZarvelWebServicesController::AuthorizationFailed);
    connect(manager, &AbstractCloudManager::LoggedOut, this, &ZarvelWebServicesController::LoggedOut);
    connect(manager, &AbstractCloudManager::RetrievingUserQuotaStarted, this,
            &ZarvelWebServicesController::RetrievingUserQuotaStarted);
    connect(manager, &AbstractCloudManager::RetrievingUserQuotaFinished, this,
            &ZarvelWebServicesController::RetrievingUserQuotaFinished);
    connect(manager, &AbstractCloudManager::RetrievingUserQuotaCanceled, this,
            &ZarvelWebServicesController::RetrievingUserQuotaCanceled);
    connect(manager, &AbstractCloudManager::RetrievingFilesListFinished, this,
            &ZarvelWebServicesController::RetrievingFilesListFinished);
    // Signed in during an earlier run, with a token still valid.
    if (account->IsLoggedIn()) {
        // Comes after the connections, or an answer the cloud gave at once would be missed.
        d->AuthorizeCloud();
    }
}

ZarvelWebServicesController::~ZarvelWebServicesController() = default;

// Returns no outcome: success arrives by way of OnLoggedIn and the cloud, a refusal through
// OnRequestFailed.
void ZarvelWebServicesController::Login(const QString& email, const QString& password) {
    d->account->Login(std::make_unique<Web::IAccount::LoginByEmail>(email.toStdString(), password.toStdString()));
}

void ZarvelWebServicesController::Register(const QString& email, const QString& password) {
    Web::IAccount::RegistrationInfo info;
    info.email = email.toStdString();
    info.password = password.toStdString();
    d->account->Register(std::move(info));
}

void ZarvelWebServicesController::ResetPassword(const QString& email) { d->account->ResetPassword(email.toStdString()); }

// Only the account is told here; the cloud is signed out when the account calls OnLoggedOut.
void ZarvelWebServicesController::Logout() { d->account->Logout(); }

bool ZarvelWebServicesController::IsLoggedIn() const { return d->account->IsLoggedIn(); }

QString ZarvelWebServicesController::GetAccountEmail() const {
    return d->account->IsLoggedIn() ? QString::fromStdString(d->account->GetEmail()) : QString();
}

void ZarvelWebServicesController::SetSignInLinkConfirmation(SignInLinkConfirmation confirmation) {
    d->confirmSignInLink = std::move(confirmation);
}

void ZarvelWebServicesController::RetrieveFilesList() { d->cloud->RetrieveFilesList(); }

void ZarvelWebServicesController::HandleMagicLink(const QString& link) {
    // The number of pieces less one is the number of marks: "?code=12" gives 1, "?code=1&code=2"
    // gives 2 and is refused. The mark is matched as bare text, so "?zipcode=5&code=12" also
    // counts 2 and is refused.
    const int codes = link.split(kCodeMark, Qt::KeepEmptyParts, Qt::CaseSensitive).size() - 1;
    const QString code = codes == 1 ? CodeOfLink(link) : QString();
    if (code.isEmpty()) {
        // Cut before the first "code=" in any case, so no code reaches the log.
        LOG(ERROR) << "Zarvel::PDF::ZarvelWebServicesController::HandleMagicLink: Got invalid link: "
                   << link.left(link.indexOf(kCodeMark, 0, Qt::CaseInsensitive)).toStdString();
        return;
    }
    LOG(INFO) << "Zarvel::PDF::ZarvelWebServicesController::HandleMagicLink: Sign-in link received";
    if (!d->confirmSignInLink) {
        LOG(WARNING) << "Zarvel::PDF::ZarvelWebServicesController::HandleMagicLink: "
                        "Sign-in link ignored, nobody can confirm it";
        return;
    }
    // Another page could open such a link; only the user's answer signs in with it.
    if (!d->confirmSignInLink(GetAccountEmail())) {
        LOG(INFO) << "Zarvel::PDF::ZarvelWebServicesController::HandleMagicLink: Sign-in link declined";
        return;
    }
    // From here the link follows the path of a password sign-in, with the same callbacks and
    // signals. An account already signed in is not signed out first.
    d->account->Login(std::make_unique<Web::IAccount::LoginByOTP>(code.toStdString()));
}

}  // namespace Zarvel::PDF
