/*
 * Checks the item that moves, resizes, rotates and paints an image on a PDF page, both through its
 * calls and through the geometry it reports. The fixture's Make builds a page, puts one image
 * object on it and lays an item over that image; each test then drives the item and compares the
 * results in view coordinates, where y runs down from the page top. Several tests call Make more
 * than once to start from a fresh page. Screen scaling matters to the painting tests alone: the
 * item draws in device pixels but reports its size in logical ones.
 */
#include "ViewTestSupport.h"

#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/View/ImageTransformItem.h>
#include <Foliandra/View/ItemObjectNames.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <cmath>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::PDF::QML;

double ScreenRatio() {
    // Without a primary screen the ratio falls back to 1, so logical and device pixels coincide.
    return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
}

// 100 × 50 pixels, the top half red and the bottom half blue.
QImage TwoColours() {
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 100; ++x) {
            image.setPixelColor(x, y, Qt::red);
        }
    }
    return image;
}

QRectF Geometry(const QQuickItem& item) { return QRectF(item.position(), item.size()); }

class ImageTransformItemTest : public ::testing::Test {
protected:
    // On a 600 × 800 page the image covers x 100..200 and y 600..650 (view y 150..200).
    void Make(const QMatrix& placement = QMatrix(100, 0, 0, 50, 100, 600), Rotation rotation = Rotation0) {
        // On a repeated call this destroys the previous page while the previous item still exists,
        // so that item has to cope with a lost page until it is replaced below.
        page = MakePage(600, 800, rotation);
        // The fixture just watches the image through a QPointer and does not delete it. The
        // placement scales a unit square to 100 × 50 and moves it to (100, 600); the top edge at
        // 650 becomes view y 800 - 650 = 150.
        image = new ImagePageObject(nullptr, TwoColours(), placement);
        page->AddPageObject(image.data());
        item = std::make_unique<ImageTransformItem>(QPointer<ImagePageObject>(image), QPointer<UI::Page>(page.get()),
                                                    nullptr);
    }
    std::unique_ptr<UI::Page> page;
    QPointer<ImagePageObject> image;
    std::unique_ptr<ImageTransformItem> item;
};

TEST(ImageTransformItemCtor, DefaultConstructorThrows) {
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too.
    try {
        ImageTransformItem item;
        FAIL() << "constructed";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Wrong class usage, do not use this ImageTransformItem ctor!");
    }
}

TEST_F(ImageTransformItemTest, CoversTheImageBox) {
    Make();
    EXPECT_EQ(item->objectName(), ObjectNames::kImageTransform);
    // The id is the image's index on the page, and the image is the first object added.
    EXPECT_EQ(item->id(), 0);
    EXPECT_EQ(Geometry(*item), QRectF(100, 150, 100, 50));
    EXPECT_EQ(item->image().size(), QSize(100, 50));
}

TEST_F(ImageTransformItemTest, ResizeByCorner) {
    struct Case {
        const char* type;
        double x, y;
        QRectF expected;
        bool error;
    };
    // Steps are in view coordinates, so at a top corner a positive y shrinks the box. For
    // "rightTop" with (-10, 10) the factors are 90/100 = 0.9 and 40/50 = 0.8; the larger gives 90
    // × 45, and with the bottom edge held at 200 the top lands on 155. The unknown type "middle"
    // logs an error and still scales about the bottom-left corner.
    const Case cases[] = {
        {"rightTop", 10, 0, QRectF(100, 145, 110, 55), false},     // 1.1 about the bottom-left corner
        {"rightTop", -10, 0, QRectF(100, 150, 100, 50), false},    // 0.9 and 1: the larger wins
        {"rightTop", -10, 10, QRectF(100, 155, 90, 45), false},    // 0.9 and 0.8
        {"rightTop", -200, 0, QRectF(100, 150, 100, 50), false},   // a factor below 0: nothing
        {"leftBottom", -10, 0, QRectF(90, 150, 110, 55), false},   // about the top-right corner
        {"middle", 10, 0, QRectF(100, 145, 110, 55), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
        // A fresh image for each case, or the resizes would add up.
        Make();
        Zarvel::Test::LogCapture log;
        item->resizeObj(c.x, c.y, c.type);
        const QRectF geometry = Geometry(*item);
        EXPECT_NEAR(geometry.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(geometry.y(), c.expected.y(), 1e-6);
        EXPECT_NEAR(geometry.width(), c.expected.width(), 1e-6);
        EXPECT_NEAR(geometry.height(), c.expected.height(), 1e-6);
        EXPECT_EQ(log.contains(google::GLOG_ERROR, "Failed to calculate pivot point for type: middle"), c.error);
    }
}

TEST_F(ImageTransformItemTest, RotationReadsAndWrites) {
    struct Case {
        Rotation pageRotation;
        std::vector<double> writes;
        double expected;
    };
    // Writes set an absolute angle, which reads back in the range above -180 up to 180: 190
    // becomes 190 - 360 = -170, and -260 becomes 100. A turned page adds its own rotation to what
    // is read.
    const Case cases[] = {
        {Rotation0, {}, 0},
        {Rotation0, {190}, -170},
        {Rotation0, {-180}, 180},
        {Rotation90, {}, 90},
        {Rotation0, {-170, -260}, 100},  // "Rotate left" adds -90
    };
    for (const Case& c : cases) {
        Make(QMatrix(100, 0, 0, 50, 100, 600), c.pageRotation);
        QSignalSpy changed(item.get(), &ImageTransformItem::rotationChanged);
        for (double value : c.writes) {
            item->setRotation(value);
        }
        EXPECT_NEAR(item->rotation(), c.expected, 1e-9);
        // One signal per write. The assertion stops the test before last() could be called on an
        // empty spy.
        ASSERT_EQ(changed.count(), static_cast<int>(c.writes.size()));
        if (!c.writes.empty()) {
            EXPECT_NEAR(changed.last().at(0).toDouble(), c.expected, 1e-9);
        }
    }
    Make();
    // A quarter turn swaps the sides about the centre (150, 175): the box goes from 100 × 50 to 50
    // × 100.
    item->setRotation(90);
    const QRectF turned = Geometry(*item);
    EXPECT_NEAR(turned.width(), 50, 1e-6) << "the box follows the turned image";
    EXPECT_NEAR(turned.height(), 100, 1e-6);
    EXPECT_NEAR(turned.center().x(), 150, 1e-6) << "about its centre";
    EXPECT_NEAR(turned.center().y(), 175, 1e-6);
}

TEST_F(ImageTransformItemTest, MoveRemoveAndObjectChanges) {
    Make();
    // The step is in view coordinates: x goes from 100 to 130, and y from 150 up the screen to
    // 130.
    item->translateObj(30, -20);
    EXPECT_EQ(Geometry(*item), QRectF(130, 130, 100, 50));
    QSignalSpy rotated(item.get(), &ImageTransformItem::rotationChanged);
    // A change reported by the image itself makes the item announce its rotation again, even
    // though the angle is the same.
    emit image->objectChanged();
    EXPECT_EQ(rotated.count(), 1);
    // Removing marks the object and hides the item; the object stays alive, as its state is still
    // read here.
    item->remove();
    EXPECT_EQ(image->GetState(), PageObject::State::Removed);
    EXPECT_FALSE(item->isVisible());
}

TEST_F(ImageTransformItemTest, BoxesWhollyOffThePageKeepNegativeCoordinates) {
    Make(QMatrix(100, 0, 0, 50, -300, 600));
    EXPECT_EQ(Geometry(*item), QRectF(-300, 150, 100, 50));
    // The top edge at 900 + 50 lies above the page, so view y is 800 - 950 = -150. Clamping to the
    // page would give 0.
    Make(QMatrix(100, 0, 0, 50, 100, 900));
    EXPECT_EQ(Geometry(*item), QRectF(100, -150, 100, 50));
}

// Run with QT_SCALE_FACTOR=1 and 2.
TEST_F(ImageTransformItemTest, VisibleSizeIsInLogicalPixels) {
    Make();
    const double ratio = ScreenRatio();
    QMatrix draw;
    // Called by name through the meta-object system, which returns false if the name or the return
    // type does not match. At ratio 2 the matrix spans 200 device pixels while the visible size
    // stays 100 × 50.
    ASSERT_TRUE(QMetaObject::invokeMethod(item.get(), "GetDrawMatrix", Q_RETURN_ARG(QMatrix, draw)));
    EXPECT_NEAR(draw.map(QPointF(1, 0)).x() - draw.map(QPointF(0, 0)).x(), 100 * ratio, 1e-9)
        << "device pixels at ratio " << ratio;
    EXPECT_EQ(item->getVisibleSize(), QSize(100, 50));
}

TEST_F(ImageTransformItemTest, PaintsTheImageUprightInPlace) {
    Make();
    const double ratio = ScreenRatio();
    const QImage painted = Paint(*item, (item->size() * ratio).toSize());
    // The samples lie on both sides of the colour border at y = 25. PDF y runs up and view y down,
    // so a missing flip would swap red and blue.
    EXPECT_EQ(painted.pixelColor(QPointF(50 * ratio, 10 * ratio).toPoint()), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(QPointF(50 * ratio, 40 * ratio).toPoint()), QColor(Qt::blue));
}

TEST(ImageTransformItemWithoutPage, EveryMemberIsHarmless) {
    auto page = MakePage(600, 800);
    // A local object that is not added to the page: it outlives page.reset() and leaves the item
    // with an image but no page.
    ImagePageObject image(nullptr, TwoColours(), QMatrix(100, 0, 0, 50, 100, 600));
    ImageTransformItem item(QPointer<ImagePageObject>(&image), QPointer<UI::Page>(page.get()), nullptr);
    const QMatrix before = image.MapByPageMatrix();
    page.reset();

    EXPECT_EQ(item.rotation(), 0);
    item.setRotation(45);
    item.resizeObj(10, 0, "rightTop");
    item.translateObj(5, 5);
    EXPECT_EQ(image.MapByPageMatrix(), before);
    // Starts as something other than identity, so the identity checked below must come from the
    // call.
    QMatrix draw(2, 0, 0, 2, 1, 1);
    ASSERT_TRUE(QMetaObject::invokeMethod(&item, "GetDrawMatrix", Q_RETURN_ARG(QMatrix, draw)));
    EXPECT_TRUE(draw.isIdentity());
    EXPECT_EQ(item.size(), QSizeF(0, 0)) << "an empty box";
    Paint(item, {10, 10});
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
