#pragma once

#include <Facetta/AbstractCloudManager.h>

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Zarvel::PDF {

namespace Web {
class IAccount;
}

// The application side's one meeting point with the user account and the cloud storage: turns
// account requests into calls of the account, hands its access token to the cloud whenever it
// has a new one, and reports every outcome as a signal. Keeps no account state of its own.
class ZarvelWebServicesController : public QObject {
    Q_OBJECT
public:
    // Asked before a sign-in link signs the user in; gets the e-mail signed in now (empty when
    // signed out) and answers whether to go on.
    using SignInLinkConfirmation = std::function<bool(const QString& signedInEmail)>;

    // Neither may be null (std::invalid_argument).
    ZarvelWebServicesController(const std::shared_ptr<Web::IAccount>& account,
                                const std::shared_ptr<Cloud::AbstractCloudManager>& cloud);
    ~ZarvelWebServicesController() override;

    void Login(const QString& email, const QString& password);
    void Register(const QString& email, const QString& password);
    void ResetPassword(const QString& email);
    void Logout();
    bool IsLoggedIn() const;
    // Empty while signed out, even when the account still knows an e-mail.
    QString GetAccountEmail() const;

    // Without a confirmation every sign-in link is ignored.
    void SetSignInLinkConfirmation(SignInLinkConfirmation confirmation);

public slots:
    void RetrieveFilesList();
    // The full text of a link opened in the browser, with or without "doxenta://".
    void HandleMagicLink(const QString& link);

signals:
    void RegistrationFailed();
    void RegistrationCompleted();
    void PasswordResetEmailFailed();
    void PasswordResetEmailCompleted();
    void AuthorizationRequired();
    void AuthorizationCompleted();
    void AuthorizationFailed();
    // Every cloud sign-out, also the one around a token refresh.
    void LoggedOut();
    // Only when the user signs out of the account.
    void AccountLoggedOut();
    void RetrievingFilesListFinished(const QList<std::shared_ptr<FileInfo>>& files);
    void RetrievingUserQuotaStarted();
    void RetrievingUserQuotaFinished(qint64 used, qint64 limit);
    void RetrievingUserQuotaCanceled();
    void InternetConnectionError();

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF
