// The avatar's two popups over the real account GUI controller and size converter, loaded as the
// start page loads them.
#include "WebServicesFixture.h"

#include <Foliandra/UI/AccountLoginDialog.h>
#include <Foliandra/UI/AccountLogoutDialog.h>
#include <Foliandra/Utils/FileUtils.h>
#include <Foliandra/WebServicesController/AccountGuiController.h>

#include <Customization/ILinksManager.h>
#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <vector>

namespace Zarvel::PDF {
namespace {

using Testing::Names;
using Zarvel::Test::ModalDialogDriver;

// Gives each key a URL that ends in its number, so a recorded URL shows which key was asked for.
// The scheme is one that UrlRecorder is set up for in the test of the entries.
class Links : public App::ILinksManager {
public:
    QString GetUrl(URLKeys key) const override { return QStringLiteral("formtest://link/%1").arg(int(key)); }
    void OpenUrl(const QString&) const override {}
};

// Holds the engine, the form and the GUI controller for one test. Load has to run before Find,
// Text and Visible, which search the form loaded last.
class AccountFormTest : public Testing::WebServicesTest {
protected:
    AccountFormTest() {
        account->token = "T";
        account->email = "me@b.co";
        Make();
        gui = std::make_unique<AccountGuiController>(controller, settings, std::make_shared<Links>());
    }
    // Goes from user to used: the window shows the root item, and the form's bindings read the GUI
    // controller, so the controller has to be the last of the three to go.
    ~AccountFormTest() override {
        window.reset();
        root.reset();
        gui.reset();
    }

    // Loads the form into a loader under a stand-in avatar and opens it once shown, as the start
    // page does.
    QObject* Load(const char* form) {
        const QByteArray qml = "import QtQuick 2.12\nItem { width: 400; height: 720\n"
                               "  property alias form: loader.item\n"
                               "  Loader { id: loader; x: 40; y: 10; width: 296; source: \"qrc:/components/" +
                               QByteArray(form) + ".qml\" } }\n";
        // The two objects are passed under the names that the form looks up in its context. The
        // base URL lies in qrc:/components, so relative references in the text resolve as they
        // would for a file there.
        root.reset(qobject_cast<QQuickItem*>(engine.createFromText(
            qml,
            {{"accountGuiController", QVariant::fromValue<QObject*>(gui.get())},
             {"sizeConverterUtils", QVariant::fromValue<QObject*>(&sizes)}},
            QUrl("qrc:/components/FormTest.qml"))));
        // ASSERT_NE would not compile here, since it returns without a value. The failure is
        // recorded and null is returned instead.
        EXPECT_NE(root, nullptr);
        if (!root) {
            return nullptr;
        }
        window = Zarvel::Test::ShowInWindow(root.get(), {400, 720});
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The alias leads to the loader's item. A Loader is synchronous by default, so the item is
        // there as soon as the root has been created.
        QObject* popup = root->property("form").value<QObject*>();
        EXPECT_NE(popup, nullptr);
        if (popup) {
            // The popup's type is not known in C++, so open is called by name. It follows the
            // exposure of the window because a popup needs a window to appear in.
            QMetaObject::invokeMethod(popup, "open");
            EXPECT_TRUE(popup->property("visible").toBool());
        }
        return popup;
    }
    // Searches by objectName below the popup. A missing name is recorded as a failure and gives
    // null, which Text and Visible dereference, so names must exist in the loaded form.
    QObject* Find(const char* name) const {
        QObject* popup = root->property("form").value<QObject*>();
        QObject* found = popup ? popup->findChild<QObject*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString Text(const char* name) const { return Find(name)->property("text").toString(); }
    bool Visible(const char* name) const { return Find(name)->property("visible").toBool(); }
    // Emits the controller's own signal in place of a server reply. Directly connected slots run
    // before emit returns, so the labels can be read on the next line.
    void Quota(qint64 used, qint64 limit) { emit controller->RetrievingUserQuotaFinished(used, limit); }

    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    Util::SizeConverterUtils sizes;
    std::unique_ptr<AccountGuiController> gui;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
};

// Both are 64-bit, so products such as 5 * kGiB (5368709120) do not overflow a 32-bit int.
constexpr qint64 kMiB = 1048576;
constexpr qint64 kGiB = 1073741824;

TEST_F(AccountFormTest, TheStorageRowReadsTheQuota) {
    Load("LoggedInAccountForm");
    EXPECT_EQ(Text("storageLabel"), "0 Mb from 0 Gb used") << "before the first quota";
    EXPECT_EQ(Find("storageBarFill")->property("width").toDouble(), 0.0);
    // 1572864 bytes of 2 GiB read as 1.5 Mb and 2 Gb. That is less than a tenth of a percent, so
    // the bar keeps its normal colour and no warning shows.
    Quota(kMiB + kMiB / 2, 2 * kGiB);
    EXPECT_EQ(Text("storageLabel"), "1.5 Mb from 2 Gb used");
    EXPECT_FALSE(Visible("freeUpSpaceLabel"));
    EXPECT_FALSE(Visible("storageWarningIcon"));
    EXPECT_EQ(Find("storageBarFill")->property("color").value<QColor>(), QColor("#4088EA"));

    // One MiB below the limit: 5 * 1024 - 1 = 5119 Mb. The byte count, 5367660544, is above
    // 4294967295 and would be cut off in 32 bits.
    Quota(5 * kGiB - kMiB, 5 * kGiB);
    EXPECT_EQ(Text("storageLabel"), "5119 Mb from 5 Gb used") << "beyond 32 bits";
    EXPECT_TRUE(Visible("freeUpSpaceLabel"));
    EXPECT_TRUE(Visible("storageWarningIcon"));
    EXPECT_EQ(Find("storageBarFill")->property("color").value<QColor>(), QColor("#F39826"));
    const double barWidth = Find("storageBar")->property("width").toDouble();
    // The fill is the used share of the whole bar, here 5119/5120. The tolerance allows for
    // rounding in the width.
    EXPECT_NEAR(Find("storageBarFill")->property("width").toDouble(), barWidth * (5119.0 / 5120.0), 0.01);
}

TEST_F(AccountFormTest, TheWarningRowFollowsTheSwitchAtOnce) {
    settings->autoSync = false;
    Load("LoggedInAccountForm");
    QObject* button = Find("autoSyncSwitch");
    EXPECT_TRUE(Visible("autoSyncWarning"));
    EXPECT_EQ(button->property("resSource").toString(), "switcherOff");
    // Emits the button's signal by name, without a mouse event. No events are processed before the
    // checks, so the row has to follow through direct notifications.
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_TRUE(settings->autoSync);
    EXPECT_FALSE(Visible("autoSyncWarning"));
    EXPECT_EQ(button->property("resSource").toString(), "switcherOn");
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_FALSE(settings->autoSync);
    EXPECT_TRUE(Visible("autoSyncWarning"));
}

TEST_F(AccountFormTest, TheAvatarAndLabelShowTheAddressAsPlainText) {
    struct Row {
        const char* email;
        const char* initial;
    };
    // The rows cover a lower-case first letter that is shown as a capital, an empty address
    // without an initial, and an address that looks like markup. A QML Text left at its default
    // format would render the last one as bold text.
    for (const Row& row : {Row{"me@b.co", "M"}, Row{"", ""}, Row{"<b>x</b>@b.co", "<"}}) {
        account->email = row.email;
        Load("LoggedInAccountForm");
        EXPECT_EQ(Text("avatarInitial"), row.initial) << row.email;
        EXPECT_EQ(Text("accountEmailLabel"), row.email);
        EXPECT_EQ(Find("accountEmailLabel")->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_EQ(Find("avatarInitial")->property("textFormat").toInt(), Qt::PlainText);
    }
}

TEST_F(AccountFormTest, EachEntryClosesThePopupAndCallsTheController) {
    struct Row {
        const char* form;
        const char* entry;
        std::function<void(QWidget*)> onDialog;  // null: no dialog expected
        Names calls;
        bool linkOpened;
    };
    // Builds a handler that checks the mode of the opened dialog and then rejects it. The
    // rejection ends the modal loop, so the click that opened the dialog can return, and no
    // account call is made.
    const auto loginMode = [](UI::AccountLoginDialog::DialogMode mode) {
        return [mode](QWidget* widget) {
            auto* dialog = qobject_cast<UI::AccountLoginDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->GetMode(), mode);
            dialog->reject();
        };
    };
    const std::vector<Row> rows{
        {"LoggedOutAccountForm", "loginEntry", loginMode(UI::AccountLoginDialog::Login), {}, false},
        {"LoggedOutAccountForm", "registrationEntry", loginMode(UI::AccountLoginDialog::Registration), {}, false},
        {"LoggedInAccountForm", "myAccountEntry", nullptr, {}, true},
        {"LoggedInAccountForm", "logoutEntry",
         [](QWidget* widget) {
             ASSERT_NE(qobject_cast<UI::AccountLogoutDialog*>(widget), nullptr);
             widget->findChild<QPushButton*>("okButton")->click();
         },
         {"Logout"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        // The rows share one account, so calls from an earlier row would otherwise count for this
        // one.
        account->calls.clear();
        QObject* popup = Load(row.form);
        Zarvel::Test::UrlRecorder urls("formtest");
        ModalDialogDriver driver;
        if (row.onDialog) {
            // The handler has to be in place before the click, because a modal dialog keeps the
            // click from returning until it is closed.
            driver.onNext(row.onDialog);
        }
        QMetaObject::invokeMethod(Find(row.entry), "clicked");
        EXPECT_EQ(driver.handled(), row.onDialog != nullptr);
        EXPECT_FALSE(popup->property("visible").toBool()) << "closed first";
        EXPECT_EQ(account->calls, row.calls);
        // The 47 is the number of the key that the entry asks Links for; GetUrl puts it at the end
        // of the URL. The other entries must open no link.
        EXPECT_EQ(urls.urls(), row.linkOpened ? QList<QUrl>{QUrl("formtest://link/47")} : QList<QUrl>{});
    }
}

TEST_F(AccountFormTest, TheSignedOutFormInvites) {
    Load("LoggedOutAccountForm");
    EXPECT_EQ(Text("inviteLabel"), "Log in or register to use all the features of Folvane.");
    EXPECT_EQ(Text("loginEntry"), "Login");
    EXPECT_EQ(Text("registrationEntry"), "Registration");
}

}  // namespace
}  // namespace Zarvel::PDF
