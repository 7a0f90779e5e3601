/*
 * Checks where a row layout puts its children and which of them it hides or shrinks when the width
 * runs short. Each test builds the layout from QML text, usually without a width, so that the
 * first setWidth starts the first layout pass. Later changes of width, visibility or an attached
 * property start further passes, and the children's positions and visibility are read straight
 * afterwards. The expected numbers follow from the children's sizes, margins and spacing.
 */
#include <Foliandra/QML/AlignableRowLayout.h>

#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <QQuickItem>

namespace Zarvel::PDF::QML {
namespace {

class AlignableRowLayoutTest : public ::testing::Test {
protected:
    // A layout of the given children, 40 high, created at width 0.
    QQuickItem* Make(const QByteArray& children, const QByteArray& layoutProperties = {}) {
        // The layout's own properties are pasted in front of the children, so a width given there
        // is already part of the creation.
        const QByteArray qml = "import QtQuick 2.12\nimport com.zarvel.qmlitems 1.0\n"
                               "AlignableRowLayout { height: 40\n" +
                               layoutProperties + "\n" + children + "\n}\n";
        // The cast gives null when the text did not load or made something other than an item. The
        // check is not a fatal one because gtest allows those only in functions returning void.
        layout.reset(qobject_cast<QQuickItem*>(engine.createFromText(qml)));
        EXPECT_NE(layout, nullptr);
        return layout.get();
    }
    QQuickItem* Child(const char* name) const { return layout->findChild<QQuickItem*>(name); }
    LayoutAttachedProperty* Attached(const char* name) const {
        // Passing false asks for an existing attached object only: a child whose QML sets no
        // attached property may give null instead of getting a new one.
        return qobject_cast<LayoutAttachedProperty*>(qmlAttachedPropertiesObject<AlignableRowLayout>(Child(name), false));
    }

    // Members are destroyed in reverse order: the layout goes before the engine that made it, and
    // the message guard outlives both.
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QQuickItem> layout;
};

const QByteArray kExample = R"(
Item { objectName: "A"; width: 34; height: 34
       AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft; AlignableRowLayout.rightMargin: 4 }
Item { objectName: "B"; width: 34; height: 34
       AlignableRowLayout.alignment: AlignableRowLayout.AlignLeft
       AlignableRowLayout.leftMargin: 12; AlignableRowLayout.rightMargin: 8 }
Item { objectName: "C"; width: 100; height: 30
       AlignableRowLayout.alignment: AlignableRowLayout.AlignParentCenter }
Item { objectName: "E"; width: 34; height: 34
       AlignableRowLayout.alignment: AlignableRowLayout.AlignRight; AlignableRowLayout.rightMargin: 4 }
)";

// At 400, A takes 34 plus its margin 4, so B starts at 38 + 12 = 50. C is centred at (400 - 100) /
// 2 = 150, and E ends 4 before the right edge, at 400 - 4 - 34 = 362. Each child is centred
// vertically: (40 - 34) / 2 = 3 and (40 - 30) / 2 = 5.
TEST_F(AlignableRowLayoutTest, WorkedExample) {
    Make(kExample);
    layout->setWidth(400);
    EXPECT_EQ(Child("A")->position(), QPointF(0, 3));
    EXPECT_EQ(Child("B")->position(), QPointF(50, 3));
    EXPECT_EQ(Child("C")->position(), QPointF(150, 5));
    EXPECT_EQ(Child("E")->position(), QPointF(362, 3));
    layout->setWidth(250);
    EXPECT_EQ(Child("E")->x(), 212);
    // The true centre would be (250 - 100) / 2 = 75, but the left group with B's right margin ends
    // at 50 + 34 + 8 = 92, so C is pushed there.
    EXPECT_EQ(Child("C")->x(), 92);
    // A width of 0 starts no pass.
    layout->setWidth(0);
    EXPECT_EQ(Child("E")->x(), 212);
}

TEST_F(AlignableRowLayoutTest, WidthGivenAtCreationIsLaidOut) {
    // A width known during creation has to give the same positions as a later setWidth(400).
    Make(kExample, "width: 400");
    EXPECT_EQ(Child("E")->x(), 362);
    EXPECT_EQ(Child("C")->x(), 150);
}

TEST_F(AlignableRowLayoutTest, SamePriorityHidesTogetherAndComesBackNextPass) {
    // The widths add up to 250. At 210 both children of priority 0 go, leaving 150, and the one
    // with priority 1 is not needed. At 300 the full 250 fits again.
    Make(R"(
Item { objectName: "keep"; width: 100; height: 10 }
Item { objectName: "first"; width: 50; height: 10; AlignableRowLayout.hidePriority: 0 }
Item { objectName: "second"; width: 50; height: 10; AlignableRowLayout.hidePriority: 0 }
Item { objectName: "later"; width: 50; height: 10; AlignableRowLayout.hidePriority: 1 }
)");
    layout->setWidth(210);  // hiding one of the pair would be enough
    EXPECT_FALSE(Child("first")->isVisible());
    EXPECT_FALSE(Child("second")->isVisible());
    EXPECT_TRUE(Child("later")->isVisible());
    EXPECT_TRUE(Child("keep")->isVisible());
    layout->setWidth(300);
    EXPECT_TRUE(Child("first")->isVisible());
    EXPECT_TRUE(Child("second")->isVisible());
}

TEST_F(AlignableRowLayoutTest, ResizeInsteadOfHiding) {
    Make(R"(
Item { objectName: "button"; height: 10
       width: AlignableRowLayout.needToResize ? 20 : 120
       AlignableRowLayout.hidePriority: 0; AlignableRowLayout.resizeInsteadHiding: true }
)");
    // The full 120 does not fit, so the flag is set instead of hiding the child, and the width
    // binding answers with 20. At 150 the flag is cleared and the binding returns to 120.
    layout->setWidth(100);
    EXPECT_TRUE(Child("button")->isVisible());
    EXPECT_TRUE(Attached("button")->needToResize());
    EXPECT_EQ(Child("button")->width(), 20);
    layout->setWidth(150);
    EXPECT_FALSE(Attached("button")->needToResize());
    EXPECT_EQ(Child("button")->width(), 120);
}

TEST_F(AlignableRowLayoutTest, AttachedInvisibleChildIsHiddenAndNotRestored) {
    Make(R"(
Item { objectName: "gone"; width: 50; height: 10; AlignableRowLayout.visible: false }
Item { objectName: "other"; width: 50; height: 10; AlignableRowLayout.hidePriority: 0 }
)");
    // Checked while the width is still 0, so this hiding does not depend on a pass for a given
    // width.
    EXPECT_FALSE(Child("gone")->isVisible());
    layout->setWidth(60);  // fits only because "gone" is not measured
    EXPECT_TRUE(Child("other")->isVisible());
    EXPECT_FALSE(Child("gone")->isVisible());
    // Showing the child starts a pass without a resize: 50 + 50 no longer fits into 60, and the
    // child with a hide priority has to give way.
    Attached("gone")->setVisible(true);
    EXPECT_TRUE(Child("gone")->isVisible());
    EXPECT_FALSE(Child("other")->isVisible());
}

TEST_F(AlignableRowLayoutTest, BrokenOrderBecomesOneCentredGroup) {
    Make(R"(
Item { objectName: "l1"; width: 20; height: 10; AlignableRowLayout.leftMargin: 5 }
Item { objectName: "r"; width: 20; height: 10; AlignableRowLayout.alignment: AlignableRowLayout.AlignRight }
Item { objectName: "l2"; width: 20; height: 10; AlignableRowLayout.rightMargin: 5 }
)");
    // A right-aligned child between two others breaks the order. The group measures 5 + 3 × 20 + 5
    // = 70 and starts at (100 - 70) / 2 = 15, so l1 stands at 20 after its margin and the others
    // follow without gaps.
    layout->setWidth(100);
    EXPECT_EQ(Child("l1")->x(), 20);
    EXPECT_EQ(Child("r")->x(), 40);
    EXPECT_EQ(Child("l2")->x(), 60);
}

TEST_F(AlignableRowLayoutTest, SpacingCountsGapsOfInvisibleChildren) {
    Make(R"(
Item { objectName: "a"; width: 30; height: 10; AlignableRowLayout.hidePriority: 0 }
Item { objectName: "b"; width: 30; height: 10; visible: false }
Item { objectName: "c"; width: 30; height: 10 }
)", "spacing: 20");
    layout->setWidth(99);  // 60 + 2 × 20 = 100 does not fit
    EXPECT_FALSE(Child("a")->isVisible());
    layout->setWidth(100);
    EXPECT_TRUE(Child("a")->isVisible());
    // Placing differs from measuring here: only one gap lies before c, 30 + 20 = 50, although the
    // fit counted the gaps on both sides of the invisible b.
    EXPECT_EQ(Child("c")->x(), 50);
}

TEST_F(AlignableRowLayoutTest, InvisibleLayoutPlacesNothingUntilShown) {
    Make(R"(
Item { objectName: "a"; width: 30; height: 10; AlignableRowLayout.alignment: AlignableRowLayout.AlignRight }
)");
    layout->setVisible(false);
    layout->setWidth(100);
    EXPECT_EQ(Child("a")->x(), 0);
    layout->setVisible(true);
    // Showing the layout makes up for the pass missed while hidden, using the width set meanwhile:
    // 100 - 30 = 70.
    EXPECT_EQ(Child("a")->x(), 70);
}

}  // namespace
}  // namespace Zarvel::PDF::QML
