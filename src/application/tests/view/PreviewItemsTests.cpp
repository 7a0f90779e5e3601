/*
 * Checks how the items that show page images react to what is written into them: which signals
 * they send, what size they report and which pixels they paint. A list item takes its preview
 * inside a QVariant, holds one activation on it and follows its later changes, while the thumbnail
 * and image items take a QImage directly. QSignalSpy counts the signals, and Paint renders an item
 * so that single pixels can be read. Changes that reach an item through the event loop need
 * pending events to run before they are checked.
 */
#include "ViewTestSupport.h"

#include <Foliandra/View/ImageItem.h>
#include <Foliandra/View/PageListItem.h>
#include <Foliandra/View/ThumbnailItem.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::PDF::QML;

// The variant holds a QPointer because that is the type the item's preview property is read back
// as; a raw pointer would make a variant of another type.
QVariant Value(UI::Preview* preview) { return QVariant::fromValue(QPointer<UI::Preview>(preview)); }

QImage Filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Uses up an activation to find out: the signal comes from the Deactivate that ends the last one,
// so a preview can be asked only once.
bool HadOneActivation(UI::Preview& preview) {
    QSignalSpy stopped(&preview, &UI::Preview::StopInfoFetching);
    preview.Deactivate();
    return stopped.count() == 1;
}

double ScreenRatio() {
    return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
}

TEST(PageListItemTest, RenderedPreviewWrittenTwice) {
    UI::Preview preview(0, nullptr);
    preview.Activate();  // a holder already shown elsewhere, with its image
    preview.SetImage(Filled({116, 162}, Qt::red));
    PageListItem item;
    QSignalSpy changed(&item, &PageListItem::imageChanged);

    item.setPreview(Value(&preview));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(item.haveValidImage());
    EXPECT_EQ(item.size(), QSizeF(116, 162));
    EXPECT_EQ(item.imageWidth(), 116);
    EXPECT_EQ(item.imageHeight(), 162);

    item.setPreview(Value(&preview));
    EXPECT_EQ(changed.count(), 2) << "the same preview again re-announces its image";
    // Trace: the holder's activation and the item's make two, and this call leaves one. Had the
    // second write activated again, one would still remain after the helper's call and no signal
    // would come.
    preview.Deactivate();
    EXPECT_TRUE(HadOneActivation(preview)) << "the item holds exactly one activation";
}

TEST(PageListItemTest, PreviewOfAnotherPageDeactivatesTheOld) {
    UI::Preview first(0, nullptr);
    UI::Preview second(1, nullptr);
    auto item = std::make_unique<PageListItem>();
    item->setPreview(Value(&first));
    // Created after the first write, so it counts only what the switch to the second preview
    // causes.
    QSignalSpy firstStopped(&first, &UI::Preview::StopInfoFetching);
    item->setPreview(Value(&second));
    EXPECT_EQ(firstStopped.count(), 1);
    // A variant without a preview pointer is ignored and the second preview stays in place.
    item->setPreview(QVariant(3));
    EXPECT_EQ(item->preview().value<QPointer<UI::Preview>>(), &second);
    QSignalSpy secondStopped(&second, &UI::Preview::StopInfoFetching);
    item.reset();
    EXPECT_EQ(secondStopped.count(), 1) << "destroying the item gives the activation back";
}

TEST(PageListItemTest, WithoutImageGreyUntilOneArrives) {
    UI::Preview preview(0, nullptr);
    PageListItem item;
    QSignalSpy changed(&item, &PageListItem::imageChanged);
    item.setPreview(Value(&preview));
    EXPECT_FALSE(item.haveValidImage());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Paint(item).pixelColor(50, 50), QColor(248, 248, 248, 255));

    preview.SetImage(QImage());
    // The item announces images from the event loop, so a count of zero proves something only
    // after pending events have run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0) << "a null image is not announced";

    preview.SetImage(Filled({10, 10}, Qt::blue));
    // wait() sees only signals sent while it runs, so this also requires that SetImage does not
    // announce the image before it returns.
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_TRUE(item.haveValidImage());
}

TEST(PageListItemTest, SizeHandlerTakesAnySize) {
    auto page = MakePage(100, 200);
    PageListItem item;
    item.setPreview(Value(page.get()));
    EXPECT_EQ(item.size(), QSizeF(100, 200));
    page->UpdatePageData(Rotation0, QRectF(0, 0, 0, 0));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(item.size(), QSizeF(0, 0));
}

TEST(PageListItemTest, LargerItemDrawsTheImageAtTheViewSizeFromTheTopLeft) {
    UI::Preview preview(0, nullptr);
    PageListItem item;
    item.setPreview(Value(&preview));
    preview.SetImage(Filled({58, 81}, Qt::red));
    item.setSize({200, 250});
    const QImage image = Paint(item);
    // The 58 x 81 image is drawn at twice its size, 116 x 162, so (115, 161) is its last pixel,
    // and column 117 and row 163 stay transparent.
    EXPECT_EQ(image.pixelColor(115, 161), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(117, 100)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 163)), 0);
}

// The first image is written before the spies exist; the expected counts belong to the second one
// alone.
struct ThumbnailCase {
    const char* name;
    QImage first;
    QImage second;
    int widthSignals, heightSignals;
};

TEST(ThumbnailItemTest, SignalsOfImageWrites) {
    const ThumbnailCase cases[] = {
        {"same size", Filled({120, 90}, Qt::red), Filled({120, 90}, Qt::blue), 0, 0},
        {"another width", Filled({120, 90}, Qt::red), Filled({60, 90}, Qt::blue), 1, 0},
        {"null after 120 x 90", Filled({120, 90}, Qt::red), QImage(), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThumbnailItem item;
        item.setSize({40, 30});
        item.setImage(c.first);
        QSignalSpy image(&item, &ThumbnailItem::imageChanged);
        QSignalSpy width(&item, &ThumbnailItem::imageWidthChanged);
        QSignalSpy height(&item, &ThumbnailItem::imageHeightChanged);
        item.setImage(c.second);
        // An image write is announced even when the size stays the same; width and height signal
        // separately, so 120 x 90 to 60 x 90 gives one width signal and no height signal.
        EXPECT_EQ(image.count(), 1);
        EXPECT_EQ(width.count(), c.widthSignals);
        EXPECT_EQ(height.count(), c.heightSignals);
        EXPECT_EQ(item.imageWidth(), c.second.width());
        EXPECT_EQ(Paint(item).pixelColor(20, 15), c.second.isNull() ? QColor(Qt::white) : QColor(Qt::blue));
    }
}

TEST(ImageItemTest, ImplicitSizeFollowsTheImage) {
    ImageItem item;
    QSignalSpy changed(&item, &ImageItem::imageChanged);
    item.setImage(Filled({200, 100}, Qt::red));
    EXPECT_EQ(item.implicitWidth(), 200);
    EXPECT_EQ(item.implicitHeight(), 100);
    // Writing back the item's own image is announced again, with no comparison to the old one.
    item.setImage(item.image());
    EXPECT_EQ(changed.count(), 2);
}

// Runs at ratio 1 and, in its own CTest entry, at ratio 2: the image fills the item's rectangle
// divided by the ratio, from the top left.
TEST(ImageItemTest, DrawsIntoItsRectangleDividedByTheRatio) {
    const double ratio = ScreenRatio();
    ImageItem item;
    item.setSize({200, 100});
    item.setImage(Filled({200, 100}, Qt::red));
    const QImage image = Paint(item);
    // At ratio 2 the filled part is 100 x 50, so (99, 49) is its last pixel, and (101, 20) and
    // (20, 51) lie outside.
    const int right = static_cast<int>(200 / ratio);
    const int bottom = static_cast<int>(100 / ratio);
    EXPECT_EQ(image.pixelColor(right - 1, bottom - 1), QColor(Qt::red)) << "ratio " << ratio;
    if (ratio > 1) {
        EXPECT_EQ(qAlpha(image.pixel(right + 1, 20)), 0);
        EXPECT_EQ(qAlpha(image.pixel(20, bottom + 1)), 0);
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
