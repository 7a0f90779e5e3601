/*
 * Presents the account to QML. The sign-in state, the e-mail and the auto-sync switch are read
 * through on each call, while the two quota figures are kept here and filled when a quota report
 * arrives. The constructor wires the services controller's signals to this object's change signals
 * and to the connection notice, and a change of either quota figure leads on to the storage-full
 * state. Two notices depend on flags in the settings, so that they do not come back at each call.
 * The constructor also installs the question asked before a sign-in link is used, and the
 * destructor takes it out again.
 */
#include <Foliandra/WebServicesController/AccountGuiController.h>

#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/Settings/ICloudAccountSettings.h>
#include <Foliandra/UI/AccountLoginDialog.h>
#include <Foliandra/UI/AccountLogoutDialog.h>
#include <Foliandra/UI/InfoDialog.h>
#include <Foliandra/WebServicesController/ZarvelWebServicesController.h>

#include <Customization/ILinksManager.h>
#include <QtUtils/AlertBox.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkInterface>
#include <QPushButton>
#include <QUrl>

#include <utility>

#include <cfloat>
#include <cmath>

namespace Zarvel::PDF {

FOLIANDRA_QML_REGISTER(UncreatableType<AccountGuiController>("AccountGuiController"), "com.zarvel.qmlaccount")

namespace {

// DBL_EPSILON is about 2.2e-16, so for whole byte counts this is a plain test for zero: 1 already
// counts as non-zero.
bool NonZero(double value) { return std::fabs(value) > DBL_EPSILON; }

QString InfoText(const char* text) { return QCoreApplication::translate("InfoDialog", text); }

// An interface other than loopback that is up and has an address.
bool HasNetworkLink() {
    for (const QNetworkInterface& link : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = link.flags();
        // Loopback is normally up without a network, so counting it would keep the offline notice
        // from showing. A link that passes does not prove that a server can be reached.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack) && !link.addressEntries().isEmpty())
            return true;
    }
    return false;
}

}  // namespace

AccountGuiController::AccountGuiController(const std::shared_ptr<ZarvelWebServicesController>& webServices,
                                           const std::shared_ptr<Settings::ICloudAccountSettings>& settings,
                                           const std::shared_ptr<App::ILinksManager>& links, QObject* parent)
    : QObject(parent), m_hasNetwork(HasNetworkLink), m_webServices(webServices), m_settings(settings), m_links(links) {
    qRegisterMetaType<DialogOpenMode>("AccountGuiController::DialogOpenMode");
    ZarvelWebServicesController* services = m_webServices.get();
    connect(services, &ZarvelWebServicesController::AuthorizationCompleted, this,
            &AccountGuiController::IsLoggedInChanged);
    // LoggedOut also comes around a token refresh, so this may fire without the user having signed
    // out; readers get the current state from IsLoggedIn.
    connect(services, &ZarvelWebServicesController::LoggedOut, this, &AccountGuiController::IsLoggedInChanged);
    connect(services, &ZarvelWebServicesController::RetrievingUserQuotaFinished, this,
            &AccountGuiController::OnRetrievingUserQuotaFinished);
    connect(services, &ZarvelWebServicesController::InternetConnectionError, this,
            &AccountGuiController::ShowInternetConnectionErrorDialog);
    connect(this, &AccountGuiController::StorageCapacityChanged, this, &AccountGuiController::OnStorageCapacityChanged);
    connect(this, &AccountGuiController::StorageLimitCapacityChanged, this,
            &AccountGuiController::OnStorageCapacityChanged);
    // The avatar's initial follows a sign-in and a sign-out.
    connect(this, &AccountGuiController::IsLoggedInChanged, this, &AccountGuiController::AccountEmailChanged);
    services->SetSignInLinkConfirmation([this](const QString& email) { return ConfirmSignInLink(email); });
}

// The installed function holds a bare pointer to this object, and the shared services controller
// may live longer. Without this reset a later link would call into a destroyed object.
AccountGuiController::~AccountGuiController() { m_webServices->SetSignInLinkConfirmation(nullptr); }

bool AccountGuiController::IsLoggedIn() const { return m_webServices->IsLoggedIn(); }

QString AccountGuiController::AccountEmail() const { return m_webServices->GetAccountEmail(); }

double AccountGuiController::StorageCapacity() const { return m_storageUsed; }

double AccountGuiController::StorageLimitCapacity() const { return m_storageLimit; }

// The figures survive a sign-out, hence the test of the sign-in. A zero for either figure, as
// before the first report, counts as not full. With a limit of 104857600 bytes and 99614720 used,
// exactly 5242880 are left, which is not below the margin, so not full; one more byte used makes
// it full. Use beyond the limit gives a negative rest and is full too.
bool AccountGuiController::IsStorageFull() const {
    return IsLoggedIn() && NonZero(m_storageUsed) && NonZero(m_storageLimit) &&
           m_storageLimit - m_storageUsed < kStorageFullMargin;
}

bool AccountGuiController::AutoSynchronization() const { return m_settings->GetCloudAutoSync(); }

void AccountGuiController::openMyAccountLink() {
    QDesktopServices::openUrl(QUrl(m_links->GetUrl(URLKeys::ZARVEL_ACCOUNT_URL), QUrl::TolerantMode));
}

void AccountGuiController::showAccountLogoutDialog() {
    UI::AccountLogoutDialog dialog;
    if (dialog.exec() == QDialog::Accepted) {
        m_webServices->Logout();
    }
}

// The dialog's result is not read: a sign-in made in it becomes known through the
// AuthorizationCompleted connection.
void AccountGuiController::showAccountLoginDialog(int mode) {
    UI::AccountLoginDialog dialog(m_webServices, mode == Registration ? UI::AccountLoginDialog::Registration
                                                                      : UI::AccountLoginDialog::Login);
    dialog.exec();
}

void AccountGuiController::showStorageLimitCapacityInfoDialogIfNeed() {
    if (!IsLoggedIn() || !IsStorageFull() || !m_settings->GetNeedShowStorageLimitCapacityInfoDialog()) {
        return;
    }
    UI::InfoDialog dialog(InfoText("Storage is full"),
                          InfoText("Delete unnecessary files and free up space in the cloud."));
    dialog.exec();
    m_settings->SetNeedShowStorageLimitCapacityInfoDialog(false);
}

// With auto-sync off the flag is left alone, so the notice stays due until a call finds it on.
// Nothing in this class sets this flag again once it is cleared, unlike the one for full storage.
void AccountGuiController::ShowAutosyncInfoDialogIfNeed() {
    if (!IsLoggedIn() || !m_settings->GetNeedShowAutosyncInfoDialog() || !m_settings->GetCloudAutoSync()) {
        return;
    }
    UI::InfoDialog dialog(InfoText("All your documents are automatically saved to Zarvel Cloud. "
                                   "You can turn off cloud sync at any time in Settings."));
    dialog.exec();
    m_settings->SetNeedShowAutosyncInfoDialog(false);
}

void AccountGuiController::ShowInternetConnectionErrorDialog() {
    if (!m_hasNetwork()) {
        UI::InfoDialog dialog(InfoText("It seems you're offline."),
                              InfoText("Check your Internet connection and try again."));
        dialog.exec();
        return;
    }
    UI::InfoDialog dialog(InfoText("The account server does not answer."),
                          InfoText("Check that an account server is set up for this program, or try again later."));
    dialog.exec();
}

// The function must not be empty: ShowInternetConnectionErrorDialog calls it untested, and an
// empty std::function throws std::bad_function_call.
void AccountGuiController::SetNetworkCheck(std::function<bool()> hasNetwork) { m_hasNetwork = std::move(hasNetwork); }

void AccountGuiController::SetAutoSynchronization(bool on) {
    // Stored before the signal, because AutoSynchronization reads the settings and QML asks for
    // the value again when told.
    m_settings->SetCloudAutoSync(on);
    emit AutoSynchronizationChanged();
}

void AccountGuiController::OnRetrievingUserQuotaFinished(qint64 used, qint64 limit) {
    // Each signal follows its own figure, so OnStorageCapacityChanged runs twice for a report:
    // first with the new limit beside the previous use, then with both new.
    m_storageLimit = static_cast<double>(limit);
    emit StorageLimitCapacityChanged();
    m_storageUsed = static_cast<double>(used);
    emit StorageCapacityChanged();
}

void AccountGuiController::OnStorageCapacityChanged() {
    emit IsStorageFullChanged();
    // Shown once while the storage stays full; asked for again once it is not.
    if (!IsStorageFull() && !m_settings->GetNeedShowStorageLimitCapacityInfoDialog()) {
        m_settings->SetNeedShowStorageLimitCapacityInfoDialog(true);
    }
}

// Called from within HandleMagicLink, which goes on only once the box is closed and has its
// answer.
bool AccountGuiController::ConfirmSignInLink(const QString& signedInEmail) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("AccountGuiController", text); };
    Util::AlertBox box(Util::AlertBox::Warning, QStringLiteral(" "), tr("Sign in with the link from your browser?"),
                       QMessageBox::NoButton);
    if (!signedInEmail.isEmpty()) {
        box.setInformativeText(tr("You are signed in as %1. The link may belong to another account.").arg(signedInEmail));
    }
    // Set after both texts, so the e-mail too is shown as it stands.
    box.setTextFormat(Qt::PlainText);
    QPushButton* signIn = box.addButton(tr("Sign in"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the Escape button, so a hasty Enter or Escape declines the
    // link.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.Exec();
    // Compared with the one accepting button, so each other way of closing the box counts as a
    // refusal.
    return box.clickedButton() == signIn;
}

}  // namespace Zarvel::PDF
