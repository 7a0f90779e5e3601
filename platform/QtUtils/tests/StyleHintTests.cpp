/*
 * Checks that setting a style hint on a widget makes the matching style sheet rule take effect
 * within the call.
 */
#include <QtUtils/StyleHint.h>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QVariant>

namespace Zarvel::Util {
namespace {

TEST(StyleHintTest, SheetRulesForTheHintApplyAtOnce) {
    QPushButton button;
    button.setStyleSheet("QPushButton { color: #010101; } QPushButton[styleHint=\"activeButton\"] { color: #0000ff; }");
    // Applies the sheet to the palette without the button being shown.
    button.ensurePolished();
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor("#010101"));
    applyStyleHint(&button, "activeButton");
    EXPECT_EQ(button.property(kStyleHintProperty).toString(), "activeButton");
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor("#0000ff"));
    // A null widget must be accepted and ignored.
    applyStyleHint(nullptr, "activeButton");
}

}  // namespace
}  // namespace Zarvel::Util
