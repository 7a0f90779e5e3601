/*
 * Shows an image object on its page and turns move, resize and rotate requests into operations on
 * that object. The object's matrix maps the unit square onto the page and the page's transformer
 * maps that into the view; the item's box, drawing matrix and drag factors come from the product
 * of the two. A change goes to the object first and the geometry is then read back, so the item
 * keeps no placement of its own. Either object may disappear, so the methods test the guarded
 * pointers before use.
 */
#include <Foliandra/View/ImageTransformItem.h>

#include "PaintedItemSupport.h"

#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/View/ItemObjectNames.h>

#include <glog/logging.h>

#include <QPainter>
#include <QQuickWindow>
#include <QVector2D>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<ImageTransformItem>("ImageTransformItem"), "com.zarvel.qmlitems")

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// In (-180, 180].
double Normalized(double degrees) {
    // Passing through sine and cosine folds full turns away: 270 has sine -1 and cosine 0, which
    // gives -90. The last step turns -180 into 180, so that a half turn has a single value.
    const double radians = degrees * kRadiansPerDegree;
    const double result = std::atan2(std::sin(radians), std::cos(radians)) * kDegreesPerRadian;
    return result == -180.0 ? 180.0 : result;
}

struct Corner {
    int number;
    double signX;  // the factor is 1 + signX · localX / w
    double signY;
};

// The dragged corner's scale direction and the fixed corner's number for PageObject::Scale.
bool CornerOf(const QString& type, Corner& corner) {
    if (type == QLatin1String("rightTop")) {
        // The item's y axis points down, so for a top corner an upward drag, with negative localY,
        // must enlarge: with signY = -1, localY = -10 and h = 50 the factor is 1.2.
        corner = {0, 1, -1};
    } else if (type == QLatin1String("leftTop")) {
        corner = {1, -1, -1};
    } else if (type == QLatin1String("rightBottom")) {
        corner = {2, 1, 1};
    } else if (type == QLatin1String("leftBottom")) {
        corner = {3, -1, 1};
    } else {
        // An unknown type still gets the values of rightTop, so the caller can go on with a
        // defined corner after logging the error.
        corner = {0, 1, -1};
        return false;
    }
    return true;
}

}  // namespace

ImageTransformItem::ImageTransformItem(QQuickItem* parent) : ImageItem(parent) {
    // An item without an image object and a page has nothing to transform, so this way of creating
    // one is refused; usable instances come from the constructor below.
    throw std::logic_error("Wrong class usage, do not use this ImageTransformItem ctor!");
}

ImageTransformItem::ImageTransformItem(QPointer<ImagePageObject> imageObject, QPointer<UI::Page> page,
                                       QQuickItem* parent)
    : ImageItem(parent), imageObject_(std::move(imageObject)), page_(std::move(page)) {
    if (imageObject_) {
        setImage(imageObject_->GetImage());
    }
    UpdateGeometryAndRepaint();
    setObjectName(QString::fromLatin1(ObjectNames::kImageTransform));
    if (imageObject_) {
        // Qt calls slots in the order they were connected, so refresh() has updated the geometry
        // before rotationChanged is emitted by the next connection.
        connect(imageObject_.data(), &PageObject::objectChanged, this, &ImageTransformItem::refresh);
        connect(imageObject_.data(), &PageObject::objectChanged, this, [this] { emit rotationChanged(rotation()); });
        connect(imageObject_.data(), &QObject::destroyed, this, &QObject::deleteLater);
    }
}

ImageTransformItem::~ImageTransformItem() = default;

int ImageTransformItem::id() const {
    return imageObject_ ? imageObject_->GetIndex() : -1;
}

QRectF ImageTransformItem::BoundingRect() const {
    if (!imageObject_ || !page_) {
        return {};
    }
    const QMatrix matrix = imageObject_->MapByPageMatrix() * page_->GetTransformer().GetMatrix();
    // The object occupies the unit square in its own space. All four corners are mapped because a
    // rotation or a flip can put any of them at any side, so the box is taken from their minima
    // and maxima.
    const QPointF corners[] = {matrix.map(QPointF(0, 0)), matrix.map(QPointF(1, 0)), matrix.map(QPointF(0, 1)),
                               matrix.map(QPointF(1, 1))};
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPointF& corner : corners) {
        left = std::min(left, corner.x());
        right = std::max(right, corner.x());
        top = std::min(top, corner.y());
        bottom = std::max(bottom, corner.y());
    }
    return QRectF(left, top, right - left, bottom - top);
}

bool ImageTransformItem::UpdateGeometry() {
    // The old values must be read before the setters overwrite them. The return value tells
    // whether the box really changed, with sizes compared with a relative tolerance so that
    // rounding noise does not count.
    const QPointF oldPosition = position();
    const QSizeF oldSize = size();
    const QRectF box = BoundingRect();
    setPosition(box.topLeft());
    setSize(box.size());
    return oldPosition != box.topLeft() || !qFuzzyCompare(oldSize.width(), box.width()) ||
           !qFuzzyCompare(oldSize.height(), box.height());
}

// A changed geometry repaints the item anyway.
void ImageTransformItem::UpdateGeometryAndRepaint() {
    if (!UpdateGeometry()) {
        update();
    }
}

void ImageTransformItem::refresh() {
    if (!imageObject_) {
        return;
    }
    const auto state = imageObject_->GetState();
    setVisible(state != PageObject::State::Applied && state != PageObject::State::Removed);
    UpdateGeometryAndRepaint();
}

void ImageTransformItem::remove() {
    if (imageObject_) {
        imageObject_->Remove();
    }
    refresh();
}

void ImageTransformItem::translateObj(double dX, double dY) {
    if (page_ && imageObject_) {
        // The drag is a difference and not a point, so it goes through the linear inverse, where
        // the page's offset plays no part. With an unrotated page shown at twice its size, a drag
        // of 10 moves the object by 5.
        const QPointF delta = page_->GetTransformer().GetLinearInverseMatrix().map(QPointF(dX, dY));
        imageObject_->Translate(delta.x(), delta.y());
    }
    UpdateGeometryAndRepaint();
}

void ImageTransformItem::resizeObj(double localX, double localY, QString resizeType) {
    if (!imageObject_ || !page_) {
        return;
    }
    const QMatrix matrix = imageObject_->MapByPageMatrix() * page_->GetTransformer().GetMatrix();
    const QPointF origin = matrix.map(QPointF(0, 0));
    // Lengths of the mapped unit edges, which are the image's width and height in the view at any
    // rotation; the bounding box would be too large for a tilted image.
    const double w = QVector2D(matrix.map(QPointF(1, 0)) - origin).length();
    const double h = QVector2D(matrix.map(QPointF(0, 1)) - origin).length();
    Corner corner{};
    if (!CornerOf(resizeType, corner)) {
        LOG(ERROR) << "Zarvel::PDF::QML::ImageTransformItem::resizeObj: Failed to calculate pivot point for type: "
                   << resizeType.toStdString();
    }
    const double sx = 1 + corner.signX * localX / w;
    const double sy = 1 + corner.signY * localY / h;
    // One factor for both axes keeps the proportions, and the larger one wins: with w = 200, h =
    // 100, rightBottom and a drag of (20, 30), sx is 1.1 and sy is 1.3, so both axes scale by 1.3.
    // A drag past the opposite side makes a factor zero or negative and leaves the size unchanged
    // instead of flipping the image.
    const double factor = (sx <= 0 || sy <= 0) ? 1.0 : std::max(sx, sy);
    imageObject_->Scale(factor, factor, corner.number);
    UpdateGeometryAndRepaint();
}

double ImageTransformItem::rotation() const {
    if (!imageObject_ || !page_) {
        return 0;
    }
    const QMatrix matrix = imageObject_->MapByPageMatrix();
    // A horizontal axis collapsed to zero length has no direction to measure.
    if (matrix.m11() == 0 && matrix.m12() == 0) {
        return 0;
    }
    return Normalized(page_->GetTransformer().GetRotationAngle() - std::atan2(matrix.m12(), matrix.m11()) * kDegreesPerRadian);
}

void ImageTransformItem::setRotation(double degrees) {
    if (!imageObject_ || !page_) {
        return;
    }
    const double target = Normalized(degrees);
    // rotation() subtracts the object's own angle from the page's, so a larger result needs a
    // smaller object angle, hence the minus sign. Going from 10 to 30 degrees calls Rotate(-20).
    imageObject_->Rotate(-(target - rotation()));
    emit rotationChanged(target);
    UpdateGeometryAndRepaint();
}

QMatrix ImageTransformItem::GetDrawMatrix() {
    if (!imageObject_ || !page_) {
        return {};
    }
    const double ratio = FocusDevicePixelRatio();
    QMatrix matrix = imageObject_->MapByPageMatrix() * page_->GetTransformer().GetMatrix();
    // The order matters: the scaling to device pixels comes first, so the shift to the item's
    // origin has to be multiplied by the ratio too. At ratio 2, an edge at 50 in an item at x = 50
    // becomes 100 - 100 = 0.
    matrix *= QMatrix(ratio, 0, 0, ratio, 0, 0);
    matrix *= QMatrix(1, 0, 0, 1, -x() * ratio, -y() * ratio);
    return matrix;
}

QSize ImageTransformItem::getVisibleSize() {
    const QMatrix matrix = GetDrawMatrix();
    // Integer points are mapped, so the edges are measured between whole device pixels. An edge of
    // (300, 400) is 500 long and gives 250 at ratio 2.
    const QPoint p0 = matrix.map(QPoint(0, 0));
    const QPoint p1 = matrix.map(QPoint(1, 0));
    const QPoint p2 = matrix.map(QPoint(0, 1));
    const int w = static_cast<int>(QVector2D(p1 - p0).length());
    const int h = static_cast<int>(QVector2D(p2 - p0).length());
    const double ratio = FocusDevicePixelRatio();
    return QSize(qRound(w / ratio), qRound(h / ratio));
}

void ImageTransformItem::paint(QPainter* painter) {
    QRectF rect = boundingRect();
    const double ratio = window() ? window()->devicePixelRatio() : 1.0;
    rect.setSize(rect.size() / ratio);
    const QImage source = image();
    if (source.isNull()) {
        painter->fillRect(rect, Qt::white);
        return;
    }
    const QSize visible = getVisibleSize();
    // A side that rounds to zero leaves nothing to scale or draw.
    if (visible.isEmpty()) {
        return;
    }
    painter->setWorldMatrixEnabled(true);
    // Passing false replaces the painter's transform instead of combining with it, since the draw
    // matrix already holds placement, pixel ratio and item offset.
    painter->setWorldTransform(QTransform(GetDrawMatrix()), false);
    // Drawn into the unit square, which the matrix stretches to the final shape. The image is
    // flipped because its rows run downwards while the square's y axis runs up the page, and it is
    // smoothly scaled to its visible size beforehand so that the painter has little resampling
    // left to do.
    painter->drawImage(QRectF(0, 0, 1, 1),
                       source.mirrored(false, true).scaled(visible, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace Zarvel::PDF::QML
