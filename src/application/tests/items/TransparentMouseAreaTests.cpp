/*
 * Moves the real cursor over a scene in an exposed window, sends button events to that window, and
 * checks which signals the area emits and in what order. The fixture turns each watched signal
 * into a string in one shared list, which tests clear before the step they judge. Hover and hold
 * results come through the event loop, so a test waits for a state before it reads the list.
 * Cursor positions are global, while button events use window coordinates, which are 100 less on
 * both axes.
 */
#include <Foliandra/QML/TransparentMouseArea.h>

#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <Foliandra/QML/DecimationTimer.h>

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

namespace Zarvel::PDF::QML {
namespace {

// A button under an area at (20, 20) of 100 × 50, in a window at (100, 100).
const QByteArray kScene = R"(
import QtQuick 2.12
import QtQuick.Controls 2.5
import com.zarvel.qmlitems 1.0
Item {
    width: 200; height: 200
    property int clicks: 0
    Button { x: 20; y: 20; width: 100; height: 50; onClicked: clicks++ }
    TransparentMouseArea { objectName: "area"; x: 20; y: 20; width: 100; height: 50 }
}
)";

class TransparentMouseAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cursor is parked outside the window before the scene shows, so that a test starts
        // with the area not hovered and its first move onto the area counts as an enter.
        QCursor::setPos(0, 0);
        root.reset(qobject_cast<QQuickItem*>(engine.createFromText(kScene)));
        ASSERT_NE(root, nullptr);
        window = Zarvel::Test::ShowInWindow(root.get(), {200, 200});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        area = root->findChild<TransparentMouseArea*>("area");
        ASSERT_NE(area, nullptr);
        using A = TransparentMouseArea;
        // Connected after the window is exposed: signals from showing the scene are not recorded.
        // The lambdas write to the fixture, which outlives the area.
        QObject::connect(area, &A::mouseEnter, [this] { events << "enter"; });
        QObject::connect(area, &A::mouseLeave, [this] { events << "leave"; });
        QObject::connect(area, &A::containsMouseChanged, [this](bool in) { events << (in ? "contains" : "uncontains"); });
        QObject::connect(area, &A::positionChanged, [this](int x, int y) { events << QString("pos %1,%2").arg(x).arg(y); });
        QObject::connect(area, &A::mousePressed, [this](int b) { events << QString("pressed %1").arg(b); });
        QObject::connect(area, &A::mouseReleased, [this](int b) { events << QString("released %1").arg(b); });
        QObject::connect(area, &A::mouseDropItem, [this] { events << "drop"; });
        QObject::connect(area, &A::mousePressedAndHold, [this] { events << "hold"; });
        QObject::connect(area, &A::mouseDragItem, [this](QPoint p) { events << QString("drag %1,%2").arg(p.x()).arg(p.y()); });
    }
    void TearDown() override {
        // A test that fails between press and release leaves the left button down, and the release
        // here keeps that state out of the next test. It needs the window, so it comes before the
        // resets.
        QTest::mouseRelease(window.get(), Qt::LeftButton);
        window.reset();
        root.reset();
    }

    // Global position of a point in area coordinates.
    static QPoint Global(int x, int y) { return {120 + x, 120 + y}; }
    // Runs the event loop until the condition holds and gives false after five seconds, so callers
    // assert the result before they rely on the state.
    static bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }
    // The area runs no timer (it has none before its first press): at rest it costs nothing.
    bool Idle() const {
        // Asks the dispatcher which timers are registered for this object, so a running timer is
        // seen whatever the object says about itself.
        auto* timer = area->findChild<DecimationTimer*>();
        return timer == nullptr || QAbstractEventDispatcher::instance()->registeredTimers(timer).isEmpty();
    }

    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickWindow> window;
    // Points into the item tree that root owns, and is valid until root is reset.
    TransparentMouseArea* area = nullptr;
    QStringList events;
};

TEST_F(TransparentMouseAreaTest, EnterAndLeaveComeWithTheirChangeSignals) {
    QCursor::setPos(Global(10, 10));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    // The position comes before the enter signal, so a handler of enter already reads the new
    // coordinates.
    EXPECT_EQ(events, (QStringList{"pos 10,10", "enter", "contains"}));
    EXPECT_EQ(area->mouseX(), 10);

    events.clear();
    // Global x is 270: right of the area, which ends at 220, but still inside the window, which
    // ends at 300. Leaving reports no position.
    QCursor::setPos(Global(150, 10));
    ASSERT_TRUE(WaitFor([&] { return !area->containsMouse(); }));
    EXPECT_EQ(events, (QStringList{"leave", "uncontains"}));

    // Out of the window and back.
    QCursor::setPos(0, 0);
    // Lets the move out of the window be handled before the list is cleared, so that its signals
    // don't mix with those of the return.
    QCoreApplication::processEvents();
    events.clear();
    QCursor::setPos(Global(20, 30));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    EXPECT_EQ(events, (QStringList{"pos 20,30", "enter", "contains"}));
}

// A pointer resting over the area, or over the window beside it, leaves no timer running.
TEST_F(TransparentMouseAreaTest, APointerAtRestCostsNothing) {
    EXPECT_TRUE(Idle());
    QCursor::setPos(Global(10, 10));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    EXPECT_TRUE(Idle());
    QCursor::setPos(Global(150, 100));
    ASSERT_TRUE(WaitFor([&] { return !area->containsMouse(); }));
    EXPECT_TRUE(Idle());
}

// An item moving under a resting pointer is seen at the next frame.
TEST_F(TransparentMouseAreaTest, AnAreaMovingUnderTheRestingPointerIsSeen) {
    QCursor::setPos(Global(10, 10));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    // The pointer is at x 30 in the window. With the area's left edge at 150 it is outside, and
    // back at 20 it is inside again, without any cursor move.
    area->setX(150);
    ASSERT_TRUE(WaitFor([&] { return !area->containsMouse(); }));
    area->setX(20);
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
}

TEST_F(TransparentMouseAreaTest, RightAndBottomEdgesAreInside) {
    // Both far edges count as inside: 100 is accepted for a width of 100 and 50 for a height of
    // 50, and the first x outside is 101.
    QCursor::setPos(Global(100, 50));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    EXPECT_EQ(area->position(), QPoint(100, 50));
    QCursor::setPos(Global(101, 50));
    ASSERT_TRUE(WaitFor([&] { return !area->containsMouse(); }));
}

TEST_F(TransparentMouseAreaTest, ButtonBeneathStillGetsItsClick) {
    QCursor::setPos(Global(30, 20));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    // Window point (50, 40) is the hovered point (30, 20) of the area. The area lies above the
    // button, so the click counts only if the area lets it through.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(root->property("clicks").toInt(), 1);
}

TEST_F(TransparentMouseAreaTest, HoldingTheLeftButtonDropsThenHoldsThenDrags) {
    QCursor::setPos(Global(10, 10));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    events.clear();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_TRUE(WaitFor([&] { return events.contains("drop"); }));
    const QPoint start = Global(10, 10);
    QCursor::setPos(Global(40, 20));  // the drag keeps reporting where the press began
    ASSERT_TRUE(WaitFor([&] { return events.filter("drag").size() >= 2; }));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_TRUE(WaitFor([&] { return events.contains("released 1"); }));
    const int afterRelease = events.size();
    EXPECT_TRUE(Idle()) << "the timer stops with the release";

    QStringList pressEvents;
    // Keeps just the signals that a held button repeats or triggers, in their order. Position and
    // press entries would shift the indexes checked below.
    for (const QString& event : events) {
        if (event == "drop" || event == "hold" || event.startsWith("drag")) {
            pressEvents << event;
        }
    }
    // 22 is 19 drops, one hold and the two drags waited for above. The drops take indexes 0 to 18,
    // the hold 19, and the first drag 20.
    ASSERT_GE(pressEvents.size(), 22);
    EXPECT_EQ(pressEvents.mid(0, 19), QStringList(QVector<QString>(19, "drop").toList()));
    EXPECT_EQ(pressEvents.at(19), "hold");
    // The drag point is global: the press at (10, 10) in the area gives "drag 130,130", although
    // the cursor has moved on to (160, 140).
    const QString drag = QString("drag %1,%2").arg(start.x()).arg(start.y());
    EXPECT_EQ(pressEvents.at(20), drag);
    EXPECT_EQ(pressEvents.count("hold"), 1);
    EXPECT_TRUE(events.contains("pressed 1"));
    for (const QString& event : events.mid(afterRelease)) {
        EXPECT_TRUE(event != "drop" && event != "hold" && !event.startsWith("drag")) << event.toStdString();
    }
}

TEST_F(TransparentMouseAreaTest, ActiveModalWindowTakesTheHover) {
    QCursor::setPos(Global(10, 10));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    {
        QWindow modal;
        modal.setModality(Qt::ApplicationModal);
        modal.setGeometry(600, 600, 50, 50);
        modal.show();
        modal.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
        // The cursor has not moved: the modal window, which lies away from the area, takes the
        // hover by becoming active.
        ASSERT_TRUE(WaitFor([&] { return !area->containsMouse(); }));
        events.clear();
        QCursor::setPos(Global(30, 15));
        QCoreApplication::processEvents();
        EXPECT_FALSE(area->containsMouse());
        EXPECT_FALSE(events.contains("enter"));
    }
    // The modal window gone, the pointer over the area has it again.
    QCursor::setPos(Global(31, 15));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
}

TEST_F(TransparentMouseAreaTest, DisabledAreaKeepsContainsMouse) {
    QCursor::setPos(Global(10, 10));
    ASSERT_TRUE(WaitFor([&] { return area->containsMouse(); }));
    area->setEnabled(false);
    // A second area over the whole window shows that the move was seen.
    TransparentMouseArea witness(root.get());
    witness.setSize({200, 200});
    bool witnessed = false;
    QObject::connect(&witness, &TransparentMouseArea::positionChanged, [&] { witnessed = true; });
    QCursor::setPos(Global(150, 150));
    ASSERT_TRUE(WaitFor([&] { return witnessed; }));
    EXPECT_TRUE(area->containsMouse());
    // Enabling the area makes it catch up with the pointer, which left while it was disabled; no
    // further move is needed.
    area->setEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return !area->containsMouse(); }));
}

}  // namespace
}  // namespace Zarvel::PDF::QML
