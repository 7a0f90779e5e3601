/*
 * Runs the function that asks the user to agree to usage statistics against sandboxed product
 * settings, one pass per table row. A row seeds up to two stored flags, arms a driver that checks
 * and answers the message box, calls the function, then compares the flags left in the settings.
 * The driver has to be armed before the call, because the box is modal and the call returns only
 * once something closes it.
 */
#include "RequestAppStoreStatistics.h"

#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <optional>

namespace {

using namespace Zarvel::App;
using Zarvel::Test::ModalDialogDriver;
using Zarvel::Test::SettingsSandbox;

constexpr char kFirstShow[] = "is_first_show_appstore_statistic";

// An unset optional means the key is absent, which is a different state from a stored false. In
// the "statistics already on" row, firstShowAfter is unset, so the first-show key must not be
// created at all.
struct PromptCase {
    const char* name;
    std::optional<bool> sendStatistics;  // stored before, when set
    std::optional<bool> firstShow;
    // None means that no box may appear for the row; the other values are the ways of closing it.
    enum Answer { None, Agree, Escape, Enter } answer;
    std::optional<bool> sendAfter;  // unset: not written
    std::optional<bool> firstShowAfter;
};

TEST(ConsentPromptTest, AsksOnceAndStoresTheAnswer) {
    const PromptCase cases[] = {
        {"agree on fresh settings", {}, {}, PromptCase::Agree, true, false},
        {"escape disagrees", {}, {}, PromptCase::Escape, false, false},
        {"enter picks the default, disagree", {}, true, PromptCase::Enter, false, false},
        {"statistics already on", true, {}, PromptCase::None, true, {}},
        {"answered before", false, false, PromptCase::None, false, false},
    };
    for (const PromptCase& c : cases) {
        SettingsSandbox settings;
        const auto product = settings.product();
        if (c.sendStatistics) {
            product->SetBool("sendStatistics", *c.sendStatistics);
        }
        if (c.firstShow) {
            product->SetBool(kFirstShow, *c.firstShow);
        }
        ModalDialogDriver driver;  // stops polling when it goes
        driver.onNext([&c](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), "requestAppStoreStatistics");
            EXPECT_EQ(box->windowTitle(), "Attention");
            EXPECT_EQ(box->text(), "Help improve Zarvel software by automatically sending anonymous usage stats");
            EXPECT_EQ(box->button(QMessageBox::Ok)->text(), "Agree");
            EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "Disagree");
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
            EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
            // Key events go to the widget with the focus. The box itself takes them when no child
            // has it, as focusWidget() is then null.
            QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
            switch (c.answer) {
            case PromptCase::Agree:
                box->button(QMessageBox::Ok)->click();
                break;
            case PromptCase::Escape:
                QTest::keyClick(focus, Qt::Key_Escape);
                break;
            case PromptCase::Enter:
                QTest::keyClick(focus, Qt::Key_Return);
                break;
            // Reached only if a box came unexpectedly. Rejecting it lets the call return, and the
            // handled() check below then fails for this row.
            case PromptCase::None:
                box->reject();
                break;
            }
        });
        RequestAppStoreStatistics(product);
        EXPECT_EQ(driver.handled(), c.answer != PromptCase::None) << c.name;
        // Checks Contains first, since GetBool with a default of false could not tell a missing
        // key from a stored false.
        const auto stored = [&product](const char* key) -> std::optional<bool> {
            return product->Contains(key) ? std::optional<bool>(product->GetBool(key, false)) : std::nullopt;
        };
        EXPECT_EQ(stored("sendStatistics"), c.sendAfter) << c.name;
        EXPECT_EQ(stored(kFirstShow), c.firstShowAfter) << c.name;
    }
}

}  // namespace
