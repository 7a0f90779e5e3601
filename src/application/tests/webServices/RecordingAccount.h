#pragma once

#include <ZarvelAccount/IAccount.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Zarvel::PDF::Testing {

// An account that records each request and sends the observer callbacks a test asks for from
// the event loop, as the real facade does. Signed in while it holds a token.
class RecordingAccount : public Web::IAccount {
public:
    std::string token;
    std::string email;
    std::vector<std::string> calls;  // "Login", "Register", "Logout", "ResetPassword", …
    std::string lastEmail, lastPassword, lastCode;
    std::vector<Web::IAccountObserver*> observers;
    QObject lifetime;  // queued callbacks die with the account

    // Calls every observer with `callback` once the event loop runs, unless the account is gone
    // by then (the call belongs to the test that made it).
    void Send(std::function<void(Web::IAccountObserver&)> callback) {
        QMetaObject::invokeMethod(
            &lifetime,
            [this, callback = std::move(callback)] {
                for (auto* observer : std::vector<Web::IAccountObserver*>(observers)) {
                    callback(*observer);
                }
            },
            Qt::QueuedConnection);
    }

    void RegisterEventHandler(Web::IAccountObserver* observer) override { observers.push_back(observer); }
    void UnregisterEventHandler(Web::IAccountObserver* observer) override {
        observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
    }
    void Login(std::unique_ptr<LoginInfo> info) override {
        calls.push_back("Login");
        if (auto* byEmail = dynamic_cast<LoginByEmail*>(info.get())) {
            lastEmail = byEmail->email;
            lastPassword = byEmail->password;
        } else if (auto* byCode = dynamic_cast<LoginByOTP*>(info.get())) {
            lastCode = byCode->code;
        }
    }
    void Register(RegistrationInfo info) override {
        calls.push_back("Register");
        lastEmail = info.email;
        lastPassword = info.password;
    }
    // As the facade: forgets the sign-in, then tells the observers.
    void Logout() override {
        calls.push_back("Logout");
        token.clear();
        email.clear();
        Send([](Web::IAccountObserver& observer) { observer.OnLoggedOut(); });
    }
    void ResetPassword(const std::string& address) override {
        calls.push_back("ResetPassword");
        lastEmail = address;
    }
    void ResetPassword() override { calls.push_back("ResetPassword"); }
    void RequestProfileInfo() override { calls.push_back("RequestProfileInfo"); }
    void RequestMagicLink(const std::string&, bool) override { calls.push_back("RequestMagicLink"); }
    bool IsLoggedIn() const override { return !token.empty(); }
    std::string GetEmail() const override { return email; }
    std::string GetToken() const override { return token; }
};

}  // namespace Zarvel::PDF::Testing
