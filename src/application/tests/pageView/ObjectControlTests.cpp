#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace Zarvel::PDF::QML::Testing {
namespace {

// A page of 400 × 300 with an object item that records what the controls ask of it.
const QByteArray kPage = R"(
Item {
    id: page
    objectName: "page"
    x: 50; y: 50; width: 400; height: 300
    Item {
        id: target
        objectName: "%1"
        property int id: 4
        property var visibleSize: Qt.size(%2, %3)
        property var moves: []
        property var resizes: []
        property var clicks: []
        property color fontColor: "black"
        property bool isFocused: false
        x: 100; y: 100; width: visibleSize.width; height: visibleSize.height
        function translateObj(dX, dY) { moves.push([dX, dY]) }
        function resizeObj(x, y, basePoint) { resizes.push(basePoint) }
        function getVisibleSize() { return visibleSize }
        function clicked(point) { clicks.push([point.x, point.y]) }
        function remove() {}
        function deselected() {}
    }
}
function make(file) {
    var component = Qt.createComponent(file)
    return component.createObject(target, { target: target })
}
)";

// Make() sets both item pointers, so Centre(controlItem) and List() are usable after it.
class ObjectControlTest : public ::testing::Test {
protected:
    QObject* Make(const char* control, const char* itemName, int width, int height) {
        // Each arg() call fills the lowest remaining marker: %1 takes the object name, %2 and %3
        // the visible size.
        const QByteArray body = QString::fromLatin1(kPage).arg(itemName).arg(width).arg(height).toLatin1();
        tab.Show(body, {600, 500});
        target = tab.Find(itemName);
        QVariant made;
        // The snippet's make() creates the control as a child of the target and passes it the
        // target, so the control's coordinates follow the object.
        QMetaObject::invokeMethod(tab.root(), "make", Q_RETURN_ARG(QVariant, made),
                                  Q_ARG(QVariant, QString(control) + ".qml"));
        controlItem = made.value<QQuickItem*>();
        EXPECT_NE(controlItem, nullptr);
        return controlItem;
    }
    QPoint Centre(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Plain() comes before toList() so that the notes compare as ordinary lists.
    QVariantList List(const char* property) const { return Plain(target->property(property)).toList(); }

    QmlHarness tab;
    QQuickItem* target = nullptr;
    QQuickItem* controlItem = nullptr;
};

TEST_F(ObjectControlTest, DragKeepsTenPixelsOnThePageAndHandsOnTheMove) {
    tab.engine.standIn("tabPageState")->setProperty("editMode", 0);
    Make("ImagePageObjectControl", "ImageTransformItem", 80, 60);
    const QPoint start = Centre(controlItem);
    QTest::mousePress(tab.window(), Qt::LeftButton, {}, start);
    // Forty steps of 50 pixels pull the object far past the page's right edge, so the limit has to
    // hold during the drag.
    for (int dx = 50; dx <= 2000; dx += 50)
        QTest::mouseMove(tab.window(), start + QPoint(dx, 0));
    QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, start + QPoint(2000, 0));
    EXPECT_EQ(target->x(), 400 - 10);
    // The object began at x = 100 and stopped at 390, so the move handed on is 290, not the 2000
    // the mouse travelled. One entry means it is reported once, not at every step.
    EXPECT_EQ(List("moves"), (QVariantList{QVariantList{290, 0}}));
    EXPECT_TRUE(controlItem->property("selected").toBool());
}

TEST_F(ObjectControlTest, AReleaseWithinThreePixelsIsUnmovedAndStartsTyping) {
    tab.engine.standIn("tabPageState")->setProperty("editMode", 0);
    QObject* control = Make("TextPageObjectControl", "TextTransformItem", 120, 40);
    QSignalSpy unmoved(control, SIGNAL(unmoved(qreal, qreal)));
    const QPoint start = Centre(controlItem);
    QTest::mousePress(tab.window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(tab.window(), start + QPoint(3, -2));
    QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, start + QPoint(3, -2));
    ASSERT_EQ(unmoved.count(), 1);
    EXPECT_TRUE(control->property("inputEnabled").toBool());
    // The small shift is still handed on, although the release also counts as unmoved and as a
    // click.
    EXPECT_EQ(List("moves"), (QVariantList{QVariantList{3, -2}}));
    EXPECT_EQ(List("clicks").size(), 1);
}

TEST_F(ObjectControlTest, SmallImagesGetTheMinimumControl) {
    tab.engine.standIn("tabPageState")->setProperty("editMode", 0);
    Make("ImagePageObjectControl", "ImageTransformItem", 10, 40);
    // An image 10 wide and 40 high gets a control of 23 by 42: the narrow side is widened far more
    // than the other, which grows by 2.
    EXPECT_EQ(controlItem->width(), 23);
    EXPECT_EQ(controlItem->height(), 42);
}

TEST_F(ObjectControlTest, RotationSnapsToMagneticAngles) {
    tab.engine.standIn("tabPageState")->setProperty("editMode", 0);
    Make("ImagePageObjectControl", "ImageTransformItem", 100, 100);
    QQuickItem* handle = controlItem->findChild<QQuickItem*>("rotateHandler");
    QQuickItem* label = controlItem->findChild<QQuickItem*>("angleLabel");
    ASSERT_TRUE(handle && label);
    target->setProperty("rotation", 0);
    const QPointF centre = target->mapToScene(QPointF(50, 50));
    // 44 and -91 lie one degree from 45 and -90 and are pulled onto them; 50 is five degrees from
    // 45 and stays.
    const struct {
        double degrees;
        double expected;
        const char* text;
    } cases[] = {{44, 45, "45 °"}, {50, 50, "50 °"}, {-91, -90, "-90 °"}};
    for (const auto& c : cases) {
        QTest::mousePress(tab.window(), Qt::LeftButton, {}, Centre(handle));
        EXPECT_TRUE(label->isVisible());
        const double radians = c.degrees * M_PI / 180;
        // Zero degrees points straight up and angles grow clockwise, with y running downwards: 90
        // degrees would give the offset (120, 0).
        const QPointF point = centre + QPointF(std::sin(radians), -std::cos(radians)) * 120;
        QTest::mouseMove(tab.window(), point.toPoint());
        // Rounding to whole pixels can shift the point by up to 0.7 pixel, about 0.34 degrees at a
        // radius of 120, hence the tolerance.
        EXPECT_NEAR(target->property("rotation").toDouble(), c.expected, 0.6) << c.degrees;
        EXPECT_EQ(label->findChild<QQuickItem*>("angleText")->property("text").toString(), c.text);
        QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, point.toPoint());
        // Turns the object back so that the handle is at its starting place when the next case
        // looks it up.
        target->setProperty("rotation", 0);
    }
}

TEST_F(ObjectControlTest, CornerHandlesResizeAboutTheirCorner) {
    tab.engine.standIn("tabPageState")->setProperty("editMode", 0);
    Make("ImagePageObjectControl", "ImageTransformItem", 100, 80);
    const std::pair<const char*, const char*> handles[] = {{"leftTopHandler", "leftTop"}, {"rightTopHandler", "rightTop"},
                                                           {"leftBottomHandler", "leftBottom"},
                                                           {"rightBottomHandler", "rightBottom"}};
    QVariantList expected;
    for (const auto& [name, basePoint] : handles) {
        QQuickItem* handle = controlItem->findChild<QQuickItem*>(name);
        ASSERT_NE(handle, nullptr) << name;
        const QPoint at = Centre(handle);
        QTest::mousePress(tab.window(), Qt::LeftButton, {}, at);
        // One move per handle gives one resize request, so the notes line up with the handles in
        // order.
        QTest::mouseMove(tab.window(), at + QPoint(5, 5));
        QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, at + QPoint(5, 5));
        expected << basePoint;
    }
    EXPECT_EQ(List("resizes"), expected);
}

TEST_F(ObjectControlTest, TheTextMenusEditTypesWhereTheMenuOpened) {
    tab.engine.standIn("tabPageState")->setProperty("editMode", 0);
    QObject* control = Make("TextPageObjectControl", "TextTransformItem", 120, 40);
    QTest::mouseClick(tab.window(), Qt::RightButton, {}, controlItem->mapToScene({17, 9}).toPoint());
    QObject* edit = controlItem->findChild<QObject*>("editTextObjectContextMenu");
    ASSERT_NE(edit, nullptr) << "the text object's menu";
    // Opening the menu must not count as a click; the click comes when the item is triggered.
    EXPECT_TRUE(List("clicks").isEmpty());
    QMetaObject::invokeMethod(edit, "trigger");
    // The click carries the point of the right press, (17, 9) in the control's coordinates, so
    // typing starts where the menu was opened.
    EXPECT_EQ(List("clicks"), (QVariantList{QVariantList{17, 9}}));
    EXPECT_TRUE(control->property("inputEnabled").toBool());
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
