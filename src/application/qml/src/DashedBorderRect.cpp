/*
 * Draws a dashed, rounded outline without a visible fill inside the item, and repaints after each
 * property change.
 */
#include <Foliandra/QML/DashedBorderRect.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <QPainter>
#include <QPainterPath>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<DashedBorderRect>("DashedBorderRect"), "com.zarvel.qmlitems")

struct DashedBorderRect::Data {
    double borderWidth = 0;
    double radius = 0;
    QColor color;
};

DashedBorderRect::DashedBorderRect(QQuickItem* parent)
    : QQuickPaintedItem(parent), data_(std::make_unique<Data>()) {}

DashedBorderRect::~DashedBorderRect() = default;

double DashedBorderRect::borderWidth() const {
    return data_->borderWidth;
}

void DashedBorderRect::setBorderWidth(double width) {
    data_->borderWidth = width;
    update();
}

double DashedBorderRect::radius() const {
    return data_->radius;
}

void DashedBorderRect::setRadius(double radius) {
    data_->radius = radius;
    update();
}

QColor DashedBorderRect::color() const {
    return data_->color;
}

void DashedBorderRect::setColor(const QColor& color) {
    data_->color = color;
    update();
}

QRectF DashedBorderRect::boundingRect() const {
    const double inset = data_->borderWidth;
    // A stroke is centred on its path, so half of it lies outside. Insetting by the full width
    // keeps it within the item: 100 by 50 with a border of 4 gives a path of 92 by 42 at 4, 4,
    // whose outer stroke edge is at 2.
    return QQuickItem::boundingRect().adjusted(inset, inset, -inset, -inset);
}

void DashedBorderRect::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(boundingRect(), data_->radius, data_->radius, Qt::AbsoluteSize);
    // Qt measures dashes in pen widths, so they grow with the border. A width of 0, the default,
    // is a one pixel pen to Qt and not a missing border.
    const QPen pen(QBrush(data_->color), data_->borderWidth, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter->fillPath(path, QBrush(Qt::transparent));
    painter->strokePath(path, pen);
}

}  // namespace Zarvel::PDF::QML
