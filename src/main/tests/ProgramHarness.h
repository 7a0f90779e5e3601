#pragma once

#include "Program.h"
#include "ProgramParts.h"

#include <Foliandra/View/ApplicationWindow.h>

#include <Customization/CustomizationManager.h>
#include <TestSupport/RecordingTracker.h>
#include <Tracking/ApplicationTrackerFactory.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace Zarvel::PDF::Testing {

// One composed program per test process, over the test's sandbox, with a recording tracker
// and usage statistics allowed so that every statistics event can be seen.
class ProgramTest : public ::testing::Test {
public:
    // Lets the event loop run until the condition holds or `ms` have passed.
    static bool RunUntil(const std::function<bool()>& condition, int ms = 10000);

protected:
    ProgramTest();
    ~ProgramTest() override;

    // Builds the program with these arguments after the program's path; false when it ended
    // as a second instance.
    bool Start(const QStringList& arguments = {});
    // Runs in Start once the application object is made, before the rest is composed.
    virtual void BeforeCompose() {}
    ProgramParts& P() { return program->Parts(); }
    UI::ApplicationWindow* Window() const;
    // A numbered PDF in a folder of the test's own.
    QString WritePdf(const QString& name, int pages = 3) const;

    Zarvel::Test::RecordingTracker* tracker = nullptr;
    std::unique_ptr<Program> program;

private:
    Tracking::ApplicationTrackerPtr trackerHandle;
    std::unique_ptr<Tracking::ApplicationTrackerFactory::ScopedOverride> trackerOverride;
    std::vector<QByteArray> argumentBytes;
    std::vector<char*> argumentPointers;
    int argc = 0;
};

// Signed out for good; keeps the one-time codes it is asked to sign in with, and tells when it
// goes.
class RecordingAccount : public Web::IAccount {
public:
    explicit RecordingAccount(std::function<void()> onDestroyed = {});
    ~RecordingAccount() override;

    void RegisterEventHandler(Web::IAccountObserver*) override {}
    void UnregisterEventHandler(Web::IAccountObserver*) override {}
    void Login(std::unique_ptr<LoginInfo> info) override;
    void Register(RegistrationInfo) override {}
    void Logout() override {}
    void ResetPassword(const std::string&) override {}
    void ResetPassword() override {}
    void RequestProfileInfo() override {}
    void RequestMagicLink(const std::string&, bool) override {}
    bool IsLoggedIn() const override { return false; }
    std::string GetEmail() const override { return {}; }
    std::string GetToken() const override { return {}; }

    std::vector<std::string> codes;

private:
    std::function<void()> onDestroyed;
};

// The built program, as a second start would run it.
QString DoxentaProgram();

// Makes `folder` the program folder, with links to these entries of the built program's.
void UseProgramFolder(const QString& folder, const QStringList& entries);

}  // namespace Zarvel::PDF::Testing
