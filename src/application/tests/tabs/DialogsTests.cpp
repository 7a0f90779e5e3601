/*
 * Drives the password and save dialogs as a user would and checks their result codes, texts and
 * layout. Since exec() blocks, the user's action has to be arranged beforehand: RunWith queues it
 * on a timer for dialogs the test owns, and ModalDialogDriver takes a callback for those opened
 * inside DefaultDocumentInteractions. Widgets are looked up by object name, so renaming one in a
 * dialog breaks these tests.
 */
#include "TestHelpers.h"

#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/SaveDialog.h>
#include <TestSupport/ModalDialogDriver.h>

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

using namespace Zarvel;
using PDF::UI::PasswordDialog;
using PDF::UI::SaveDialog;

namespace {

// A missing widget is reported by name, but the null pointer is still returned and the test goes
// on.
template <typename T>
T* Find(QWidget* dialog, const char* name) {
    auto* widget = dialog->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Gives null if the box was built without that standard button.
QPushButton* Standard(QWidget* dialog, const char* box, QDialogButtonBox::StandardButton which) {
    return Find<QDialogButtonBox>(dialog, box)->button(which);
}

// Runs exec() and performs the action once the dialog is shown.
int RunWith(QDialog& dialog, std::function<void()> action) {
    // A zero timer fires only once an event loop runs, which here is the one started by exec().
    // With the dialog as context object the action is dropped if the dialog dies first.
    QTimer::singleShot(0, &dialog, std::move(action));
    return dialog.exec();
}

// The button mask passed to SaveDialog, and which of the three buttons must then be visible.
struct SaveCase {
    unsigned buttons;
    bool ok, cancel, discard;
};

class SaveDialogButtons : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveDialogButtons, ShowsTheChosenButtonsAndAnswersWithTheirCodes) {
    const SaveCase c = GetParam();
    struct Press {
        const char* what;
        int expected;
    };
    // Each press needs its own dialog, as exec() ends with the first answer. Escape must give the
    // same code as cancel, 0, even when no cancel button is shown.
    for (const Press press : {Press{"ok", 1}, Press{"discard", 2}, Press{"cancel", 0}, Press{"escape", 0}}) {
        SaveDialog dialog("Are you sure you want to save changes?", c.buttons);
        QPushButton* ok = Standard(&dialog, "m_buttonsBox", QDialogButtonBox::Ok);
        QPushButton* cancel = Standard(&dialog, "m_buttonsBox", QDialogButtonBox::Cancel);
        auto* discard = Find<QPushButton>(&dialog, "m_discardButton");
        QPushButton* target = press.expected == 1 ? ok : press.expected == 2 ? discard : cancel;
        const bool escape = std::string(press.what) == "escape";
        // Before the dialog is shown isVisible() is false for every child, while isHidden() tells
        // only of those hidden explicitly. Buttons absent from this mask are skipped; Escape is
        // tried for every mask.
        if (!escape && target->isHidden())
            continue;
        // Visibility can be checked only inside the action, while the dialog is on screen.
        const int result = RunWith(dialog, [&] {
            EXPECT_EQ(ok->isVisible(), c.ok);
            EXPECT_EQ(cancel->isVisible(), c.cancel);
            EXPECT_EQ(discard->isVisible(), c.discard);
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                target->click();
        });
        EXPECT_EQ(result, press.expected) << "buttons " << c.buttons << ", " << press.what;
    }
}

// Mask 3 shows OK and Cancel, 4 shows Discard, and 7 is the two together. A value of 8 also shows
// all three, and 16 shows none, which leaves Escape as the only way out.
INSTANTIATE_TEST_SUITE_P(Values, SaveDialogButtons,
                         testing::Values(SaveCase{3, true, true, false}, SaveCase{4, false, false, true},
                                         SaveCase{7, true, true, true}, SaveCase{8, true, true, true},
                                         SaveCase{16, false, false, false}));

TEST(PasswordDialog, OkAcceptsCancelAndEscapeReject) {
    for (const char* press : {"ok", "cancel", "escape"}) {
        PasswordDialog dialog("a.pdf");
        const int result = RunWith(dialog, [&] {
            if (std::string(press) == "escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                Standard(&dialog, "dialogButtons",
                         std::string(press) == "ok" ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                    ->click();
        });
        EXPECT_EQ(result, std::string(press) == "ok" ? QDialog::Accepted : QDialog::Rejected) << press;
        if (std::string(press) == "ok") {
            // Accepting with nothing typed is allowed and yields an empty password, not a
            // rejection.
            EXPECT_EQ(dialog.GetPassword(), "");
        }
    }
}

TEST(PasswordDialog, ReturnsTheTypedPasswordInUtf8) {
    PasswordDialog dialog("a.pdf");
    auto* line = Find<QLineEdit>(&dialog, "passwordLine");
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // keyClicks only knows ASCII: send the characters as key events with text.
    for (const QChar c : QString::fromUtf8("pässwörd€")) {
        // A key code of 0 means no particular key; the line edit inserts the text the event
        // carries.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(line, &press);
    }
    // Typed as nine characters but returned as 13 bytes: two for each umlaut and three for the
    // euro sign.
    EXPECT_EQ(dialog.GetPassword(), "p\xc3\xa4ssw\xc3\xb6rd\xe2\x82\xac");
}

TEST(PasswordDialog, ElidesALongNameInTheMiddleAndShowsMarkupLiterally) {
    Zarvel::Test::ProductStyle style;
    // Two hundred letters are far wider than the label, which forces eliding. The start of the
    // name and the closing words must both survive it.
    PasswordDialog dialog(QString(200, 'n') + ".pdf");
    auto* label = Find<QLabel>(&dialog, "fileNameLabel");
    const QString text = label->text();
    EXPECT_TRUE(text.startsWith("nnn"));
    EXPECT_TRUE(text.endsWith(" is protected.")) << text.toStdString();
    // U+2026 is the single ellipsis character that Qt puts in when it elides text.
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width());

    PasswordDialog markup("<b>bold<i>.pdf");
    auto* markupLabel = Find<QLabel>(&markup, "fileNameLabel");
    // With automatic format detection a QLabel could render tags in a file name as rich text, so
    // the format has to be plain.
    EXPECT_EQ(markupLabel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(markupLabel->text().startsWith("<b>bold<i>"));
}

// The label names the file, whether the caller hands its name or its whole path; the buttons
// carry their texts without the platform's stock icons.
TEST(PasswordDialog, NamesTheFileAloneAndShowsNoStockIcons) {
    // A platform whose buttons carry icons, as a desktop's usually do.
    class IconsOnButtons : public QProxyStyle {
    public:
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            // Answers just the one hint about icons and leaves the others to the base style, so
            // the dialog otherwise looks as usual.
            return hint == SH_DialogButtonBox_ButtonsHaveIcons ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    // The name has to be kept before the next line: QApplication deletes the style it replaces, so
    // the old one can only be made anew from its name.
    const QString platformStyle = qApp->style()->objectName();
    qApp->setStyle(new IconsOnButtons);
    // Runs on any exit from the test, so the icon-showing style does not leak into later ones.
    const auto restore = qScopeGuard([&] { qApp->setStyle(QStyleFactory::create(platformStyle)); });
    Zarvel::Test::ProductStyle style;
    for (const char* given : {"report.pdf", "/home/user/Documents/report.pdf"}) {
        PasswordDialog dialog(given);
        // Both a bare name and a full path must come out as the same text, without the
        // directories.
        EXPECT_EQ(Find<QLabel>(&dialog, "fileNameLabel")->text(), "report.pdf is protected.") << given;
        for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
            EXPECT_TRUE(Standard(&dialog, "dialogButtons", which)->icon().isNull()) << given;
        EXPECT_EQ(Standard(&dialog, "dialogButtons", QDialogButtonBox::Ok)->text(), "OK") << "as every other box";
    }
}

TEST(Dialogs, HaveAFixedSizeAndABlankTitle) {
    PasswordDialog password("a.pdf");
    SaveDialog save("Are you sure you want to overwrite the existing file?", 3);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&password, &save}) {
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        // A single space and not an empty string, so the comparison must be exact.
        EXPECT_EQ(dialog->windowTitle(), " ");
    }
    EXPECT_FALSE(save.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(Standard(&password, "dialogButtons", QDialogButtonBox::Ok)->property("styleHint"), "activeButton");
    EXPECT_EQ(Find<QPushButton>(&save, "m_discardButton")->property("styleHint"), "cancelButton");
}

// Checks both directions: texts change while the translator is alive and go back after it is gone.
// Mask 8 is used because it shows every button.
TEST(Dialogs, RetranslateOnLanguageChange) {
    Zarvel::Test::ProductStyle style;
    PasswordDialog password("a.pdf");
    SaveDialog save("Are you sure you want to save changes?", 8);
    {
        Zarvel::Test::MarkingTranslator translator({"PasswordDialog", "SaveDialog"});
        QEvent change(QEvent::LanguageChange);
        // The event is sent by hand and handled at once, so the new texts can be read on the next
        // lines without an event loop.
        QCoreApplication::sendEvent(&password, &change);
        QCoreApplication::sendEvent(&save, &change);
        EXPECT_EQ(Find<QLabel>(&password, "messageLabel")->text(), "<Enter a password to open document>");
        // Only the fixed part is marked as translated; the file name is put in front of it
        // unchanged.
        EXPECT_EQ(Find<QLabel>(&password, "fileNameLabel")->text(), "a.pdf< is protected.>");
        EXPECT_EQ(Standard(&password, "dialogButtons", QDialogButtonBox::Ok)->text(), "<OK>");
        EXPECT_EQ(Standard(&password, "dialogButtons", QDialogButtonBox::Cancel)->text(), "<Cancel>");
        EXPECT_EQ(Find<QLabel>(&save, "m_textLabel")->text(), "<Are you sure you want to save changes?>");
        EXPECT_EQ(Find<QPushButton>(&save, "m_discardButton")->text(), "<Discard>");
        EXPECT_EQ(Standard(&save, "m_buttonsBox", QDialogButtonBox::Cancel)->text(), "<Cancel>");
    }
    // The translator is gone by now, but the buttons keep their old texts until the dialog hears
    // of another change.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&save, &change);
    EXPECT_EQ(Find<QPushButton>(&save, "m_discardButton")->text(), "Discard");
}

TEST(DefaultDocumentInteractions, AskPasswordRunsThePasswordDialog) {
    PDF::DefaultDocumentInteractions interactions;
    Zarvel::Test::ModalDialogDriver driver;
    // The callback has to be set before AskPassword is called, because that call blocks until the
    // dialog closes.
    driver.onNext([](QWidget* dialog) {
        ASSERT_NE(qobject_cast<PasswordDialog*>(dialog), nullptr);
        QTest::keyClicks(Find<QLineEdit>(dialog, "passwordLine"), "secret");
        Standard(dialog, "dialogButtons", QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(interactions.AskPassword("a.pdf", false), std::optional<std::string>("secret"));

    // The label dies with the dialog, so its text is copied out here for the check after the call.
    QString message;
    driver.onNext([&message](QWidget* dialog) {
        message = Find<QLabel>(dialog, "messageLabel")->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Cancelling gives no value at all, which callers can tell apart from an empty password. The
    // flag true selects the message for a wrong password.
    EXPECT_EQ(interactions.AskPassword("a.pdf", true), std::nullopt);
    EXPECT_EQ(message, "Wrong password. Enter the password again");
}

// The codes are the dialog's own, passed through unchanged: 1 for OK, 2 for discard, 0 for cancel.
TEST(DefaultDocumentInteractions, AskSaveAnswersWithTheButtonCode) {
    PDF::DefaultDocumentInteractions interactions;
    struct Case {
        const char* button;
        int expected;
    };
    for (const Case c : {Case{"ok", 1}, Case{"discard", 2}, Case{"cancel", 0}}) {
        Zarvel::Test::ModalDialogDriver driver;
        driver.onNext([&](QWidget* dialog) {
            ASSERT_NE(qobject_cast<SaveDialog*>(dialog), nullptr);
            const std::string button = c.button;
            if (button == "discard")
                Find<QPushButton>(dialog, "m_discardButton")->click();
            else
                Standard(dialog, "m_buttonsBox", button == "ok" ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                    ->click();
        });
        // Mask 7 shows all three buttons, so each case has something to click.
        EXPECT_EQ(interactions.AskSave("Are you sure you want to save changes?", 7, nullptr), c.expected) << c.button;
        // Proves that the callback really ran, so the code came from the click and not from a call
        // that opened no dialog.
        EXPECT_TRUE(driver.handled());
    }
}

}  // namespace
