// The print preview pane: navigation, information, and the sheet it paints.
#include <Foliandra/Print/PrintPreview.h>

#include "PrintTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace Zarvel::PDF::Testing {
namespace {

TEST(PrintPreviewTest, NavigationStaysInsideThePageCount) {
    struct Case {
        const char* what;
        int count, current;
        std::function<void(PrintPreview&)> act;
        // The page and the number of paint requests expected after the action.
        int page, requests;
    };
    // A count below the current page moves to the new last page and asks for it once. A count of 0
    // gives page 0 and asks for nothing, even on a refresh. Going on from 0 to 3 lands on page 3
    // without a request, so whoever refills an empty pane has to ask for the painting. Page 0 and
    // page 11 of 10 are ignored, not moved to the nearest page, while setting the same page asks
    // again.
    const Case cases[] = {
        {"count 3 on page 5", 10, 5, [](PrintPreview& p) { p.SetPageCount(3); }, 3, 1},
        {"count 0", 10, 5, [](PrintPreview& p) { p.SetPageCount(0); }, 0, 0},
        {"count 0, then refresh and the last page", 10, 5,
         [](PrintPreview& p) {
             p.SetPageCount(0);
             p.Refresh();
             p.SetCurrentPage(1);
         },
         0, 0},
        {"count 0, then 3", 10, 5,
         [](PrintPreview& p) {
             p.SetPageCount(0);
             p.SetPageCount(3);
         },
         3, 0},
        {"page 0", 10, 5, [](PrintPreview& p) { p.SetCurrentPage(0); }, 5, 0},
        {"page count + 1", 10, 5, [](PrintPreview& p) { p.SetCurrentPage(11); }, 5, 0},
        {"the same page", 10, 5, [](PrintPreview& p) { p.SetCurrentPage(5); }, 5, 1},
        {"refresh", 10, 5, [](PrintPreview& p) { p.Refresh(); }, 5, 1},
    };
    for (const Case& c : cases) {
        PrintPreview pane;
        pane.SetPageCount(c.count);
        pane.SetCurrentPage(c.current);
        // Attached only after the setup, whose own requests must not be counted.
        QSignalSpy requests(&pane, &PrintPreview::paintRequested);
        c.act(pane);
        EXPECT_EQ(pane.GetCurrentPage(), c.page) << c.what;
        EXPECT_EQ(requests.count(), c.requests) << c.what;
    }
}

TEST(PrintPreviewTest, ButtonsFollowThePosition) {
    struct Case {
        int count;
        bool first, prev, next, last;
    };
    // Setting the count alone leaves the pane on page 1, so with three pages only the forward
    // buttons work, and with one page none do.
    for (const Case& c : {Case{1, false, false, false, false}, Case{3, false, false, true, true}}) {
        PrintPreview pane;
        pane.SetPageCount(c.count);
        EXPECT_EQ(Child<QPushButton>(&pane, "toFirstPageButton")->isEnabled(), c.first) << c.count;
        EXPECT_EQ(Child<QPushButton>(&pane, "toPrevPageButton")->isEnabled(), c.prev) << c.count;
        EXPECT_EQ(Child<QPushButton>(&pane, "toNextPageButton")->isEnabled(), c.next) << c.count;
        EXPECT_EQ(Child<QPushButton>(&pane, "toLastPageButton")->isEnabled(), c.last) << c.count;
        EXPECT_EQ(Child<QLabel>(&pane, "pageCountInfoLabel")->text(), QStringLiteral("/ %1").arg(c.count));
    }
    PrintPreview pane;
    pane.SetPageCount(3);
    Child<QPushButton>(&pane, "toLastPageButton")->click();
    EXPECT_EQ(pane.GetCurrentPage(), 3);
    Child<QPushButton>(&pane, "toPrevPageButton")->click();
    EXPECT_EQ(pane.GetCurrentPage(), 2);
    // Stepping back from the last page has to enable the forward button again.
    EXPECT_TRUE(Child<QPushButton>(&pane, "toNextPageButton")->isEnabled());
}

TEST(PrintPreviewTest, InformationInCentimetres) {
    PrintPreview pane;
    // The paper comes first here but last in the text. The pane prints the percentage as given and
    // pads sizes to one decimal, so 21 reads 21.0.
    pane.SetInfo(QSizeF(21, 29.7), QSizeF(14.8, 21), 141);
    EXPECT_EQ(Child<QLabel>(&pane, "scaleInfoLabel")->text(),
              QStringLiteral("Scale: 141 % \nDocument: 14.8 x 21.0 cm \nPaper: 21.0 x 29.7 cm"));
}

TEST(PrintPreviewTest, ColourPropertiesTakeNamesAndRgbText) {
    struct Case {
        const char* text;
        const char* result;
    };
    // Results read alpha first: 60 is 3c. A colour part above 255 or a missing part refuses the
    // whole text, and the default #32000000 stays. Too large an alpha is limited instead: 999
    // becomes ff, followed by 10, 20 and 30 as 0a, 14 and 1e.
    const Case cases[] = {
        {"rgba(0, 0, 0, 60)", "#3c000000"},
        {"rgb(300, 0, 0)", "#32000000"},  // unchanged
        {"rgba(10, 20)", "#32000000"},
        {"rgba(10, 20, 30, 999)", "#ff0a141e"},
        {"#80112233", "#80112233"},
        {"red", "#ffff0000"},
        {"nonsense", "#32000000"},
    };
    for (const Case& c : cases) {
        // A fresh widget for each case, so that a refused text shows the default and not the
        // previous case's colour.
        PrintPreviewWidget widget;
        widget.setProperty("shadowColor", QString::fromLatin1(c.text));
        EXPECT_EQ(widget.property("shadowColor").toString(), QLatin1String(c.result)) << c.text;
    }
    EXPECT_EQ(ParseRgbColor(QStringLiteral("rgba(1,2,3,4)")), QColor(1, 2, 3, 4));
    // An invalid colour is how the parser reports text it cannot read.
    EXPECT_FALSE(ParseRgbColor(QStringLiteral("rgb(1,x,3)")).isValid());
    PrintPreviewWidget widget;
    widget.setProperty("shadowBlurRadius", -4);
    // A negative radius is raised to 0.
    EXPECT_EQ(widget.property("shadowBlurRadius").toInt(), 0);
}

TEST(PrintPreviewTest, SheetKeepsThePaperProportionsCentred) {
    PrintPreviewWidget widget;
    widget.setProperty("paperBackground", QStringLiteral("#ff0000"));
    widget.resize(200, 400);
    widget.SetPaperSize(QSize(842, 595));
    const QImage shot = widget.grab().toImage();
    // Starts null and grows by each red pixel, ending as the bounding box of the sheet.
    QRect red;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 0, 0))
                red |= QRect(x, y, 1, 1);
    // The width is the limit: 200 * 595 / 842 = 141.3, cut to 141. Centring leaves (400 - 141) / 2
    // = 129.5 above the sheet, cut to 129.
    EXPECT_EQ(red, QRect(0, 129, 200, 141));

    // Too small for the shadow's room: nothing at all.
    widget.setProperty("shadowBlurRadius", 10);
    widget.resize(15, 15);
    const QImage tiny = widget.grab().toImage();
    for (int y = 0; y < tiny.height(); ++y)
        for (int x = 0; x < tiny.width(); ++x)
            ASSERT_NE(tiny.pixel(x, y), qRgb(255, 0, 0));
}

TEST(PrintPreviewTest, PageImageIsScaledIntoTheSheetAndCleared) {
    PrintPreview pane;
    pane.resize(300, 400);
    // Showing the pane lays out its children; before that the widget's rectangle, used for the
    // centre below, would not have its real size.
    pane.show();
    auto* widget = Child<PrintPreviewWidget>(&pane, "printPreviewWidget");
    pane.SetPaperSize(QSize(100, 100));
    QImage page(50, 50, QImage::Format_RGB32);
    page.fill(Qt::blue);
    pane.SetImage(page);
    const QPoint centre = widget->rect().center();
    // Image and paper are both square, so the scaled page covers the middle of the sheet.
    EXPECT_EQ(widget->grab().toImage().pixel(centre), qRgb(0, 0, 255));
    pane.SetImage(QImage());
    // A null image has to bring back the white paper, not leave the last page standing.
    EXPECT_EQ(widget->grab().toImage().pixel(centre), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
