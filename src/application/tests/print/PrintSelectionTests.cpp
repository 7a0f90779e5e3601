// Which pages the print dialog prints, and the scale its preview reports.
#include "PrintTestSupport.h"

#include <Foliandra/Print/PrintPreview.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace Zarvel::PDF::Testing {
namespace {

// Both ends are included; a last page before the first gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> pages;
    for (int page = first; page <= last; ++page)
        pages.push_back(page);
    return pages;
}

TEST(ParsePageRangeTest, ReadsItemsOfTheDocument) {
    struct Case {
        const char* text;
        std::vector<int> pages;
    };
    // Read against ten pages: 7-15 is cut to 7-10, 0-2 loses its page 0, and a range written
    // backwards counts as if written forwards. Text that is incomplete, empty or wholly outside
    // the document gives no pages, and no error is reported.
    const Case cases[] = {
        {"1-3,5,7-15", {1, 2, 3, 5, 7, 8, 9, 10}},
        {"7-3", {3, 4, 5, 6, 7}},
        {"1, 3", {1, 3}},
        {"3,3,2-4", {2, 3, 4}},
        {"12", {}},
        {"3-", {}},
        {"0-2", {1, 2}},
        {"11-20", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The set merges repeated pages and sorts them, so 3,3,2-4 gives 2, 3, 4. The order typed
        // does not survive.
        const std::set<int> parsed = ParsePageRange(QString::fromLatin1(c.text), 10);
        EXPECT_EQ(std::vector<int>(parsed.begin(), parsed.end()), c.pages) << c.text;
    }
}

using PageSelectionTest = DialogTest;

TEST_F(PageSelectionTest, RangeTextAndSubsetGiveThePageList) {
    struct Case {
        const char* text;
        PageSubset subset;
        std::vector<int> pages;
    };
    // Two kinds of emptiness are kept apart. Text that yields no page falls back to the current
    // page, 4, whereas readable text whose pages the subset removes stays empty, as 1,3 with even
    // pages does. The subset applies only to more than one page, so page 3 alone prints even under
    // Even.
    const Case cases[] = {
        {"1-3,5,7-15", PageSubset::All, {1, 2, 3, 5, 7, 8, 9, 10}},
        {"7-3", PageSubset::All, Range(3, 7)},
        {"1, 3", PageSubset::All, {1, 3}},
        {"3,3,2-4", PageSubset::All, Range(2, 4)},
        {"12", PageSubset::All, {4}},  // nothing readable: the current page
        {"3-", PageSubset::All, {4}},
        {"1-6", PageSubset::Even, {2, 4, 6}},
        {"1-6", PageSubset::Odd, {1, 3, 5}},
        {"3", PageSubset::Even, {3}},  // a single page is never filtered
        {"1,3", PageSubset::Even, {}},
    };
    for (const Case& c : cases) {
        PrintSettings settings;
        settings.range = PrintRange::Range;
        settings.subset = c.subset;
        // Page 4 of 10 is current, which makes the fallback page different from the first page.
        auto dialog = MakeDialog(settings, 4, 10);
        // setText() emits textChanged() but not textEdited(), so the dialog has to react to the
        // former for these checks to hold.
        Child<QLineEdit>(dialog.get(), "pageRangeEdit")->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(Pages(*dialog), c.pages) << c.text;
        EXPECT_EQ(Child<QPushButton>(dialog.get(), "printButton")->isEnabled(), !c.pages.empty()) << c.text;
        // The preview pages through exactly the pages that print, and asks for none when none will.
        const int count = static_cast<int>(c.pages.size());
        EXPECT_EQ(Child<QLabel>(dialog.get(), "pageCountInfoLabel")->text(), QStringLiteral("/ %1").arg(count)) << c.text;
        // The preview stands on the first page that prints, not on the document's current page; 0
        // means there is none.
        EXPECT_EQ(dialog->GetPreviewPageNumber(), c.pages.empty() ? 0 : c.pages.front()) << c.text;
        EXPECT_EQ(Child<PrintPreviewWidget>(dialog.get(), "printPreviewWidget")->GetMessage(),
                  c.pages.empty() ? QStringLiteral("No pages to print") : QString())
            << c.text;
        // Created after the text was set, so it counts only what the explicit update below asks
        // for.
        QSignalSpy paints(dialog.get(), &PrintDialog::paintRequested);
        dialog->UpdatePreview();
        EXPECT_EQ(paints.count(), c.pages.empty() ? 0 : 1) << c.text;
    }
}

TEST_F(PageSelectionTest, AllAndCurrentIgnoreTheText) {
    PrintSettings settings;
    auto dialog = MakeDialog(settings, 4, 10);
    EXPECT_EQ(Pages(*dialog), Range(1, 10));
    Child<QRadioButton>(dialog.get(), "currentPageRadiobutton")->setChecked(true);
    EXPECT_EQ(Pages(*dialog), std::vector<int>{4});
    // Choosing the current page also writes its number into the range field.
    EXPECT_EQ(Child<QLineEdit>(dialog.get(), "pageRangeEdit")->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog->GetPreviewPageNumber(), 4);
}

TEST_F(PageSelectionTest, AnEmptyListLetsNothingPrint) {
    PrintSettings settings;
    settings.range = PrintRange::Range;
    settings.subset = PageSubset::Even;
    auto dialog = MakeDialog(settings, 1, 10);
    dialog->show();
    // Pages 1 and 3 are both odd, so the even subset leaves nothing.
    Child<QLineEdit>(dialog.get(), "pageRangeEdit")->setText(QStringLiteral("1,3"));
    ASSERT_TRUE(Pages(*dialog).empty());
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    // Return in this field normally accepts the dialog. With an empty list it must neither accept
    // nor close it, since the caller would then start a job without pages.
    QTest::keyClick(Child<QLineEdit>(dialog.get(), "pageRangeEdit"), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PageSelectionTest, TwoPagesFilteredToOneDisableTheSubset) {
    PrintSettings settings;
    settings.subset = PageSubset::Even;
    auto dialog = MakeDialog(settings, 1, 2);
    auto* subset = Child<QComboBox>(dialog.get(), "pageSubsetCombobox");
    auto* subsetLabel = Child<QLabel>(dialog.get(), "pageSubsetLabel");
    EXPECT_TRUE(subset->isEnabled());  // nothing applies the rules while the dialog is built
    // Changing the mode makes the dialog apply its rules, which building it did not. Of the two
    // pages, the even subset leaves only page 2.
    Child<QRadioButton>(dialog.get(), "pageRangeRadiobutton")->setChecked(true);
    EXPECT_EQ(Pages(*dialog), std::vector<int>{2});
    EXPECT_FALSE(subset->isEnabled());
    EXPECT_FALSE(subsetLabel->isEnabled());
    Child<QLineEdit>(dialog.get(), "pageRangeEdit")->setText(QStringLiteral("1,2"));
    EXPECT_TRUE(subset->isEnabled());
    EXPECT_TRUE(subsetLabel->isEnabled());
    // The list is {2} as before, yet the subset is now enabled, so its state cannot be told from
    // the filtered list alone.
    EXPECT_EQ(Pages(*dialog), std::vector<int>{2});
}

TEST_F(PageSelectionTest, PreviewScaleAgainstThePaper) {
    struct Case {
        const char* what;
        QSizeF document;
        PageScaleType mode;
        bool landscapePrinter;
        int percent;
    };
    // Sizes in points, as the engine gives pages; the printer's paper is A4.
    const QSizeF a4(595, 842), letter(612, 792), a5(420, 595), a3(842, 1191);
    // Fitting takes the smaller of the two ratios and cuts the percentage. Letter gives 595/612 =
    // 0.972, so 97; A3 gives 595/842 = 0.707, so 70; A5 gives 842/595 = 1.415, so 141. Fitting to
    // the printable area never enlarges, which keeps A5 at 100. On landscape paper the upright A4
    // page is limited by its height, 595/842 again.
    const Case cases[] = {
        {"A4 actual", a4, PageScaleType::ActualSize, false, 100},
        {"A4 fit", a4, PageScaleType::FitToPage, false, 100},
        {"A4 printable", a4, PageScaleType::FitToPrintableArea, false, 100},
        {"A4 custom", a4, PageScaleType::Custom, false, 50},
        {"Letter fit", letter, PageScaleType::FitToPage, false, 97},
        {"Letter printable", letter, PageScaleType::FitToPrintableArea, false, 97},
        {"A5 fit", a5, PageScaleType::FitToPage, false, 141},
        {"A5 printable", a5, PageScaleType::FitToPrintableArea, false, 100},
        {"A3 fit", a3, PageScaleType::FitToPage, false, 70},
        {"A3 printable", a3, PageScaleType::FitToPrintableArea, false, 70},
        {"A4 on landscape", a4, PageScaleType::FitToPage, true, 70},
    };
    for (const Case& c : cases) {
        PrintSettings settings;
        settings.placement.scaleMode = c.mode;
        // Set in every case, so the others also show that a stored custom scale has no effect
        // outside the custom mode.
        settings.placement.customScale = 0.5f;
        // All cases share the fixture's printer, so portrait is set explicitly too, and before the
        // dialog is built on it.
        printer->setPageOrientation(c.landscapePrinter ? QPageLayout::Landscape : QPageLayout::Portrait);
        auto dialog = MakeDialog(settings);
        dialog->SetPreviewScaleInfo(c.document);
        const QString info = Child<QLabel>(dialog.get(), "scaleInfoLabel")->text();
        EXPECT_TRUE(info.startsWith(QStringLiteral("Scale: %1 %").arg(c.percent))) << c.what << ": " << info.toStdString();
        // The paper as it lies in the printer, the page as it is.
        EXPECT_TRUE(info.contains(c.landscapePrinter ? QStringLiteral("Paper: 29.7 x 21.0 cm")
                                                     : QStringLiteral("Paper: 21.0 x 29.7 cm")))
            << c.what << ": " << info.toStdString();
        // 595 points are 595 / 72 * 2.54 = 20.99 cm, shown as 21.0. The page stays upright in this
        // text even when the paper lies in landscape.
        if (c.document == a4) {
            EXPECT_TRUE(info.contains(QStringLiteral("Document: 21.0 x 29.7 cm"))) << c.what << ": " << info.toStdString();
        }
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
