/*
 * Paints a dashed border and a colour plane into images without any window and checks single
 * pixels, and sends the plane mouse events to follow its marker. On the plane, saturation grows
 * from left to right and value falls from top to bottom. The plane's colour is the pixel under the
 * marker, so setting a colour or pressing the mouse moves the marker, and reading the colour back
 * goes through the painted plane. Expected colours are therefore worked out from pixel positions.
 */
#include <Foliandra/QML/ColorPlaneWidget.h>
#include <Foliandra/QML/DashedBorderRect.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

namespace Zarvel::PDF::QML {
namespace {

// Calls paint directly on a transparent image of the item's size, so an alpha of 0 means that the
// item drew nothing there. The item needs a size first, or there is no image to paint on.
template <typename Item>
QImage Paint(Item& item) {
    QImage image(item.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

// Compares red, green and blue one by one and ignores alpha.
bool Near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(DashedBorderRectTest, DashesLieOnTheInsetRoundedOutline) {
    DashedBorderRect rect;
    rect.setSize({100, 50});
    rect.setBorderWidth(1);
    rect.setRadius(12);
    rect.setColor(Qt::red);
    // The outline is inset by the border width on each side: 100 - 2 = 98 and 50 - 2 = 48.
    EXPECT_EQ(rect.boundingRect(), QRectF(1, 1, 98, 48));

    const QImage image = Paint(rect);
    int onOutline = 0;
    int offOutline = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) {
                continue;
            }
            // Distance from the rounded rectangle (1, 1, 98, 48) with radius 12.
            const double cx = std::clamp(x + 0.5, 13.0, 87.0);
            // The corner arcs have their centres 12 inside the outline, at x 13 and 87 and y 13
            // and 37. Clamping finds the nearest point between these centres, which lies 12 from
            // the outline. Pixel (50, 1) has its centre at (50.5, 1.5), 11.5 from (50.5, 13), so
            // it is 0.5 off the outline.
            const double cy = std::clamp(y + 0.5, 13.0, 37.0);
            const double distance = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - 12.0);
            (distance <= 1.5 ? onOutline : offOutline)++;
        }
    }
    EXPECT_GT(onOutline, 100);
    EXPECT_EQ(offOutline, 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 25)), 0) << "the interior stays transparent";
    // Dashed: some outline pixels along the straight top edge are left out.
    int gaps = 0;
    // These columns lie between the corner arcs, where the top edge is straight, so a transparent
    // pixel in row 1 is a gap and not a curve.
    for (int x = 14; x < 86; ++x) {
        gaps += qAlpha(image.pixel(x, 1)) == 0 ? 1 : 0;
    }
    EXPECT_GT(gaps, 5);
}

class ColorPlaneTest : public ::testing::Test {
protected:
    ColorPlaneTest() { plane.setSize({212, 144}); }
    void Mouse(QEvent::Type type, QPoint position, Qt::MouseButtons buttons) {
        // The button list is the state after the event, which is why a release passes no button.
        // sendEvent delivers at once, so the result can be checked on return.
        QMouseEvent event(type, position, position, position, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&plane, &event);
    }
    // The painted ring's colour, probed at its right-hand side.
    QColor Ring(const QImage& image, QPoint marker) { return image.pixelColor(marker + QPoint(8, 0)); }

    ColorPlaneWidget plane;
};

TEST_F(ColorPlaneTest, FreshItemPaintsNothing) {
    const QImage image = Paint(plane);
    EXPECT_EQ(image.pixelColor(100, 70).alpha(), 0);
    EXPECT_FALSE(plane.hsvColor().isValid());
    EXPECT_EQ(plane.borderColor(), QColor("#000000"));
}

TEST_F(ColorPlaneTest, HuePaintsThePlaneWithoutMarker) {
    QSignalSpy changed(&plane, &ColorPlaneWidget::hsvColorChanged);
    plane.setHue(0.5);
    EXPECT_EQ(changed.count(), 0) << "no marker yet";
    const QImage image = Paint(plane);
    EXPECT_TRUE(Near(image.pixelColor(200, 10), QColor(0, 255, 255), 20));  // full saturation, light
    const QColor left = image.pixelColor(3, 72);  // no saturation: grey
    EXPECT_NEAR(left.red(), left.blue(), 8);
    EXPECT_TRUE(Near(image.pixelColor(106, 135), QColor(0, 0, 0), 30));       // no value
    // About half saturation and half value of cyan: red near 64, green and blue near 128.
    const QColor middle = image.pixelColor(106, 72);
    EXPECT_LT(middle.red(), middle.green());
    EXPECT_NEAR(middle.green(), middle.blue(), 3);
}

TEST_F(ColorPlaneTest, GreyKeepsThePlaneAndMovesTheMarkerToTheLeft) {
    plane.setHue(0.5);
    const QImage before = Paint(plane);
    plane.setHsvColor(QColor(128, 128, 128));
    // Grey has no hue, so the property reads -1 while the plane goes on showing the hue set
    // before.
    EXPECT_DOUBLE_EQ(plane.hue(), -1.0);
    const QImage after = Paint(plane);
    EXPECT_EQ(after.pixelColor(200, 10), before.pixelColor(200, 10));
    const QPoint marker(0, static_cast<int>(std::lround((1.0 - QColor(128, 128, 128).valueF()) * 143)));
    // The old plane's pixel under the marker: no saturation, the grey's value.
    const QColor picked = plane.hsvColor();
    // 128 / 255 is about 0.502, and (1 - 0.502) × 143 = 71.2 rounds to row 71. That row's value is
    // 1 - 71 / 143, about 128 again, hence the small tolerance.
    EXPECT_EQ(marker.y(), 71);
    EXPECT_NEAR(picked.red(), 128, 2);
    EXPECT_EQ(picked.red(), picked.green());
    EXPECT_EQ(picked.red(), picked.blue());
}

TEST_F(ColorPlaneTest, PressMovesTheMarkerButKeepsItsColour) {
    plane.setHsvColor(QColor::fromHsvF(0.5, 1.0, 1.0));  // marker top right, ring red (inverse of cyan)
    QSignalSpy changed(&plane, &ColorPlaneWidget::hsvColorChanged);
    const QPoint spot(60, 100);
    Mouse(QEvent::MouseButtonPress, spot, Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    const QImage pressed = Paint(plane);
    // The ring is drawn at the new spot but still in the inverse of the old cyan. The inverse of
    // the plane's colour at (60, 100) would be about (200, 178, 178), which this check rejects.
    EXPECT_TRUE(Near(Ring(pressed, spot), QColor(255, 0, 0), 90)) << Ring(pressed, spot).name().toStdString();

    Mouse(QEvent::MouseButtonRelease, spot, Qt::NoButton);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).value<QColor>(), changed.at(1).at(0).value<QColor>());
}

TEST_F(ColorPlaneTest, DragClampsToTheBorderAndResizeKeepsTheMarker) {
    plane.setHue(0.0);
    Mouse(QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {500, -40}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {500, -40}, Qt::NoButton);
    // The point is clamped to (211, 0), full saturation and value. QColor also compares the colour
    // model, so the expected HSV colour is converted to RGB.
    EXPECT_EQ(plane.hsvColor(), QColor::fromHsvF(0.0, 1.0, 1.0).toRgb());  // top right pixel

    plane.setSize({100, 100});
    const QImage image = Paint(plane);
    EXPECT_EQ(image.size(), QSize(100, 100));
    EXPECT_TRUE(Near(image.pixelColor(95, 5), QColor(255, 0, 0), 30));
    EXPECT_FALSE(plane.hsvColor().isValid()) << "the marker stayed at (211, 0), now off the plane";
}

TEST_F(ColorPlaneTest, OnePixelPlaneHasNoDivisionByZero) {
    plane.setSize({1, 1});
    plane.setHsvColor(QColor::fromHsvF(0.25, 0.5, 0.5));
    // With one pixel, width - 1 and height - 1 are both 0. The only pixel stands for no saturation
    // and full value, so white comes back instead of the colour set.
    EXPECT_EQ(plane.hsvColor(), QColor::fromHsvF(0.25, 0.0, 1.0).toRgb());
}

}  // namespace
}  // namespace Zarvel::PDF::QML
