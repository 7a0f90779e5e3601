/*
 * Checks the mapping between page coordinates, where y grows upwards, and view coordinates, where
 * y grows downwards from the top left corner of the drawn page. Expected points are worked out
 * from the page edges and the product of the two scale factors, then compared with what the
 * transformer gives. The tests share no state: each builds its own transformers, and the helpers
 * only read from what they are given.
 */
#include <Foliandra/BusinessLogic/CoordinatesTransformer.h>

#include <gtest/gtest.h>

#include <cmath>

namespace Zarvel::PDF {
namespace {

// The tolerance is absolute because some expected coordinates are 0, where a relative one would
// leave no room for rounding.
void ExpectPoint(const QPointF& actual, const QPointF& expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

// The bounding size of the mapped page corners.
QSizeF DrawnSize(const CoordinatesTransformer& t) {
    const QRectF page = t.GetPageRect();
    return t.GetMatrix().mapRect(page).size();
}

TEST(CoordinatesTransformer, MapsEveryRotationAsTheTableSays) {
    const QRectF rect(10, 20, 100, 200);  // left 10, bottom 20, right 110, top 220
    const double m = 1.5, s = 2, k = m * s;
    const double px = 30, py = 70;
    struct Row {
        Rotation rotation;
        QPointF view;
        QSizeF drawn;
        double angle;
    };
    // With k = 1.5 * 2 = 3, the point (30, 70) lands at (60, 450) upright, (150, 60) at 90, (240,
    // 150) at 180 and (450, 240) at 270. Quarter turns swap the axes, so the drawn size is 600 by
    // 300 instead of 300 by 600. Rotation270 reports its angle as -90, not 270.
    const Row rows[] = {
        {Rotation0, {(px - 10) * k, (220 - py) * k}, {100 * k, 200 * k}, 0},
        {Rotation90, {(py - 20) * k, (px - 10) * k}, {200 * k, 100 * k}, 90},
        {Rotation180, {(110 - px) * k, (py - 20) * k}, {100 * k, 200 * k}, 180},
        {Rotation270, {(220 - py) * k, (110 - px) * k}, {200 * k, 100 * k}, -90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.rotation));
        const CoordinatesTransformer t(row.rotation, rect, s, m);
        ExpectPoint(t.MapToView({px, py}), row.view, "view point");
        const QSizeF drawn = DrawnSize(t);
        EXPECT_NEAR(drawn.width(), row.drawn.width(), 1e-9);
        EXPECT_NEAR(drawn.height(), row.drawn.height(), 1e-9);
        EXPECT_EQ(t.GetRotationAngle(), row.angle);
        // The drawn page starts at the view's origin.
        EXPECT_NEAR(t.GetMatrix().mapRect(rect).topLeft().x(), 0, 1e-9);
        EXPECT_NEAR(t.GetMatrix().mapRect(rect).topLeft().y(), 0, 1e-9);
        ExpectPoint(t.MapToPage(t.MapToView({px, py})), {px, py}, "round trip");
        // This point lies right of 110 and below 20: neither direction clamps to the page.
        ExpectPoint(t.MapToPage(t.MapToView({111.5, -3})), {111.5, -3}, "round trip outside");
    }
}

TEST(CoordinatesTransformer, DefaultAndDocumentedExamples) {
    const CoordinatesTransformer standard;
    EXPECT_EQ(standard.GetPageRect(), QRectF(0, 0, 595, 842));
    EXPECT_EQ(standard.GetPageScale(), 1.0);
    EXPECT_EQ(standard.GetDotsPerInchMultiplier(), 1.0);
    ExpectPoint(standard.MapToView({0, 842}), {0, 0}, "top left");
    ExpectPoint(standard.MapToView({595, 0}), {595, 842}, "bottom right");

    const QRectF rect(0, 0, 100, 200);
    const CoordinatesTransformer quarter(Rotation90, rect, 1, 1);
    ExpectPoint(quarter.MapToView({0, 0}), {0, 0}, "origin");
    ExpectPoint(quarter.MapToView({100, 0}), {0, 100}, "right");
    ExpectPoint(quarter.MapToView({0, 200}), {200, 0}, "top");
    EXPECT_EQ(quarter.GetRotationAngle(), 90);
    ExpectPoint(CoordinatesTransformer(Rotation270, rect, 1, 1).MapToView({0, 0}), {200, 100}, "three quarters");

    // Any other value acts as no rotation.
    const CoordinatesTransformer seven(static_cast<Rotation>(7), rect, 1, 1);
    EXPECT_EQ(seven.GetRotationAngle(), 0);
    EXPECT_EQ(seven.GetMatrix(), CoordinatesTransformer(Rotation0, rect, 1, 1).GetMatrix());
}

TEST(CoordinatesTransformer, LinearInverseTurnsViewMovesIntoPageMoves) {
    const double k = 1.25 * 1.6;
    const QRectF rect(5, 5, 300, 400);
    // Here k is 2, so a view move of 4 to the right is 2 page units. The linear inverse leaves out
    // the translation, so the page's offset of 5 must not show up in the result. After a quarter
    // turn the same view move runs up the page.
    ExpectPoint(CoordinatesTransformer(Rotation0, rect, 1.25, 1.6).GetLinearInverseMatrix().map(QPointF(2 * k, 0)),
                {2, 0}, "upright");
    ExpectPoint(CoordinatesTransformer(Rotation90, rect, 1.25, 1.6).GetLinearInverseMatrix().map(QPointF(2 * k, 0)),
                {0, 2}, "quarter turn");
}

TEST(CoordinatesTransformer, Equality) {
    const QRectF rect(0, 0, 612, 792);
    const CoordinatesTransformer a(Rotation0, rect, 1.5, 96.0 / 72);
    EXPECT_TRUE(a == CoordinatesTransformer(Rotation0, rect, 1.5, 96.0 / 72));
    EXPECT_FALSE(a != CoordinatesTransformer(Rotation0, rect, 1.5, 96.0 / 72));
    // A scale difference of 1e-10 already makes two transformers unequal.
    EXPECT_TRUE(a != CoordinatesTransformer(Rotation0, rect, 1.5 + 1e-10, 96.0 / 72));
    EXPECT_TRUE(a != CoordinatesTransformer(Rotation90, rect, 1.5, 96.0 / 72));
    CoordinatesTransformer copy;
    copy = a;
    EXPECT_TRUE(copy == a);
}

}  // namespace
}  // namespace Zarvel::PDF
