// The print dialog's controls, offscreen, and the printer and paper lists of a real queue.
#include "PrintTestSupport.h"

#include <TestSupport/CupsPdfQueue.h>
#include <TestSupport/ModalDialogDriver.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace Zarvel::PDF::Testing {
namespace {

using ::Zarvel::Test::CupsPdfQueue;
using ::Zarvel::Test::ModalDialogDriver;
using PrintDialogTest = DialogTest;

// Collation only matters from the second copy on, so the box starts disabled, yet it must still
// show the stored choice. Both values run so that a box that opens the same way whatever is stored
// cannot pass.
TEST_F(PrintDialogTest, CollationFollowsTheCopiesAndKeepsItsState) {
    for (bool collate : {false, true}) {
        PrintSettings settings;
        settings.collate = collate;
        auto dialog = MakeDialog(settings);
        auto* box = Child<QCheckBox>(dialog.get(), "collateCopiesCheckbox");
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->isChecked(), collate);
        Child<QSpinBox>(dialog.get(), "copyCountSpinbox")->setValue(2);
        EXPECT_TRUE(box->isEnabled());
        // The count has to reach the fixture's printer as soon as the spin box changes, without
        // the dialog being accepted first, and the dialog's own getter has to agree with it.
        EXPECT_EQ(printer->copyCount(), 2);
        EXPECT_EQ(dialog->GetCopyCount(), 2);
    }
}

TEST_F(PrintDialogTest, StoredRangeOpensOnTheWholeDocument) {
    PrintSettings settings;
    settings.range = PrintRange::Range;
    auto dialog = MakeDialog(settings);
    // The settings carry the mode but no range text, so the field is filled from the document:
    // 1-10 for the ten pages MakeDialog gives when it is not told otherwise.
    EXPECT_EQ(Child<QLineEdit>(dialog.get(), "pageRangeEdit")->text(), QStringLiteral("1-10"));
    EXPECT_TRUE(Child<QLineEdit>(dialog.get(), "pageRangeEdit")->isEnabled());
    EXPECT_EQ(dialog->GetRangeMode(), PrintRange::Range);
}

TEST_F(PrintDialogTest, CustomScaleShowsPercentAndIgnoresTooSmallEntries) {
    struct Case {
        float factor;
        const char* shown;
    };
    // 0.53f is stored slightly below 0.53, so a hundred times it comes out just under 53. Cutting
    // off the fraction would show 52, and only rounding gives the expected 53.
    for (const Case& c : {Case{0.5f, "50"}, Case{0.53f, "53"}, Case{1.0f, "100"}}) {
        PrintSettings settings;
        settings.placement.scaleMode = PageScaleType::Custom;
        settings.placement.customScale = c.factor;
        auto dialog = MakeDialog(settings);
        EXPECT_EQ(Child<QLineEdit>(dialog.get(), "customScaleEdit")->text(), QLatin1String(c.shown));
    }
    PrintSettings settings;
    settings.placement.scaleMode = PageScaleType::Custom;
    settings.placement.customScale = 0.5f;
    auto dialog = MakeDialog(settings);
    auto* edit = Child<QLineEdit>(dialog.get(), "customScaleEdit");
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("9"));
    // 9 percent is below what the field accepts, so the earlier 0.5 stays in force while the user
    // is still typing. The next key makes it 90, which is taken as 0.9.
    EXPECT_FLOAT_EQ(dialog->GetPagePlacement().customScale, 0.5f);
    QTest::keyClicks(edit, QStringLiteral("0"));
    EXPECT_FLOAT_EQ(dialog->GetPagePlacement().customScale, 0.9f);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("500"));
    // The keys arrive one at a time: 50 replaces the 0.9 from above with 0.5, and the last 0 must
    // change nothing. A result of 5.0 would mean that 500 percent was let through.
    EXPECT_FLOAT_EQ(dialog->GetPagePlacement().customScale, 0.5f);
}

TEST_F(PrintDialogTest, ReturnPrintsAndPrinterSettingsHandsOver) {
    {
        auto dialog = MakeDialog();
        // exec() runs its own event loop and returns only once the dialog has closed, so the input
        // has to be handed to the driver beforehand. Set up after exec(), it would come too late
        // and the test would hang.
        ModalDialogDriver driver;
        driver.onNext([](QWidget* shown) { QTest::keyClick(Child<QLineEdit>(shown, "pageRangeEdit"), Qt::Key_Return); });
        // The results are a contract with the caller: 1 and 0 are QDialog's Accepted and Rejected,
        // and 2 is this dialog's own value for leaving through the printer settings button.
        EXPECT_EQ(dialog->exec(), 1);
    }
    {
        auto dialog = MakeDialog();
        ModalDialogDriver driver;
        // The button is hidden in the simple form, but click() only asks whether a button is
        // enabled, so the details need not be opened first.
        driver.onNext([](QWidget* shown) { Child<QPushButton>(shown, "printerSettingsButton")->click(); });
        EXPECT_EQ(dialog->exec(), 2);
    }
    {
        auto dialog = MakeDialog();
        ModalDialogDriver driver;
        driver.onNext([](QWidget* shown) { Child<QPushButton>(shown, "cancelButton")->click(); });
        EXPECT_EQ(dialog->exec(), 0);
    }
}

TEST_F(PrintDialogTest, DetailsToggleTextAndSizeWhileHiddenChoicesStay) {
    auto dialog = MakeDialog();
    // isVisible() is false for every child of a window that is not shown, so without this call the
    // checks for hidden widgets would pass for the wrong reason.
    dialog->show();
    auto* toggle = Child<QPushButton>(dialog.get(), "advanceButton");
    auto* scale = Child<QFrame>(dialog.get(), "scaleGroupWidget");
    EXPECT_EQ(toggle->text(), QStringLiteral("Show details"));
    EXPECT_FALSE(scale->isVisible());
    QApplication::processEvents();  // the fixed-size layout resizes on its posted request
    // The starting height serves twice: the open details must exceed it, and the dialog must come
    // back to exactly this height at the end.
    const QSize simple = dialog->size();

    toggle->click();
    QApplication::processEvents();
    EXPECT_EQ(toggle->text(), QStringLiteral("Hide details"));
    EXPECT_TRUE(scale->isVisible());
    EXPECT_TRUE(dialog->IsAdvanced());
    EXPECT_TRUE(dialog->property("Advanced").toBool());
    EXPECT_GT(dialog->size().height(), simple.height());
    // The choice is made while the details are open, so that closing them can show whether it
    // survives.
    Child<QComboBox>(dialog.get(), "pageSubsetCombobox")->setCurrentIndex(static_cast<int>(PageSubset::Odd));

    toggle->click();
    QApplication::processEvents();
    EXPECT_EQ(toggle->text(), QStringLiteral("Show details"));
    // Hiding a control must not reset it: with ten pages and the odd subset still in force, 1, 3,
    // 5, 7 and 9 remain.
    EXPECT_EQ(Pages(*dialog), (std::vector<int>{1, 3, 5, 7, 9}));
    // The subset that leaves pages out stays in sight; back at all pages it goes.
    auto* subset = Child<QComboBox>(dialog.get(), "pageSubsetCombobox");
    EXPECT_TRUE(subset->isVisible());
    EXPECT_TRUE(Child<QLabel>(dialog.get(), "pageSubsetLabel")->isVisible());
    subset->setCurrentIndex(static_cast<int>(PageSubset::All));
    QApplication::processEvents();
    EXPECT_FALSE(subset->isVisible());
    // The first height returns only when the subset row has gone as well, and only after the event
    // loop has handled the layout's posted request.
    EXPECT_EQ(dialog->size().height(), simple.height());
}

TEST_F(PrintDialogTest, EveryDialogOpensInTheSimpleFormShowingASubsetInUse) {
    for (PageSubset subset : {PageSubset::All, PageSubset::Even, PageSubset::Odd}) {
        PrintSettings settings;
        settings.subset = subset;
        auto dialog = MakeDialog(settings);
        dialog->show();
        // The number goes into the failure messages to tell which round of the loop failed.
        const int which = static_cast<int>(subset);
        EXPECT_FALSE(dialog->IsAdvanced()) << which;
        EXPECT_FALSE(Child<QFrame>(dialog.get(), "scaleGroupWidget")->isVisible()) << which;
        EXPECT_FALSE(Child<QPushButton>(dialog.get(), "printerSettingsButton")->isVisible()) << which;
        EXPECT_EQ(Child<QComboBox>(dialog.get(), "pageSubsetCombobox")->isVisible(), subset != PageSubset::All) << which;
        // Opens the details just before this dialog is destroyed. The next round then proves that
        // the expanded form is not carried over to a new dialog.
        Child<QPushButton>(dialog.get(), "advanceButton")->click();
    }
}

TEST_F(PrintDialogTest, DraggingMovesTheFramelessDialog) {
    auto dialog = MakeDialog();
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    dialog->move(100, 100);
    dialog->show();
    // Only the global position varies while the local one stays at (5, 5), so the dialog has to
    // work out its move from global coordinates. sendEvent() delivers at once, so no event loop is
    // needed between the steps.
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(5, 5), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &event);
    };
    // Read back instead of assuming (100, 100), as the window system may place a shown window
    // elsewhere.
    const QPoint start = dialog->pos();
    send(QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(340, 320), Qt::LeftButton);
    // A second move catches distances that add up twice. The pointer is now (50, 30) from the
    // press; adding the first (40, 20) again would carry the dialog to (90, 50).
    send(QEvent::MouseMove, QPoint(350, 330), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(350, 330), Qt::NoButton);
    EXPECT_EQ(dialog->pos(), start + QPoint(50, 30));
    // With the button released, a moving pointer must leave the dialog where it is.
    send(QEvent::MouseMove, QPoint(400, 400), Qt::NoButton);
    EXPECT_EQ(dialog->pos(), start + QPoint(50, 30));
}

TEST_F(PrintDialogTest, LocaleIsSetForTheStyleSheet) {
    // Has to be set before MakeDialog, since nothing later in the test tells the dialog about a
    // new locale.
    lookAndFeel->locale = "de_DE";
    auto dialog = MakeDialog();
    // An attribute selector in a style sheet tests the property of the widget it names, so setting
    // it on the dialog alone would not do for these children.
    for (const char* name : {"pageRangeEdit", "pageSubsetLabel", "pageSubsetCombobox", "pageRangeRadiobutton",
                             "paperSizeInfoLabel", "paperSizeLabel"})
        EXPECT_EQ(Child<QWidget>(dialog.get(), name)->property("Locale").toString(), QStringLiteral("de_DE")) << name;
    EXPECT_EQ(dialog->property("Locale").toString(), QStringLiteral("de_DE"));
    EXPECT_EQ(dialog->locale().name(), QStringLiteral("de_DE"));
}

// With a real CUPS queue.
class PrinterListTest : public PrintTest {
protected:
    // A skip or a fatal failure in here keeps the test body from running, so the tests can count
    // on a started queue. A machine that cannot run one skips, while a queue that should start and
    // does not is a failure.
    void SetUp() override {
        if (const QString why = CupsPdfQueue::SkipReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(queue.Start()) << queue.Error().toStdString();
    }
    CupsPdfQueue queue;
};

TEST_F(PrinterListTest, ListsTheQueueAndItsPaperSizes) {
    QPrinter printer(QPrinter::HighResolution);
    // The dialog keeps working on this printer, which is therefore declared first and destroyed
    // last.
    PrintDialog dialog(&printer, {}, 1, 10, lookAndFeel);
    auto* printers = Child<QComboBox>(&dialog, "printerNamesCombobox");
    ASSERT_EQ(printers->count(), 1);
    EXPECT_EQ(printers->currentText(), QLatin1String(CupsPdfQueue::kQueueName));
    auto* papers = Child<QComboBox>(&dialog, "paperFormatsCombobox");
    EXPECT_EQ(papers->count(), QPrinterInfo(printer).supportedPageSizes().size());
    // Guards the comparison above, which two empty lists would pass as well.
    EXPECT_GT(papers->count(), 50);
    EXPECT_EQ(papers->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(Child<QLabel>(&dialog, "paperSizeInfoLabel")->text(), QStringLiteral("210 x 297 mm"));

    papers->setCurrentText(QStringLiteral("A5"));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(Child<QLabel>(&dialog, "paperSizeInfoLabel")->text(), QStringLiteral("148 x 210 mm"));

    // A text that names no printer goes back to the current one.
    printers->setEditable(true);
    // setEditText() has an effect only on an editable box, hence the switch before it.
    printers->setEditText(QStringLiteral("Nowhere"));
    EXPECT_EQ(printers->currentText(), QLatin1String(CupsPdfQueue::kQueueName));
    EXPECT_EQ(printer.printerName(), QLatin1String(CupsPdfQueue::kQueueName));
}

TEST_F(PrinterListTest, PrintersSharingADescriptionStayApart) {
    ASSERT_TRUE(queue.AddQueue(QStringLiteral("OfficeA"), QStringLiteral("Office"))) << queue.Error().toStdString();
    ASSERT_TRUE(queue.AddQueue(QStringLiteral("OfficeB"), QStringLiteral("Office"))) << queue.Error().toStdString();
    QPrinter printer(QPrinter::HighResolution);
    PrintDialog dialog(&printer, {}, 1, 10, lookAndFeel);
    auto* printers = Child<QComboBox>(&dialog, "printerNamesCombobox");
    // Both queues are described as "Office", so the list adds the queue name in brackets;
    // otherwise the user could not tell the entries apart.
    const int second = printers->findText(QStringLiteral("Office (OfficeB)"));
    ASSERT_GE(second, 0);
    EXPECT_GE(printers->findText(QStringLiteral("Office (OfficeA)")), 0);
    // The second one is chosen on purpose: a lookup by description alone could stop at OfficeA.
    printers->setCurrentIndex(second);
    EXPECT_EQ(printer.printerName(), QStringLiteral("OfficeB"));
    EXPECT_EQ(Child<QComboBox>(&dialog, "paperFormatsCombobox")->currentText(), QStringLiteral("A4"));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
