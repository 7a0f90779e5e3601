// The sign-in dialog over the real web services controller and a recording account, driven with
// keys and clicks.
#include "WebServicesFixture.h"

#include <Foliandra/UI/AccountLoginDialog.h>
#include <Foliandra/UI/AccountLogoutDialog.h>
#include <Foliandra/UI/GraphicsWaitEffect.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <vector>

namespace Zarvel::PDF::UI {
namespace {

using Testing::Names;
using Action = Web::IAccountObserver::Action;
using Mode = AccountLoginDialog::DialogMode;

// Drives one dialog at a time. The helpers look widgets up by object name in the current dialog,
// so Open must come first. Most tests never show the dialog, and the helpers are written to work
// without that.
class LoginDialogTest : public Testing::WebServicesTest {
protected:
    LoginDialogTest() { Make(); }

    AccountLoginDialog* Open(Mode mode) {
        // The new dialog is built before the old one is destroyed, so for a moment both are
        // attached to the same controller. Widget pointers taken before a second Open dangle after
        // it.
        dialog = std::make_unique<AccountLoginDialog>(controller, mode);
        return dialog.get();
    }
    // Shown and active, for the focus checks.
    void Show() {
        // Keyboard focus exists only in an active window, so a test of focusWidget() or hasFocus()
        // has to call this after Open.
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    template <typename T>
    T* Get(const char* name) const {
        // Records a failure for a missing name or a wrong type, but still returns null. The
        // callers use the result directly, so a name must match a widget of type T.
        T* widget = dialog->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLabel* Label(const char* name) const { return Get<QLabel>(name); }
    QPushButton* Button(const char* name) const { return Get<QPushButton>(name); }
    QLineEdit* Edit(const char* name) const { return Get<QLineEdit>(name); }
    // Asks isHidden() and not isVisible(): children of a dialog that was never shown are not
    // visible, whereas isHidden() tells whether the widget itself was hidden.
    bool Shown(const char* name) const { return !Get<QWidget>(name)->isHidden(); }
    // A hidden label counts as no error, even if it still holds a text.
    QString Error() const { return Shown("inputErrorLabel") ? Label("inputErrorLabel")->text() : QString(); }
    // Waiting means both that the dialog is disabled and that the wait effect is on. A false
    // result may come from either half, so a test that needs the dialog usable again checks
    // isEnabled() as well.
    bool Waiting() const {
        auto* effect = qobject_cast<GraphicsWaitEffect*>(dialog->graphicsEffect());
        return !dialog->isEnabled() && effect != nullptr && effect->isEnabled();
    }
    void Type(const char* edit, const QString& text) {
        Edit(edit)->clear();
        QTest::keyClicks(Edit(edit), text);
    }
    void ClickMain() { QTest::mouseClick(Button("mainActionButton"), Qt::LeftButton); }

    std::unique_ptr<AccountLoginDialog> dialog;
};

// Opens the dialog directly in a mode and compares what it shows with a table row. A null text in
// a row means that the widget is hidden and its text empty.
TEST_F(LoginDialogTest, EachModeShowsItsWidgetsAndTexts) {
    struct Row {
        Mode mode;
        const char* title;
        const char* message;  // null: hidden
        const char* hint;
        const char* switchText;
        bool edits, password, reset;
        const char* error;
        const char* main;
        bool mainEnabled;  // with both edits empty
    };
    const std::vector<Row> rows{
        {Mode::Registration, "Zarvel account registration", nullptr, "Have account?", "Login", true, true, false,
         nullptr, "Create", false},
        {Mode::RegistrationError, "Zarvel account registration", nullptr, "Have account?", "Login", true, true, false,
         "This email is already in use or an error has occurred", "Create", false},
        {Mode::RegistrationSuccess, "Check mail", "email sent, check your mail and go to the link to confirm email",
         nullptr, nullptr, false, false, false, nullptr, "Ok", true},
        {Mode::Login, "Login to account", nullptr, "Don't you have account?", "Sign in", true, true, true, nullptr,
         "Login", false},
        {Mode::LoginError, "Login to account", nullptr, "Don't you have account?", "Sign in", true, true, true,
         "User not found, or email or password was entered invalid", "Login", false},
        {Mode::ResetPassword, "Password restoration", nullptr,
         "You will receive email with instructions to this email.", nullptr, true, false, false, nullptr,
         "Send instruction", false},
        {Mode::ResetPasswordError, "Password restoration", nullptr,
         "You will receive email with instructions to this email.", nullptr, true, false, false,
         "Account with the email address not found", "Send instruction", false},
        {Mode::ResetPasswordSuccess, "Check mail",
         "email sent, check your mail and go to the link for password reset", nullptr, nullptr, false, false, false,
         nullptr, "Ok", true},
    };
    for (const Row& row : rows) {
        // Names the failing row by its enumerator, which QVariant can do for an enum known to the
        // meta-object system.
        SCOPED_TRACE(QVariant::fromValue(row.mode).toString().toStdString());
        Open(row.mode);
        EXPECT_EQ(dialog->GetMode(), row.mode);
        EXPECT_EQ(Label("dialogTitleLabel")->text(), row.title);
        EXPECT_EQ(Shown("messageLabel"), row.message != nullptr);
        EXPECT_EQ(Shown("infoHintLabel"), row.hint != nullptr);
        EXPECT_EQ(Shown("switchModeButton"), row.switchText != nullptr);
        EXPECT_EQ(Label("messageLabel")->text(), row.message ? row.message : "");
        EXPECT_EQ(Label("infoHintLabel")->text(), row.hint ? row.hint : "");
        EXPECT_EQ(Button("switchModeButton")->text(), row.switchText ? row.switchText : "");
        EXPECT_EQ(Shown("emailEdit"), row.edits);
        EXPECT_EQ(Shown("passwordEditContainerFrame"), row.password);
        EXPECT_EQ(Shown("passwordResetButton"), row.reset);
        EXPECT_EQ(Error(), row.error ? QString(row.error) : QString());
        EXPECT_EQ(Shown("inputErrorIconLabel"), row.error != nullptr);
        EXPECT_EQ(Button("mainActionButton")->text(), row.main);
        EXPECT_EQ(Button("mainActionButton")->isEnabled(), row.mainEnabled);
        // The mode must also be readable by name through the property system, with the same value
        // as GetMode().
        EXPECT_EQ(dialog->property("DialogMode").value<Mode>(), row.mode);
        EXPECT_EQ(Edit("emailEdit")->placeholderText(), "Your mail");
        EXPECT_EQ(Edit("passwordEdit")->placeholderText(), "Password");
        EXPECT_EQ(Button("passwordResetButton")->text(), "Forgot your password?");
        EXPECT_EQ(dialog->windowTitle(), " ");
    }
    // This mode has no row because it shows nothing: the dialog is already accepted when it has
    // been built.
    Open(Mode::LoginSuccess);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The dialog opens with the e-mail field taking the keys, so what is typed at once is not lost.
TEST_F(LoginDialogTest, TheEmailFieldTakesTheKeysWhenTheDialogOpens) {
    for (const Mode mode : {Mode::Login, Mode::Registration}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Open(mode);
        Show();
        // An ASSERT, because the next line types into whichever widget has the focus, and that
        // could be null.
        ASSERT_EQ(QApplication::focusWidget(), Edit("emailEdit"));
        QTest::keyClicks(QApplication::focusWidget(), "reader@example.com");
        EXPECT_EQ(Edit("emailEdit")->text(), "reader@example.com");
        // Closes this window before the next mode opens, so that the old dialog cannot hold on to
        // the focus while the new one is being built.
        dialog.reset();
    }
}

TEST_F(LoginDialogTest, TheUserMovesBetweenModes) {
    Open(Mode::Registration);
    Button("switchModeButton")->click();
    EXPECT_EQ(dialog->GetMode(), Mode::Login);
    Button("switchModeButton")->click();
    EXPECT_EQ(dialog->GetMode(), Mode::Registration);
    Button("switchModeButton")->click();
    // The click before this one led back to Login, the mode that offers the reset button.
    Button("passwordResetButton")->click();
    EXPECT_EQ(dialog->GetMode(), Mode::ResetPassword);
    // The switch button is hidden in this mode, but click() does not look at visibility. The mode
    // must therefore stay as it is even when the button is triggered.
    Button("switchModeButton")->click();
    EXPECT_EQ(dialog->GetMode(), Mode::ResetPassword) << "no way back but a result";

    Open(Mode::LoginError);
    Type("passwordEdit", "x");
    EXPECT_EQ(dialog->GetMode(), Mode::Login) << "an edit leaves the error mode";
    EXPECT_EQ(Error(), "");

    auto* show = Button("passwordShowButton");
    // The button toggles: the first click shows the password as plain text, the second masks it
    // again.
    EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Password);
    show->click();
    EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Normal);
    show->click();
    EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Password);
}

TEST_F(LoginDialogTest, RegistrationSendsOnlyAWellFormedPassword) {
    struct Row {
        const char* password;
        bool sent;
    };
    // The first password has eight characters with a capital, a small letter and a digit. The next
    // four each lack one thing: the eighth character, the capital, the small letter, the digit.
    // The last shows that a space and punctuation are accepted.
    for (const Row& row : {Row{"Abcdefg1", true}, Row{"Abcdef1", false}, Row{"abcdefg1", false},
                           Row{"ABCDEFG1", false}, Row{"Abcdefgh", false}, Row{"Ab1 ;:-_x", true}}) {
        SCOPED_TRACE(row.password);
        account->calls.clear();
        Open(Mode::Registration);
        Type("emailEdit", "a@b.co");
        Type("passwordEdit", row.password);
        ClickMain();
        // A refused password must not reach the account at all. The dialog then shows the error
        // and stays usable, while a sent one leaves it waiting for the result.
        EXPECT_EQ(account->calls, row.sent ? Names{"Register"} : Names{});
        EXPECT_EQ(Error(), row.sent ? "" : "Invalid password format");
        EXPECT_EQ(Waiting(), row.sent);
        if (row.sent) {
            EXPECT_EQ(account->lastEmail, "a@b.co");
            EXPECT_EQ(account->lastPassword, row.password);
        }
    }
}

TEST_F(LoginDialogTest, SignInSendsTheTextsUncheckedAndResetNeedsAnAddress) {
    Open(Mode::Login);
    Type("emailEdit", " not an address");
    // The address is filled in, if malformed, but the password is still empty. In sign-in mode the
    // button asks for both fields, not for a valid address.
    EXPECT_FALSE(Button("mainActionButton")->isEnabled());
    Type("passwordEdit", "x");
    EXPECT_TRUE(Button("mainActionButton")->isEnabled());
    ClickMain();
    EXPECT_EQ(account->calls, Names{"Login"});
    // The leading space shows that the text is passed on as typed, without trimming.
    EXPECT_EQ(account->lastEmail, " not an address");
    EXPECT_EQ(account->lastPassword, "x");

    account->calls.clear();
    Open(Mode::ResetPassword);
    Type("emailEdit", "a b");
    // In reset mode the address is checked while typing. Registration waits with this error until
    // the edit is left or the button is clicked.
    EXPECT_EQ(Error(), "Invalid email address format");
    EXPECT_FALSE(Button("mainActionButton")->isEnabled());
    Type("emailEdit", "a@b.co");
    EXPECT_EQ(Error(), "");
    ClickMain();
    EXPECT_EQ(account->calls, Names{"ResetPassword"});
    EXPECT_EQ(account->lastEmail, "a@b.co");
}

TEST_F(LoginDialogTest, RegistrationButtonFollowsTheShownError) {
    Open(Mode::Registration);
    auto* main = Button("mainActionButton");
    // "a@b" lacks a dot in the domain and is refused, but typing alone does not show this. The
    // button therefore stays enabled until the click runs the check.
    Type("emailEdit", "a@b");
    Type("passwordEdit", "Abcdefg1");
    EXPECT_TRUE(main->isEnabled()) << "no error shown yet";
    ClickMain();
    EXPECT_EQ(Error(), "Invalid email address format");
    EXPECT_FALSE(main->isEnabled());
    // The click was stopped by the check, so nothing was sent.
    EXPECT_TRUE(account->calls.empty());
    QTest::keyClick(Edit("emailEdit"), Qt::Key_C);
    EXPECT_FALSE(main->isEnabled()) << "still not an address: a@bc";
    QTest::keyClicks(Edit("emailEdit"), ".co");
    EXPECT_EQ(Error(), "") << "a valid address hides the error";
    EXPECT_TRUE(main->isEnabled());

    // A password edit that makes the password valid hides an e-mail error too.
    Type("emailEdit", "x");
    Type("passwordEdit", "short");
    ClickMain();
    // Both fields are wrong here, and the e-mail error is the one shown.
    EXPECT_EQ(Error(), "Invalid email address format");
    Type("passwordEdit", "Abcdefg1");
    EXPECT_EQ(Error(), "");
}

// An edit is checked when it loses the focus, so the window has to be shown and active. The clicks
// go to the dialog itself, where no child takes them, and must still move the focus away.
TEST_F(LoginDialogTest, LeavingAnEditChecksItAlsoOnAClickBesideIt) {
    Open(Mode::Registration);
    Show();
    auto* frame = Get<QFrame>("passwordEditContainerFrame");
    // A point of the dialog outside every edit: its top left corner.
    const auto clickBeside = [&] { QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, QPoint(2, 2)); };

    // First an empty field is left, then one with "a@b". Only the second is an error, so a user
    // can pass through a form that is not filled in yet.
    Edit("emailEdit")->setFocus();
    clickBeside();
    EXPECT_EQ(Error(), "") << "an empty address is no error";
    Edit("emailEdit")->setFocus();
    QTest::keyClicks(Edit("emailEdit"), "a@b");
    clickBeside();
    EXPECT_FALSE(Edit("emailEdit")->hasFocus());
    EXPECT_EQ(Error(), "Invalid email address format");

    Type("emailEdit", "a@b.co");
    Edit("passwordEdit")->setFocus();
    // The frame's Focus property follows the focus of the password edit inside it. It must be true
    // while the edit has the focus and false after the click beside it.
    EXPECT_TRUE(frame->property("Focus").toBool());
    QTest::keyClicks(Edit("passwordEdit"), "abc");
    // "abc" is malformed, but the edit still has the focus, so no error is shown yet.
    EXPECT_EQ(Error(), "");
    // A click on the frame, beside the edit, keeps the focus.
    QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, frame->geometry().topLeft() + QPoint(1, 1));
    EXPECT_TRUE(Edit("passwordEdit")->hasFocus());
    clickBeside();
    EXPECT_FALSE(frame->property("Focus").toBool());
    EXPECT_EQ(Error(), "Invalid password format");

    // Tab moves the focus too; in sign-in mode nothing is checked.
    Button("switchModeButton")->click();
    Edit("emailEdit")->setFocus();
    QTest::keyClick(Edit("emailEdit"), Qt::Key_Tab);
    EXPECT_TRUE(Edit("passwordEdit")->hasFocus());
    clickBeside();
    EXPECT_EQ(Error(), "");
}

// Starts a request, delivers a result that belongs to another action, then the result of its own.
// The first must change nothing; the second must end the wait and lead to the row's final mode.
TEST_F(LoginDialogTest, AResultCountsOnlyForItsPendingRequest) {
    struct Row {
        const char* name;
        Mode start;
        bool withPassword;
        std::function<void(Web::IAccountObserver&)> foreign;  // another request's result
        std::function<void(Web::IAccountObserver&)> own;
        Mode end;
    };
    // Names for the withPassword column. The sign-in rows use registration too, since they also
    // fill in a password; a reset has only the address.
    const bool registration = true, reset = false;
    const std::vector<Row> rows{
        {"registered", Mode::Registration, registration, [](auto& o) { o.OnRequestFailed(Action::Login); },
         [](auto& o) { o.OnVerificationEmailSent(); }, Mode::RegistrationSuccess},
        {"registration failed", Mode::Registration, registration,
         [](auto& o) { o.OnRequestFailed(Action::PasswordResetRequest); },
         [](auto& o) { o.OnRequestFailed(Action::Register); }, Mode::RegistrationError},
        {"no confirmation mail", Mode::Registration, registration, [](auto& o) { o.OnPasswordResetEmailSent(); },
         [](auto& o) { o.OnRequestFailed(Action::VerifyEmailRequest); }, Mode::RegistrationError},
        // No reply is no verdict: the form stays as it was, usable, and only the offline notice
        // speaks (the account reports the failure after the connection error).
        {"offline during a registration", Mode::Registration, registration,
         [](auto& o) { o.OnRequestFailed(Action::Login); },
         [](auto& o) {
             // The order matters: the connection error comes first, so the dialog already knows
             // that the failure after it is not a refusal and does not switch to an error mode.
             o.OnConnectionError();
             o.OnRequestFailed(Action::Register);
         },
         Mode::Registration},
        {"offline during a sign-in", Mode::Login, registration, [](auto& o) { o.OnRequestFailed(Action::Register); },
         [](auto& o) {
             o.OnConnectionError();
             o.OnRequestFailed(Action::Login);
         },
         Mode::Login},
        {"reset mail sent", Mode::ResetPassword, reset, [](auto& o) { o.OnVerificationEmailSent(); },
         [](auto& o) { o.OnPasswordResetEmailSent(); }, Mode::ResetPasswordSuccess},
        {"reset failed", Mode::ResetPassword, reset, [](auto& o) { o.OnRequestFailed(Action::Login); },
         [](auto& o) { o.OnRequestFailed(Action::PasswordResetRequest); }, Mode::ResetPasswordError},
        {"sign-in failed", Mode::Login, registration, [](auto& o) { o.OnRequestFailed(Action::Register); },
         [](auto& o) { o.OnRequestFailed(Action::Login); }, Mode::LoginError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open(row.start);
        Type("emailEdit", "a@b.co");
        if (row.withPassword) {
            Type("passwordEdit", "Abcdefg1");
        }
        ClickMain();
        // Without a pending request, the foreign result would be ignored for the wrong reason, so
        // the row stops here.
        ASSERT_TRUE(Waiting());
        Send(row.foreign);
        EXPECT_EQ(dialog->GetMode(), row.start);
        EXPECT_TRUE(Waiting()) << "another request's result";
        Send(row.own);
        EXPECT_EQ(dialog->GetMode(), row.end);
        EXPECT_FALSE(Waiting());
        // Waiting() is also false when just the effect is off, so the enabled state is checked
        // separately.
        EXPECT_TRUE(dialog->isEnabled());
        EXPECT_EQ(dialog->result(), 0) << "still open";
    }
}

TEST_F(LoginDialogTest, ASignInClosesOnlyItsOwnDialog) {
    // A token refresh during a registration signs the cloud in again.
    account->token = "T";
    Open(Mode::Registration);
    Type("emailEdit", "a@b.co");
    Type("passwordEdit", "Abcdefg1");
    ClickMain();
    // The refreshed token starts a cloud sign-in, which the next line completes. The pending
    // request is a registration, so this success must neither accept the dialog nor end its wait.
    Send([](auto& o) { o.OnTokenRefreshed(); });
    protocol->finishAuth(protocol->lastId("auth"), Social::RequestResult::Success);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(dialog->GetMode(), Mode::Registration);
    EXPECT_TRUE(Waiting());

    // Nothing pending: a cloud sign-in or failure leaves the dialog as it is.
    Open(Mode::Login);
    // The same sequence with an idle login dialog, followed by a failure. Neither may count as the
    // answer to a sign-in that the user has not started.
    Send([](auto& o) { o.OnTokenRefreshed(); });
    protocol->finishAuth(protocol->lastId("auth"), Social::RequestResult::Success);
    emit controller->AuthorizationFailed();
    EXPECT_EQ(dialog->GetMode(), Mode::Login);
    EXPECT_EQ(dialog->result(), 0);

    // The user's own sign-in, completed by the cloud, accepts.
    Type("emailEdit", "a@b.co");
    Type("passwordEdit", "secret");
    ClickMain();
    // A sign-in has two stages: the account reports the login, then the cloud has to confirm. The
    // dialog keeps waiting after the first and is accepted after the second.
    Send([](auto& o) { o.OnLoggedIn(); });
    EXPECT_TRUE(Waiting()) << "until the cloud is signed in too";
    protocol->finishAuth(protocol->lastId("auth"), Social::RequestResult::Success);
    EXPECT_EQ(dialog->GetMode(), Mode::LoginSuccess);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(LoginDialogTest, SuccessModesCloseWithOk) {
    for (Mode mode : {Mode::RegistrationSuccess, Mode::ResetPasswordSuccess}) {
        // These modes have no fields to fill in, so the main button is enabled from the start and
        // just closes the dialog.
        Open(mode);
        ClickMain();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
}

// Brackets every text of one context, so a test sees which texts were translated again.
class BracketTranslator : public QTranslator {
public:
    explicit BracketTranslator(QString context) : m_context(std::move(context)) {}
    // A QTranslator without a loaded file calls itself empty, and installTranslator() sends no
    // language change for an empty one. The dialogs would then never translate again.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // A null string means "no translation here", so Qt goes on to the next translator or the
        // source text. Texts of other contexts stay without brackets.
        return m_context == context ? QString("[%1]").arg(source) : QString();
    }

private:
    QString m_context;
};

TEST_F(LoginDialogTest, ALanguageChangeTranslatesAgain) {
    Open(Mode::LoginError);
    BracketTranslator translator("AccountLoginDialog");
    QCoreApplication::installTranslator(&translator);
    // QApplication posts the language change to the top-level widgets, so it reaches the dialog
    // when the events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(Label("dialogTitleLabel")->text(), "[Login to account]");
    EXPECT_EQ(Button("switchModeButton")->text(), "[Sign in]");
    EXPECT_EQ(Button("mainActionButton")->text(), "[Login]");
    EXPECT_EQ(Button("passwordResetButton")->text(), "[Forgot your password?]");
    EXPECT_EQ(Edit("emailEdit")->placeholderText(), "[Your mail]");
    EXPECT_EQ(Edit("passwordEdit")->placeholderText(), "[Password]");
    // The error text belongs to the LoginError mode and must be translated with the rest, without
    // leaving that mode.
    EXPECT_EQ(Error(), "[User not found, or email or password was entered invalid]");
    // Removal sends a language change as well, and the title must return to its source text. This
    // shows that the dialog translates from the source each time and does not reuse the bracketed
    // text.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(Label("dialogTitleLabel")->text(), "Login to account");
}

TEST(LogoutDialogTest, ALanguageChangeTranslatesAllFourTextsAgain) {
    AccountLogoutDialog dialog;
    BracketTranslator translator("AccountLogoutDialog");
    QCoreApplication::installTranslator(&translator);
    // The button box renames its standard buttons on the same event; the dialog names them last.
    QCoreApplication::processEvents();
    // A second pass delivers what the handlers of the first one may have posted, before the texts
    // are read.
    QCoreApplication::processEvents();
    // Reads the text through the property system, so labels and buttons can be treated alike. A
    // missing widget gives an empty string, which fails the comparison instead of crashing.
    const auto text = [&](const char* name) {
        QWidget* widget = dialog.findChild<QWidget*>(name);
        return widget ? widget->property("text").toString() : QString();
    };
    EXPECT_EQ(text("dialogTitleLabel"), "[Logout and disable syncing?]");
    EXPECT_EQ(text("messageLabel"), "[Document editing and syncing will become unavailable.]");
    EXPECT_EQ(text("okButton"), "[Logout]");
    EXPECT_EQ(text("cancelButton"), "[Cancel]");
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace
}  // namespace Zarvel::PDF::UI
