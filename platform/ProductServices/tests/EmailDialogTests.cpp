/*
 * Drives the e-mail dialog through its real widgets and checks what reaches the mail settings.
 * Each run pairs a settings sandbox with a dialog from EmailDialogCreator and a driver whose
 * handler acts on the shown dialog while Run() is in progress, so the handler has to be registered
 * before Run(). The last test swaps the creator's factory, which is shared state, and puts it back
 * before it ends.
 */
#include <ProductServices/EmailDialog.h>

#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Zarvel;
using namespace Zarvel::App;

namespace {

// Types the text into the dialog's address field, then presses Ok when it is enabled, else Cancel.
void Answer(Zarvel::Test::ModalDialogDriver& driver, const QString& text, bool* okEnabled) {
    // The handler runs later, inside Run(), so the variable behind okEnabled must still exist
    // then. A failed ASSERT leaves only this handler, with no button clicked.
    driver.onNext([text, okEnabled](QWidget* dialog) {
        auto* address = dialog->findChild<QLineEdit*>("email");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(address, nullptr);
        ASSERT_NE(buttons, nullptr);
        address->setText(text);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        *okEnabled = ok->isEnabled();
        if (*okEnabled) {
            ok->click();
        } else {
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
    });
}

TEST(EmailDialogTest, StoresOnlyAValidAddressAcceptedWithOk) {
    const struct {
        const char* typed;
        bool stored;
    } cases[] = {
        {"user@example.com", true},
        {"  user.name+tag@mail.example.org ", true},
        {"not an address", false},
        {"user@localhost", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that an address stored by one case is not read back by the
        // next.
        Zarvel::Test::SettingsSandbox settings;
        std::unique_ptr<AbstractEmailDialog> dialog =
            EmailDialogCreator::Create(settings.mail(), nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        Zarvel::Test::ModalDialogDriver driver;
        bool okEnabled = false;
        Answer(driver, c.typed, &okEnabled);
        dialog->Run();
        // Must come first: okEnabled starts as false, so a handler that never ran would look like
        // a correct refusal.
        ASSERT_TRUE(driver.handled()) << c.typed;
        EXPECT_EQ(okEnabled, c.stored) << c.typed;
        EXPECT_EQ(settings.mail()->GetString("IsRegUser", ""), c.stored ? "1" : "") << c.typed;
        // The second address is typed with spaces around it and is expected back without them.
        EXPECT_EQ(settings.mail()->GetString("Email", ""),
                  c.stored ? QString(c.typed).trimmed().toStdString() : "")
            << c.typed;
    }
}

TEST(EmailDialogTest, CancelStoresNothing) {
    Zarvel::Test::SettingsSandbox settings;
    auto dialog = EmailDialogCreator::Create(settings.mail(), nullptr, nullptr);
    Zarvel::Test::ModalDialogDriver driver;
    driver.onNext([](QWidget* shown) { qobject_cast<QDialog*>(shown)->reject(); });
    dialog->Run();
    EXPECT_TRUE(driver.handled());
    // Contains() tells a missing key from a stored empty string, which GetString() with an empty
    // default cannot.
    EXPECT_FALSE(settings.mail()->Contains("IsRegUser"));
    EXPECT_FALSE(settings.mail()->Contains("Email"));
}

TEST(EmailDialogTest, FactoryReplacesTheBuiltInDialog) {
    int calls = 0;
    // The lambda refers to the local calls, so it must not stay installed after this test.
    EmailDialogCreator::SetFactory([&calls](const auto&, const auto&, QWidget*) {
        ++calls;
        return std::unique_ptr<AbstractEmailDialog>();
    });
    Zarvel::Test::SettingsSandbox settings;
    EXPECT_EQ(EmailDialogCreator::Create(settings.mail(), nullptr, nullptr), nullptr);
    EXPECT_EQ(calls, 1);
    // An empty factory brings the built-in dialog back. The checks before it are EXPECT, not
    // ASSERT, so a failure still reaches this reset.
    EmailDialogCreator::SetFactory({});
    EXPECT_NE(EmailDialogCreator::Create(settings.mail(), nullptr, nullptr), nullptr);
    EXPECT_EQ(EmailDialogCreator::Create(nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
