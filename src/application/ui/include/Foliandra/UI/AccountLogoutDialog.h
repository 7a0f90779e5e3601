#pragma once

#include <QDialog>

#include <memory>

namespace Zarvel::PDF::UI {

// Asks before signing out: Logout accepts, Cancel and closing the window reject.
class AccountLogoutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccountLogoutDialog(QWidget* parent = nullptr);
    ~AccountLogoutDialog() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void Retranslate();

    class Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::UI
