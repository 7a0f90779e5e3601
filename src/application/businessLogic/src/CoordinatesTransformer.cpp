/*
 * Builds the page-to-view matrix once, in the constructor, and derives the inverse and the
 * translation-free matrices from it. The mapping methods then only apply these stored matrices.
 */
#include <Foliandra/BusinessLogic/CoordinatesTransformer.h>

#include <cmath>
#include <limits>

namespace Zarvel::PDF {

namespace {

// QMatrix maps row vectors: in A * B a point is mapped by A first.
QMatrix Translation(double dx, double dy) { return QMatrix(1, 0, 0, 1, dx, dy); }
QMatrix Scaling(double sx, double sy) { return QMatrix(sx, 0, 0, sy, 0, 0); }
QMatrix Turn(double degrees) { return QMatrix().rotate(degrees); }

}  // namespace

CoordinatesTransformer::CoordinatesTransformer()
    : CoordinatesTransformer(Rotation0, QRectF(0, 0, 595, 842), 1.0, 1.0) {}

CoordinatesTransformer::CoordinatesTransformer(Rotation rotation_, const QRectF& pageRect_,
                                               double pageScale_, double dotsPerInchMultiplier_)
    : pageRect(pageRect_), pageScale(pageScale_), dotsPerInchMultiplier(dotsPerInchMultiplier_),
      rotation(rotation_) {
    const double x = pageRect.x(), y = pageRect.y(), w = pageRect.width(), h = pageRect.height();
    // Moves the page corner to the origin, flips y and shifts back into view. With a 595 x 842
    // page at (0, 0), the bottom left corner goes to (0, 842) and the top left to (0, 0).
    matrix = Translation(-x, -y) * Scaling(1, -1) * Translation(0, h);
    switch (rotation) {
    // Each turn swings the page out of the positive quadrant, and the translation brings it back:
    // at 90 degrees (x, y) becomes (h - y, x).
    case Rotation90: matrix = matrix * Turn(90) * Translation(h, 0); break;
    case Rotation180: matrix = matrix * Turn(180) * Translation(w, h); break;
    case Rotation270: matrix = matrix * Turn(-90) * Translation(0, w); break;
    default: break;
    }
    // Scaling comes last because the offsets above are in unscaled points.
    matrix = matrix * Scaling(dotsPerInchMultiplier, dotsPerInchMultiplier) * Scaling(pageScale, pageScale);
    linearMatrix = QMatrix(matrix.m11(), matrix.m12(), matrix.m21(), matrix.m22(), 0, 0);
    // QMatrix returns the identity for a singular matrix, which is what a zero scale gives.
    inverseMatrix = matrix.inverted();
    linearInverseMatrix = linearMatrix.inverted();
}

// These must stay in step with the angles the constructor turns by.
double CoordinatesTransformer::GetRotationAngle() const {
    switch (rotation) {
    case Rotation90: return 90.0;
    case Rotation180: return 180.0;
    case Rotation270: return -90.0;
    default: return 0.0;
    }
}

bool CoordinatesTransformer::operator==(const CoordinatesTransformer& other) const {
    return pageRect == other.pageRect && dotsPerInchMultiplier == other.dotsPerInchMultiplier &&
           std::abs(pageScale - other.pageScale) < std::numeric_limits<double>::epsilon() &&
           rotation == other.rotation && matrix == other.matrix && inverseMatrix == other.inverseMatrix &&
           linearMatrix == other.linearMatrix && linearInverseMatrix == other.linearInverseMatrix;
}

}  // namespace Zarvel::PDF
