/*
 * Checks, at a device pixel ratio of 2, that a frame paints an image centred and with one image
 * pixel per device pixel. The scale variable is set during static initialisation, and the test
 * then probes single pixels of a grabbed frame.
 */
#include <Slidara/ViewFrame.h>

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QImage>

namespace Zarvel::PDF::Presentation::UI {
namespace {

// The scale factor has to be known before the application object exists.
const bool kScaled = [] { return qputenv("QT_SCALE_FACTOR", "2"); }();

class OneImage : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.row() != 0)
            return {};
        // Odd sides give half logical pixels: 1001 / 2 = 500.5 is rounded up to 501.
        QImage image(1001, 701, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }
};

TEST(ViewFrameHiDpiTest, DrawsDevicePixelsCentredWithoutScaling) {
    ASSERT_TRUE(kScaled);
    ViewFrame frame;
    frame.setAutoFillBackground(true);
    frame.setPalette(QPalette(Qt::white));
    frame.resize(800, 600);
    ASSERT_EQ(frame.devicePixelRatio(), 2);
    OneImage model;
    frame.SetModel(&model);
    frame.SetCurrentIndex(0);

    const QImage shot = frame.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(1600, 1200));
    const auto red = [&shot](int x, int y) { return shot.pixelColor(2 * x, 2 * y) == QColor(Qt::red); };
    // The target is 501 × 351 logical pixels at (150, 125).
    EXPECT_TRUE(red(150, 125));
    // Logical (650, 475) is device (1300, 950), exactly the image's last pixel: 300 + 1000 and 250
    // + 700.
    EXPECT_TRUE(red(150 + 500, 125 + 350));
    EXPECT_FALSE(red(149, 125));
    EXPECT_FALSE(red(150, 124));
    EXPECT_FALSE(red(150 + 501, 125 + 350));
    EXPECT_FALSE(red(150 + 500, 125 + 351));
}

}  // namespace
}  // namespace Zarvel::PDF::Presentation::UI
