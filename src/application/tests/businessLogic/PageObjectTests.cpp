/*
 * Checks the placement, state and signals that PageObject gives its derived classes, through a
 * subclass that adds almost nothing. The object's matrix maps the unit square onto the page, so
 * the tests follow the square's corners through Corner and compare them with page points worked
 * out by hand. Edits build on each other until SetTransform replaces them. Scales of zero and
 * matrices that cannot be inverted are reported in the log, not by exceptions.
 */
#include <Foliandra/BusinessLogic/PageObject.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

namespace Zarvel::PDF {
namespace {

// Inherits the constructors and overrides only IsModified, so what the tests see is the behaviour
// of the base class.
class PlainObject : public PageObject {
public:
    using PageObject::PageObject;
    bool IsModified() const override { return false; }
};

// Puts the unit square on the page 50 wide and 30 high with its lower left corner at (100, 200),
// so (1, 1) lands on (150, 230).
const QMatrix kPlacement(50, 0, 0, 30, 100, 200);

// Takes a point of the unit square, not of the page: with kPlacement, (0.5, 0.5) gives the centre,
// (125, 215).
QPointF Corner(const PageObject& object, double x, double y) { return object.MapByPageMatrix().map(QPointF(x, y)); }

// Rotations go through sines and cosines, so points are compared with a tolerance instead of
// exactly.
void ExpectNear(const QPointF& a, const QPointF& b, const std::string& what) {
    EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
}

TEST(PageObject, NewObject) {
    PlainObject object(kPlacement, PageObject::State::New);
    EXPECT_EQ(object.GetIndex(), -1);
    EXPECT_EQ(object.GetState(), PageObject::State::New);
    EXPECT_EQ(object.GetType(), PageObject::None);
    EXPECT_EQ(object.MapByPageMatrix(), kPlacement);
}

// Moves and scales work along the page axes, even after a rotation. Each row gives a formula for
// where a corner should go, so the test does not repeat the matrix arithmetic.
TEST(PageObject, EditsInPageCoordinates) {
    struct Row {
        const char* name;
        std::function<void(PageObject&)> before;  // earlier edits, not checked
        std::function<void(PageObject&)> edit;
        // Expected page point of each unit corner after the edit, from those before it.
        std::function<QPointF(const QPointF& before, const QPointF& fixed)> corner;
        QPointF fixedCorner;
    };
    // Corner 0 is (0, 0) and corner 3 is (1, 1). Scaling by 2 about corner 3 holds (150, 230)
    // still and sends (100, 200) to (150 - 100, 230 - 60) = (50, 170).
    const Row rows[] = {
        {"translate after scale and rotate",
         [](PageObject& o) { o.Scale(2, 3, 1); o.Rotate(30); },
         [](PageObject& o) { o.Translate(10, 0); o.Translate(0, 5); },
         [](const QPointF& p, const QPointF&) { return p + QPointF(10, 5); }, {0, 0}},
        {"scale about corner 0", [](PageObject& o) { o.Rotate(15); },
         [](PageObject& o) { o.Scale(2, 2, 0); },
         [](const QPointF& p, const QPointF& f) { return f + 2 * (p - f); }, {0, 0}},
        {"scale about corner 3", [](PageObject&) {},
         [](PageObject& o) { o.Scale(2, 2, 3); },
         [](const QPointF& p, const QPointF& f) { return f + 2 * (p - f); }, {1, 1}},
        {"scale about an unknown corner uses 0", [](PageObject&) {},
         [](PageObject& o) { o.Scale(2, 2, 9); },
         [](const QPointF& p, const QPointF& f) { return f + 2 * (p - f); }, {0, 0}},
    };
    const QPointF corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Row& row : rows) {
        PlainObject object(kPlacement, PageObject::State::New);
        row.before(object);
        // The fixed point and the corners have to be read before the edit, since the expected
        // places are computed from them.
        const QPointF fixed = Corner(object, row.fixedCorner.x(), row.fixedCorner.y());
        QPointF before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = Corner(object, corners[i].x(), corners[i].y());
        row.edit(object);
        for (int i = 0; i < 4; ++i)
            ExpectNear(Corner(object, corners[i].x(), corners[i].y()), row.corner(before[i], fixed),
                       std::string(row.name) + " corner " + std::to_string(i));
    }
}

// Rotation turns about the centre of the object, so the centre stays put and the opposite angle
// leads back to the start.
TEST(PageObject, RotationKeepsTheCentreAndUndoesItself) {
    PlainObject object(kPlacement, PageObject::State::New);
    object.Scale(1.5, 1, 2);
    const QMatrix start = object.MapByPageMatrix();
    const QPointF centre = Corner(object, 0.5, 0.5);
    object.Rotate(90);
    ExpectNear(Corner(object, 0.5, 0.5), centre, "centre after 90");
    // A positive angle turns counter-clockwise: the unit x axis now points up the page.
    const QPointF axis = Corner(object, 1, 0.5) - centre;
    // Before the turn this axis was (37.5, 0), half of the width 50 * 1.5; after 90 degrees only
    // its y part is left.
    EXPECT_NEAR(axis.x(), 0, 1e-9);
    EXPECT_GT(axis.y(), 0);
    object.Rotate(-90);
    const QMatrix end = object.MapByPageMatrix();
    // The six entries are compared one by one because rounding rules out an exact match. Naming
    // std::pair in the first gives the list its element type.
    for (auto [a, b] : {std::pair{start.m11(), end.m11()}, {start.m12(), end.m12()}, {start.m21(), end.m21()},
                        {start.m22(), end.m22()}, {start.dx(), end.dx()}, {start.dy(), end.dy()}})
        EXPECT_NEAR(a, b, 1e-9);
}

// The new matrix is the whole placement: the earlier move and rotation are not applied on top of
// it.
TEST(PageObject, SetTransformDropsEdits) {
    PlainObject object(kPlacement, PageObject::State::New);
    object.Translate(4, 4);
    object.Rotate(33);
    const QMatrix replacement(10, 0, 0, 20, 1, 2);
    object.SetTransform(replacement);
    EXPECT_EQ(object.MapByPageMatrix(), replacement);
}

// The two kinds of bad input end differently. A scale with a zero factor is logged and ignored,
// while a matrix that cannot be inverted is logged and still taken over.
TEST(PageObject, BadScaleAndMatricesAreLogged) {
    ::Zarvel::Test::LogCapture log;
    PlainObject object(kPlacement, PageObject::State::New);
    object.Scale(0, 2.5, 0);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR,
                             "Zarvel::PDF::PageObject::Scale: Incorrect scale parameters sX=0, sY=2.5"))
        << log.dump();
    EXPECT_EQ(object.MapByPageMatrix(), kPlacement);
    // One zero factor is enough to refuse the call, whichever axis it is for.
    object.Scale(2, 0, 3);
    EXPECT_EQ(object.MapByPageMatrix(), kPlacement);

    const QMatrix zero(0, 0, 0, 0, 0, 0);
    object.SetTransform(zero);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR,
                             "Zarvel::PDF::PageObject::SetTransform: Set not invertible transformation matrix"));
    EXPECT_EQ(object.MapByPageMatrix(), zero);

    // Clearing first makes the count of 1 belong to the constructor alone, which checks its matrix
    // too.
    log.clear();
    PlainObject flat(zero, PageObject::State::New);
    EXPECT_EQ(log.count(google::GLOG_ERROR, "Set not invertible transformation matrix"), 1);
    EXPECT_EQ(flat.MapByPageMatrix(), zero);
}

// In the base class ApplyToPage only announces Saved and leaves the state alone; a derived class
// that needs Applied has to set it. Remove sets the state and signals on each call, so listeners
// must cope with a repeat.
TEST(PageObject, RemoveAndApply) {
    PlainObject object(kPlacement, PageObject::State::Changed);
    QSignalSpy removed(&object, &PageObject::Removed);
    QSignalSpy saved(&object, &PageObject::Saved);
    object.ApplyToPage();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(object.GetState(), PageObject::State::Changed);
    object.Remove();
    EXPECT_EQ(object.GetState(), PageObject::State::Removed);
    EXPECT_EQ(removed.count(), 1);
    object.Remove();
    EXPECT_EQ(removed.count(), 2);
    // Callers read the values as int.
    EXPECT_EQ(static_cast<int>(object.GetState()), 3);
}

}  // namespace
}  // namespace Zarvel::PDF
