#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace Zarvel::App {
class ILinksManager;
}

namespace Zarvel::PDF {

class ZarvelWebServicesController;
namespace Settings {
class ICloudAccountSettings;
}

// The account as the QML interface sees it: the sign-in state, the e-mail, the storage and the
// auto-sync switch, the account web page and the notices about them. Also asks the user
// before a sign-in link from the browser signs in.
class AccountGuiController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ IsLoggedIn NOTIFY IsLoggedInChanged)
    Q_PROPERTY(QString accountEmail READ AccountEmail NOTIFY AccountEmailChanged)
    Q_PROPERTY(double storageCapacity READ StorageCapacity NOTIFY StorageCapacityChanged)
    Q_PROPERTY(double storageLimitCapacity READ StorageLimitCapacity NOTIFY StorageLimitCapacityChanged)
    // A number, 1 when full and 0 otherwise, which QML uses as a condition.
    Q_PROPERTY(double isStorageFull READ IsStorageFullValue NOTIFY IsStorageFullChanged)
    Q_PROPERTY(bool isAutoSynchronization READ AutoSynchronization WRITE SetAutoSynchronization
                   NOTIFY AutoSynchronizationChanged)
public:
    enum DialogOpenMode { Registration = 0, Login = 1 };
    Q_ENUM(DialogOpenMode)

    // Bytes left below which the storage counts as full.
    static constexpr double kStorageFullMargin = 5 * 1024 * 1024;

    AccountGuiController(const std::shared_ptr<ZarvelWebServicesController>& webServices,
                         const std::shared_ptr<Settings::ICloudAccountSettings>& settings,
                         const std::shared_ptr<App::ILinksManager>& links, QObject* parent = nullptr);
    ~AccountGuiController() override;

    bool IsLoggedIn() const;
    QString AccountEmail() const;
    double StorageCapacity() const;
    double StorageLimitCapacity() const;
    bool IsStorageFull() const;
    bool AutoSynchronization() const;

    Q_INVOKABLE void openMyAccountLink();
    // Asks for sign-out and signs out when the user confirms.
    Q_INVOKABLE void showAccountLogoutDialog();
    // A DialogOpenMode: 0 opens the registration, any other value the sign-in.
    Q_INVOKABLE void showAccountLoginDialog(int mode);
    Q_INVOKABLE void showStorageLimitCapacityInfoDialogIfNeed();

    void ShowAutosyncInfoDialogIfNeed();
    // A request that got no answer: the offline notice while the machine has no network link,
    // else that the account server does not answer (none set up, or it is down).
    void ShowInternetConnectionErrorDialog();
    // Whether the machine has a network link up; by default asked of its interfaces.
    void SetNetworkCheck(std::function<bool()> hasNetwork);
    // Stores the value and always tells, also when it did not change.
    void SetAutoSynchronization(bool on);

signals:
    void IsLoggedInChanged();
    void AccountEmailChanged();
    void AutoSynchronizationChanged();
    void StorageLimitCapacityChanged();
    void StorageCapacityChanged();
    void IsStorageFullChanged();

private slots:
    void OnRetrievingUserQuotaFinished(qint64 used, qint64 limit);
    void OnStorageCapacityChanged();

private:
    double IsStorageFullValue() const { return IsStorageFull() ? 1 : 0; }
    bool ConfirmSignInLink(const QString& signedInEmail);

    std::function<bool()> m_hasNetwork;
    std::shared_ptr<ZarvelWebServicesController> m_webServices;
    std::shared_ptr<Settings::ICloudAccountSettings> m_settings;
    std::shared_ptr<App::ILinksManager> m_links;
    double m_storageUsed = 0;
    double m_storageLimit = 0;
};

}  // namespace Zarvel::PDF
