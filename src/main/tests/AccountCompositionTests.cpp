// The user account in the composed program, on the test's dead session bus.
#include "ProgramHarness.h"

#include <Foundation/AppLocations.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>
#include <VaultmereInt/Vaultmere.h>

#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::ProgramTest;
using Zarvel::Test::LogCapture;

namespace {

// Signed out for good; tells when it goes.
class RecordingAccount : public Web::IAccount {
public:
    // The callback has to be callable: the destructor runs it without testing it for empty.
    explicit RecordingAccount(std::function<void()> onDestroyed) : onDestroyed(std::move(onDestroyed)) {}
    // Runs when the last shared owner lets go, so the recorded place is that of the final release,
    // not of the first pointer dropped.
    ~RecordingAccount() override { onDestroyed(); }

    void RegisterEventHandler(Web::IAccountObserver*) override {}
    void UnregisterEventHandler(Web::IAccountObserver*) override {}
    void Login(std::unique_ptr<LoginInfo>) override {}
    void Register(RegistrationInfo) override {}
    void Logout() override {}
    void ResetPassword(const std::string&) override {}
    void ResetPassword() override {}
    void RequestProfileInfo() override {}
    void RequestMagicLink(const std::string&, bool) override {}
    bool IsLoggedIn() const override { return false; }
    std::string GetEmail() const override { return {}; }
    std::string GetToken() const override { return {}; }

private:
    std::function<void()> onDestroyed;
};

class AccountCompositionTest : public ProgramTest {};

TEST_F(AccountCompositionTest, TheAccountGoesAfterTheRecentFilesAndBeforeTheModel) {
    std::vector<std::string> order;
    // The maker is called while Start() composes the program, so it is set first. The account
    // keeps a reference to the test's list, which must outlive the program.
    SetAccountMaker([&](const auto&, const auto&) {
        return std::make_shared<RecordingAccount>([&] { order.push_back("account"); });
    });
    // The result is kept and asserted after the maker is cleared. A failed ASSERT_TRUE returns
    // from the test at once and would leave a maker that refers to a local list that is gone.
    const bool started = Start();
    SetAccountMaker(nullptr);
    ASSERT_TRUE(started);
    // The account is no QObject here and reports through its own callback; these two report
    // through QObject's destroyed signal into the same list. The name is copied into the lambda,
    // since the loop's binding ends with each pass.
    for (const auto& [object, name] : {std::pair<QObject*, const char*>{P().recentFiles.get(), "recentFiles"},
                                       {P().model.get(), "model"}}) {
        QObject::connect(object, &QObject::destroyed, [&order, name = name] { order.push_back(name); });
    }
    // Closed as a user would, so that the windows let go of the model first.
    QTimer::singleShot(0, Window(), [this] { Window()->close(); });
    EXPECT_EQ(program->Exec(), 0);
    // The parts are torn down here, so the list is complete on the next line.
    program.reset();
    EXPECT_EQ(order, (std::vector<std::string>{"recentFiles", "account", "model"}));
}

TEST_F(AccountCompositionTest, WithoutThePlugInTheProgramComposesWithASessionOnlyAccount) {
    Zarvel::Test::TempDir folder;
    // The plug-in's file name is left out of the list, so the program looks for it in this folder
    // and does not find it.
    Testing::UseProgramFolder(folder.path(), {"resources"});
    LogCapture log;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(P().account);
    EXPECT_FALSE(P().account->IsLoggedIn());
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Secure storage is unavailable: Failed to locate Vaultmere.dll"), 1)
        << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, folder.filePathUtf8(QString::fromStdString(Vaultmere::FileName()))));
    // A plug-in that had loaded would log this line on the dead session bus, as the composition
    // tests expect of a normal start.
    EXPECT_FALSE(log.contains("No secret service is reachable")) << "nothing was loaded";
    const QString path = WritePdf("opened.pdf");
    QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
    P().model->OpenDocument(path);
    // The count is looked at first because wait() reacts to a new signal alone; one that had
    // already come would be waited for in vain.
    EXPECT_TRUE(opened.count() > 0 || opened.wait(10000));
    program.reset();
    // The program folder is set for the whole process, so it is put back for the tests that
    // follow, once the program that used it is gone.
    Zarvel::Core::AppLocations::GetLocations().SetProgramFolder({});
}

}  // namespace
