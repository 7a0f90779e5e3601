// The account as QML sees it, over the real web services controller; its notices driven for real.
#include "AccountGuiFixture.h"

#include <Foliandra/UI/AccountLoginDialog.h>
#include <Foliandra/UI/AccountLogoutDialog.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <vector>

namespace Zarvel::PDF {
namespace {

using Testing::Names;
using Zarvel::Test::ModalDialogDriver;

class AccountGuiTest : public Testing::AccountGuiFixture {
protected:
    // Runs `show` and answers the notice it should open; gives the notice's title and message.
    std::pair<QString, QString> Notice(const std::function<void()>& show) {
        // Has to be set up before show runs, because a modal dialog blocks inside it until
        // somebody answers.
        ModalDialogDriver driver;
        std::pair<QString, QString> texts;
        driver.onNext([&](QWidget* dialog) {
            // The texts are read before the click, which closes the dialog.
            texts = {dialog->findChild<QLabel*>("dialogTitleLabel")->text(),
                     dialog->findChild<QLabel*>("messageLabel")->text()};
            dialog->findChild<QPushButton*>("okButton")->click();
        });
        show();
        // Needed because a notice that never opened would leave both texts empty, and an empty
        // title is a valid result for one caller.
        EXPECT_TRUE(driver.handled());
        return texts;
    }
};

// Widened to 64 bits so that multiples such as 4 * kGiB do not overflow an int.
constexpr qint64 kGiB = qint64(1) << 30;

TEST_F(AccountGuiTest, StorageIsFullOnlySignedInWithLessThanFiveMegabytesLeft) {
    struct Row {
        const char* name;
        bool signedIn;
        qint64 used, limit;
        bool full;
    };
    // Storage counts as full when fewer than 5 * 1024 * 1024 = 5242880 bytes remain. The rows sit
    // on both sides of that edge: 5242880 left is not full, 5242879 left is. With nothing used it
    // is not full even though a limit of 1000 is below the margin, and the GiB rows would go wrong
    // in 32-bit arithmetic.
    const qint64 limit = 100 * 1024 * 1024;
    const std::vector<Row> rows{
        {"nothing used", true, 0, 1000, false},
        {"exactly the margin left", true, limit - 5242880, limit, false},
        {"a byte less", true, limit - 5242879, limit, true},
        {"3 of 4 GiB", true, 3 * kGiB, 4 * kGiB, false},
        {"above 4 GiB, nearly full", true, 5 * kGiB - 1, 5 * kGiB, true},
        {"stale values, signed out", false, limit - 1, limit, false},
    };
    for (const auto& row : rows) {
        // An empty token is what signed out means to the recording account, and it has to be set
        // before the quota arrives, since the state is judged from both.
        account->token = row.signedIn ? "T" : "";
        QSignalSpy changed(gui.get(), &AccountGuiController::IsStorageFullChanged);
        Quota(row.used, row.limit);
        EXPECT_EQ(gui->IsStorageFull(), row.full) << row.name;
        EXPECT_EQ(gui->property("isStorageFull").toDouble(), row.full ? 1.0 : 0.0) << row.name;
        EXPECT_EQ(gui->property("storageCapacity").toDouble(), double(row.used)) << row.name;
        EXPECT_EQ(gui->property("storageLimitCapacity").toDouble(), double(row.limit)) << row.name;
        // Each quota result notifies twice, even in rows where the full state stays the same as
        // before.
        EXPECT_EQ(changed.count(), 2) << row.name;
    }
}

TEST_F(AccountGuiTest, TheStorageNoticeComesOnceWhileFull) {
    // One byte is left, so the storage is full. The flag stays set until the notice has actually
    // been shown.
    Quota(4 * kGiB - 1, 4 * kGiB);
    EXPECT_TRUE(settings->needShowStorageInfo) << "a full quota shows nothing by itself";
    const auto texts = Notice([&] { gui->showStorageLimitCapacityInfoDialogIfNeed(); });
    EXPECT_EQ(texts.first, "Storage is full");
    EXPECT_EQ(texts.second, "Delete unnecessary files and free up space in the cloud.");
    EXPECT_FALSE(settings->needShowStorageInfo);
    gui->showStorageLimitCapacityInfoDialogIfNeed();  // would block if shown again
    // Another full result must not arm the notice again; only a result with enough room does, as
    // the 3 GiB left below.
    Quota(4 * kGiB - 1, 4 * kGiB);
    EXPECT_FALSE(settings->needShowStorageInfo);
    Quota(kGiB, 4 * kGiB);
    EXPECT_TRUE(settings->needShowStorageInfo) << "no longer full";
}

TEST_F(AccountGuiTest, TheAutosyncNoticeNeedsTheSignInAndAutoSync) {
    // Each of the two calls that follow lacks one condition, first the sign-in and then the auto
    // sync. Neither has a driver to answer a dialog, so a notice here would block the test. The
    // flag must also survive them, or the real notice would be lost.
    account->token.clear();
    settings->autoSync = true;
    gui->ShowAutosyncInfoDialogIfNeed();
    account->token = "T";
    settings->autoSync = false;
    gui->ShowAutosyncInfoDialogIfNeed();
    EXPECT_TRUE(settings->needShowAutosyncInfo);
    settings->autoSync = true;
    const auto texts = Notice([&] { gui->ShowAutosyncInfoDialogIfNeed(); });
    EXPECT_EQ(texts.first, "");
    EXPECT_EQ(texts.second, "All your documents are automatically saved to Zarvel Cloud. You can turn off cloud sync "
                            "at any time in Settings.");
    EXPECT_FALSE(settings->needShowAutosyncInfo);
    // The flag is now cleared, so this call has to return without opening anything.
    gui->ShowAutosyncInfoDialogIfNeed();
}

TEST_F(AccountGuiTest, AConnectionErrorSaysOfflineOnlyWithoutANetwork) {
    struct Row {
        bool network;
        const char* title;
        const char* message;
    };
    for (const Row& row : {Row{false, "It seems you're offline.", "Check your Internet connection and try again."},
                           Row{true, "The account server does not answer.",
                               "Check that an account server is set up for this program, or try again later."}}) {
        // Replaces the real network test, so the outcome does not depend on the machine running
        // it.
        gui->SetNetworkCheck([&row] { return row.network; });
        // Every error has its notice.
        for (int i = 0; i < 2; ++i) {
            // The error has to reach the controller before Send returns, because Notice checks
            // straight afterwards that a dialog was answered.
            const auto texts = Notice([&] { Send([](auto& o) { o.OnConnectionError(); }); });
            EXPECT_EQ(texts.first, row.title);
            EXPECT_EQ(texts.second, row.message);
        }
    }
}

TEST_F(AccountGuiTest, SwitchLinkAndSignInState) {
    QSignalSpy autoSync(gui.get(), &AccountGuiController::AutoSynchronizationChanged);
    // Once through the property, as QML would, and once through the setter with the same value.
    // Both must notify.
    gui->setProperty("isAutoSynchronization", true);
    gui->SetAutoSynchronization(true);
    EXPECT_TRUE(settings->autoSync);
    EXPECT_EQ(autoSync.count(), 2) << "also when the value did not change";

    // The scheme has to match the one NumberedLinks puts in its URLs, and the recorder must exist
    // before the link is opened. The number in the URL is the key's enum value, so renumbering the
    // keys changes the expected address.
    Zarvel::Test::UrlRecorder urls("test");
    gui->openMyAccountLink();
    EXPECT_EQ(urls.urls(), QList<QUrl>{QUrl("test://link/47")});

    QSignalSpy loggedIn(gui.get(), &AccountGuiController::IsLoggedInChanged);
    QSignalSpy email(gui.get(), &AccountGuiController::AccountEmailChanged);
    protocol->finishAuth(protocol->lastId("auth"), Social::RequestResult::Success);
    EXPECT_EQ(gui->property("isLoggedIn").toBool(), true);
    EXPECT_EQ(gui->property("accountEmail").toString(), "me@b.co");
    controller->Logout();
    // The account forgets its token at once but queues the signed-out callback, so the events must
    // run before the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(gui->property("accountEmail").toString(), "");
    EXPECT_EQ(loggedIn.count(), 2);
    EXPECT_EQ(email.count(), 2) << "the e-mail follows every change of the sign-in";
}

TEST_F(AccountGuiTest, TheUserAnswersTheSignInLinkQuestion) {
    for (const char* answer : {"Sign in", "Cancel"}) {
        // Both rounds share one account, so calls left from the first would spoil the second.
        account->calls.clear();
        ModalDialogDriver driver;
        QString text, informative;
        // Starts as a value other than the expected one, so a box that keeps Qt's automatic format
        // fails the check.
        Qt::TextFormat format = Qt::AutoText;
        driver.onNext([&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            text = box->text();
            informative = box->informativeText();
            format = box->textFormat();
            // The buttons are found by their label, so changing a label means changing the answers
            // in the loop too.
            for (auto* button : box->buttons()) {
                if (button->text() == answer) {
                    button->click();
                }
            }
        });
        // An address that looks like markup. With automatic format detection Qt could render it in
        // bold; as plain text the tags must appear literally.
        account->email = "<b>me@b.co</b>";
        controller->HandleMagicLink("magiclink/?code=XYZ");
        EXPECT_TRUE(driver.handled());
        EXPECT_EQ(text, "Sign in with the link from your browser?");
        EXPECT_EQ(informative, "You are signed in as <b>me@b.co</b>. The link may belong to another account.");
        EXPECT_EQ(format, Qt::PlainText);
        // Only agreeing may reach the account, and then with a single login request.
        EXPECT_EQ(account->calls, QString(answer) == "Sign in" ? Names{"Login"} : Names{}) << answer;
    }
}

TEST_F(AccountGuiTest, OnlyTheLogoutDialogsOkSignsOut) {
    struct Row {
        const char* name;
        std::function<void(QDialog*)> answer;
        Names calls;
    };
    const std::vector<Row> rows{
        {"Logout", [](QDialog* d) { d->findChild<QPushButton*>("okButton")->click(); }, {"Logout"}},
        {"Cancel", [](QDialog* d) { d->findChild<QPushButton*>("cancelButton")->click(); }, {}},
        {"closed", [](QDialog* d) { d->close(); }, {}},
    };
    for (const Row& row : rows) {
        account->calls.clear();
        ModalDialogDriver driver;
        QString title, ok;
        driver.onNext([&](QWidget* widget) {
            auto* dialog = qobject_cast<UI::AccountLogoutDialog*>(widget);
            // The assertion leaves only this callback, not the test, and it compiles because the
            // callback returns nothing.
            ASSERT_NE(dialog, nullptr);
            title = dialog->findChild<QLabel*>("dialogTitleLabel")->text();
            ok = dialog->findChild<QPushButton*>("okButton")->text();
            row.answer(dialog);
        });
        // Called by name, the way QML reaches it, so this also fails if the method is no longer
        // invokable.
        QMetaObject::invokeMethod(gui.get(), "showAccountLogoutDialog");
        EXPECT_TRUE(driver.handled()) << row.name;
        EXPECT_EQ(title, "Logout and disable syncing?");
        EXPECT_EQ(ok, "Logout");
        EXPECT_EQ(account->calls, row.calls) << row.name;
    }
}

TEST_F(AccountGuiTest, TheLoginDialogOpensInRegistrationOnlyForZero) {
    using Mode = UI::AccountLoginDialog::DialogMode;
    // Any number but 0 has to mean login; 5 stands for values outside the known ones.
    for (const auto& [mode, expected] : std::vector<std::pair<int, Mode>>{
             {0, Mode::Registration}, {1, Mode::Login}, {5, Mode::Login}}) {
        ModalDialogDriver driver;
        // A mode that no row expects, so a callback that never ran cannot pass by accident.
        Mode shown = Mode::LoginSuccess;
        driver.onNext([&](QWidget* widget) {
            auto* dialog = qobject_cast<UI::AccountLoginDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->GetMode();
            // Closes the dialog so that the blocked call below can return, without signing in.
            dialog->reject();
        });
        QMetaObject::invokeMethod(gui.get(), "showAccountLoginDialog", Q_ARG(int, mode));
        EXPECT_TRUE(driver.handled());
        EXPECT_EQ(shown, expected) << mode;
    }
}

}  // namespace
}  // namespace Zarvel::PDF
