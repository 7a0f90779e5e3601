/*
 * Holds a page object's placement as a base matrix plus an edit matrix that collects later moves,
 * scalings and rotations. Each edit is multiplied on the right, which in Qt means it acts after
 * the earlier ones. SetTransform replaces the base and drops the collected edits.
 */
#include <Foliandra/BusinessLogic/PageObject.h>

#include <glog/logging.h>

namespace Zarvel::PDF {

namespace {

QMatrix Translation(const QPointF& offset) { return QMatrix(1, 0, 0, 1, offset.x(), offset.y()); }

}  // namespace

PageObject::PageObject(const QMatrix& transform_, State initialState, QObject* parent)
    : QObject(parent), transform(transform_), stateHistory{initialState} {
    // A singular matrix is logged but still kept.
    if (!transform.isInvertible())
        LOG(ERROR) << "Zarvel::PDF::PageObject::PageObject: Set not invertible transformation matrix";
}

void PageObject::ApplyToPage() {
    emit Saved();
}

void PageObject::Translate(double dx, double dy) {
    editTransform = editTransform * Translation(QPointF(dx, dy));
}

void PageObject::Scale(double sx, double sy, int corner) {
    // A zero factor would make the edit matrix singular. Negative factors pass and mirror the
    // object.
    if (sx == 0 || sy == 0) {
        LOG(ERROR) << "Zarvel::PDF::PageObject::Scale: Incorrect scale parameters sX=" << sx << ", sY=" << sy;
        return;
    }
    QPointF fixed(0, 0);
    switch (corner) {
    case 1: fixed = QPointF(1, 0); break;
    case 2: fixed = QPointF(0, 1); break;
    case 3: fixed = QPointF(1, 1); break;
    default: break;
    }
    // Corners are those of the unit square, mapped to their current place; unknown numbers use (0,
    // 0).
    const QPointF p = MapByPageMatrix().map(fixed);
    // Moves p to the origin, scales, then moves back, so p stays put. With p = (10, 20) and sx =
    // 2, sy = 1, the point (15, 20) goes to (5, 0), (10, 0) and finally (20, 20).
    editTransform = editTransform * Translation(-p) * QMatrix(sx, 0, 0, sy, 0, 0) * Translation(p);
}

void PageObject::Rotate(double angle) {
    const QPointF c = MapByPageMatrix().map(QPointF(0.5, 0.5));
    editTransform = editTransform * Translation(-c) * QMatrix().rotate(angle) * Translation(c);
}

void PageObject::SetTransform(const QMatrix& matrix) {
    if (!matrix.isInvertible())
        LOG(ERROR) << "Zarvel::PDF::PageObject::SetTransform: Set not invertible transformation matrix";
    transform = matrix;
    editTransform = QMatrix();
}

void PageObject::Remove() {
    AppendState(State::Removed);
    emit Removed();
}

}  // namespace Zarvel::PDF
