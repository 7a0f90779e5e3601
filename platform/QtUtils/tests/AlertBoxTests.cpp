/*
 * Checks AlertBox as a message box: what its constructor passes on, which button Exec returns for
 * each way of closing, and whether Show blocks. Exec runs a modal loop, so those tests give a
 * ModalDialogDriver its action beforehand and then confirm through handled() that it ran.
 */
#include <QtUtils/AlertBox.h>

#include <TestSupport/ModalDialogDriver.h>

#include <gtest/gtest.h>

#include <QTest>

using Zarvel::Test::ModalDialogDriver;
using Zarvel::Util::AlertBox;

// No level shows the platform's stock icon; the program's pictures are its own resources.
TEST(AlertBoxTest, NoStockIconAndArgumentsReachTheBox) {
    QWidget parent;
    for (const AlertBox::Level level : {AlertBox::Information, AlertBox::Critical, AlertBox::Warning}) {
        // Names the level in a failure message, since the same checks run for all three.
        SCOPED_TRACE(level);
        AlertBox box(level, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel, &parent,
                     Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.windowTitle(), "Title");
        EXPECT_EQ(box.text(), "Text");
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.parentWidget(), &parent);
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        EXPECT_EQ(box.textFormat(), Qt::AutoText);
    }
    // Without a title the title bar shows nothing, not the program's internal name.
    EXPECT_EQ(AlertBox(AlertBox::Information, "", "Text", QMessageBox::Ok).windowTitle(), " ");
}

TEST(AlertBoxTest, ExecReturnsTheClickedButton) {
    ModalDialogDriver driver;
    // Has to be set before Exec, which does not return until something closes the box.
    driver.clickOnNext(QMessageBox::Ok);
    AlertBox box(AlertBox::Information, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.Exec(), QMessageBox::Ok);
    EXPECT_TRUE(driver.handled());
}

// Cancel acts as the escape button, so the Escape key and closing the window both have to return
// it, though neither clicks it.
TEST(AlertBoxTest, EscapeAndCloseGiveTheEscapeButton) {
    const struct {
        const char* name;
        std::function<void(QWidget*)> dismiss;
    } ways[] = {
        {"escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"close", [](QWidget* box) { box->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ModalDialogDriver driver;
        driver.onNext(way.dismiss);
        AlertBox box(AlertBox::Warning, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.Exec(), QMessageBox::Cancel);
        EXPECT_TRUE(driver.handled());
    }
}

TEST(AlertBoxTest, ClosedBoxWithoutEscapeButtonGivesNoButton) {
    ModalDialogDriver driver;
    // Save and Ok both accept, so Qt finds no escape button, and a QMessageBox without one ignores
    // close(). Calling reject() ends the dialog anyway, with no button clicked.
    driver.onNext([](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); });
    AlertBox box(AlertBox::Critical, "Title", "Text", QMessageBox::Save | QMessageBox::Ok);
    EXPECT_EQ(box.Exec(), QMessageBox::NoButton);
}

// Returning from Show with the box still visible proves that no modal loop ran. The argument
// decides whether the box is modal.
TEST(AlertBoxTest, ShowDoesNotBlock) {
    AlertBox box(AlertBox::Information, "Title", "Text", QMessageBox::Ok);
    box.Show(false);
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(box.isModal());
    // Hidden before the second Show, because a change of modality does not take effect on a window
    // already on screen.
    box.close();
    box.Show(true);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.isModal());
}
