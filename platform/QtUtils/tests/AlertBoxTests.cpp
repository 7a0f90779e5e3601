#include <QtUtils/AlertBox.h>

#include <TestSupport/ModalDialogDriver.h>

#include <gtest/gtest.h>

#include <QTest>

using Zarvel::Test::ModalDialogDriver;
using Zarvel::Util::AlertBox;

TEST(AlertBoxTest, LevelPicksTheIconAndArgumentsReachTheBox) {
    const struct {
        AlertBox::Level level;
        QMessageBox::Icon icon;
    } cases[] = {
        {AlertBox::Information, QMessageBox::Information},
        {AlertBox::Critical, QMessageBox::Critical},
        {AlertBox::Warning, QMessageBox::Warning},
    };
    QWidget parent;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.level);
        AlertBox box(item.level, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel, &parent,
                     Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        EXPECT_EQ(box.icon(), item.icon);
        EXPECT_EQ(box.windowTitle(), "Title");
        EXPECT_EQ(box.text(), "Text");
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.parentWidget(), &parent);
        EXPECT_TRUE(box.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        EXPECT_EQ(box.textFormat(), Qt::AutoText);
    }
}

TEST(AlertBoxTest, ExecReturnsTheClickedButton) {
    ModalDialogDriver driver;
    driver.clickOnNext(QMessageBox::Ok);
    AlertBox box(AlertBox::Information, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.Exec(), QMessageBox::Ok);
    EXPECT_TRUE(driver.handled());
}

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
    driver.onNext([](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); });
    AlertBox box(AlertBox::Critical, "Title", "Text", QMessageBox::Save | QMessageBox::Ok);
    EXPECT_EQ(box.Exec(), QMessageBox::NoButton);
}

TEST(AlertBoxTest, ShowDoesNotBlock) {
    AlertBox box(AlertBox::Information, "Title", "Text", QMessageBox::Ok);
    box.Show(false);
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(box.isModal());
    box.close();
    box.Show(true);
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.isModal());
}
