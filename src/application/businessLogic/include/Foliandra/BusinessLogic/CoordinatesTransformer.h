#pragma once

#include <Pagiron/Types.h>

#include <QMatrix>
#include <QPointF>
#include <QRectF>

namespace Zarvel::PDF {

// Converts between a page's PDF points (origin bottom left, y up) and the pixels of the drawn,
// rotated page (origin top left, y down). A plain value; the matrices are fixed at construction.
class CoordinatesTransformer {
public:
    CoordinatesTransformer();
    CoordinatesTransformer(Rotation rotation, const QRectF& pageRect, double pageScale,
                           double dotsPerInchMultiplier);

    bool operator==(const CoordinatesTransformer& other) const;
    bool operator!=(const CoordinatesTransformer& other) const { return !(*this == other); }

    QRectF GetPageRect() const { return pageRect; }
    double GetPageScale() const { return pageScale; }
    double GetDotsPerInchMultiplier() const { return dotsPerInchMultiplier; }
    Rotation GetRotation() const { return rotation; }
    // 90, 180 and -90 for the rotated values, 0 otherwise.
    double GetRotationAngle() const;

    QPointF MapToView(const QPointF& pagePoint) const { return matrix.map(pagePoint); }
    QPointF MapToPage(const QPointF& viewPoint) const { return inverseMatrix.map(viewPoint); }
    // Page to view.
    const QMatrix& GetMatrix() const { return matrix; }
    // View distances to page distances.
    const QMatrix& GetLinearInverseMatrix() const { return linearInverseMatrix; }

private:
    QRectF pageRect;
    double pageScale;
    double dotsPerInchMultiplier;
    Rotation rotation;
    QMatrix matrix;
    QMatrix inverseMatrix;
    QMatrix linearMatrix;
    QMatrix linearInverseMatrix;
};

}  // namespace Zarvel::PDF
