#pragma once

#include <QDialog>

#include <string>

namespace Zarvel::PDF::UI {

// Asks for the password of one protected file; one dialog per attempt. It never checks the
// password and keeps no copy of it outside its line edit; the caller tells it whether the last
// attempt's password was wrong.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(const QString& fileName, QWidget* parent = nullptr);
    // The attempt after a password that did not open the file: the message says so.
    PasswordDialog(const QString& fileName, bool afterWrongPassword, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // The typed password in UTF-8; read after exec() returned Accepted.
    std::string GetPassword() const;

protected:
    // Retranslates after the children handled a language change: the button box would
    // otherwise put back its own texts.
    bool event(QEvent* event) override;

private:
    class Impl;
    Impl* d;
};

}  // namespace Zarvel::PDF::UI
