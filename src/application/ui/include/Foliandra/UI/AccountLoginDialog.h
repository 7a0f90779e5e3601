#pragma once

#include <QDialog>

#include <memory>

namespace Zarvel::PDF {
class ZarvelWebServicesController;
}

namespace Zarvel::PDF::UI {

// The modal dialog in which the user registers, signs in or asks for a password-reset mail.
// It switches among its modes by the user's choices and by the results of the web services
// controller; a successful sign-in accepts it.
class AccountLoginDialog : public QDialog {
    Q_OBJECT
public:
    enum DialogMode {
        Registration = 0,
        RegistrationError = 1,
        RegistrationSuccess = 2,
        Login = 3,
        LoginError = 4,
        LoginSuccess = 5,
        ResetPassword = 6,
        ResetPasswordError = 7,
        ResetPasswordSuccess = 8,
    };
    Q_ENUM(DialogMode)

    AccountLoginDialog(const std::shared_ptr<ZarvelWebServicesController>& webServices, DialogMode mode,
                       QWidget* parent = nullptr);
    ~AccountLoginDialog() override;

    DialogMode GetMode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::UI
