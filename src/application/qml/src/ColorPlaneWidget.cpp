/*
 * Paints a plane of saturation and value for one hue and lets the user pick a colour on it with a
 * marker. Render fills an image and a pixmap when the hue or the item's size changes; painting
 * uses the pixmap, colour lookups use the image. Mouse input and setHsvColor move the marker. The
 * signal hsvColorChanged reports the colour under it after mouse input and hue changes, but not
 * after setHsvColor. Until there is a plane, nothing is painted.
 */
#include <Foliandra/QML/ColorPlaneWidget.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<ColorPlaneWidget>("ColorPlaneItem"), "com.zarvel.qmlitems")

namespace {
const QColor defaultBorderColor("#000000");
constexpr double kNoHue = -1.0;

// A plane one pixel wide or high has no gradient along that side: 0 instead of 0/0.
double Fraction(int position, int size) {
    // The last position maps to exactly 1.0: with size 101, position 50 gives 0.5 and position 100
    // gives 1.0.
    return size > 1 ? static_cast<double>(position) / (size - 1) : 0.0;
}
}  // namespace

struct ColorPlaneWidget::Data {
    double hue = kNoHue;
    int borderWidth = 1;
    double borderRadius = 8.0;
    QColor borderColor = defaultBorderColor;
    double markerRadius = 8.0;
    int markerBorderWidth = 2;
    // Lies outside the plane, so no marker is drawn and no colour is found until one is placed.
    QPoint marker{-1, -1};
    QPixmap plane;
    QImage planeImage;  // the plane's pixels, for colour lookups
    QColor markerColor;

    void Render(const QSize& size) {
        if (qFuzzyCompare(hue, kNoHue) || size.isEmpty()) {
            return;
        }
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Value falls from 1 in the top row to 0 in the bottom row, and saturation rises from
            // 0 at the left to 1 at the right, so the pure hue sits in the top right corner.
            const double value = 1.0 - Fraction(y, size.height());
            for (int x = 0; x < size.width(); ++x) {
                line[x] = QColor::fromHsvF(hue, Fraction(x, size.width()), value, 1.0).rgb();
            }
        }
        planeImage = image;
        plane = QPixmap::fromImage(image);
    }

    QColor ColorAtMarker() const {
        return planeImage.valid(marker) ? planeImage.pixelColor(marker) : QColor();
    }

    void UpdateMarkerColor() {
        const QColor pixel = ColorAtMarker();
        // Each channel is inverted, so a pixel of 200, 30, 0 gets a ring of 55, 225, 255. An
        // invalid colour keeps paint from drawing the ring.
        markerColor = pixel.isValid() ? QColor(255 - pixel.red(), 255 - pixel.green(), 255 - pixel.blue(), 255)
                                      : QColor();
    }
};

ColorPlaneWidget::ColorPlaneWidget(QQuickItem* parent)
    : QQuickPaintedItem(parent), data_(std::make_unique<Data>()) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

ColorPlaneWidget::~ColorPlaneWidget() = default;

int ColorPlaneWidget::borderWidth() const {
    return data_->borderWidth;
}

void ColorPlaneWidget::setBorderWidth(int width) {
    if (width != data_->borderWidth) {
        data_->borderWidth = width;
        update();
    }
}

double ColorPlaneWidget::borderRadius() const {
    return data_->borderRadius;
}

void ColorPlaneWidget::setBorderRadius(double radius) {
    if (!qFuzzyCompare(radius, data_->borderRadius)) {
        data_->borderRadius = radius;
        update();
    }
}

QColor ColorPlaneWidget::borderColor() const {
    return data_->borderColor;
}

void ColorPlaneWidget::setBorderColor(const QColor& color) {
    if (color != data_->borderColor) {
        data_->borderColor = color;
        update();
    }
}

double ColorPlaneWidget::markerRadius() const {
    return data_->markerRadius;
}

void ColorPlaneWidget::setMarkerRadius(double radius) {
    if (!qFuzzyCompare(radius, data_->markerRadius)) {
        data_->markerRadius = radius;
        update();
    }
}

int ColorPlaneWidget::markerBorderWidth() const {
    return data_->markerBorderWidth;
}

void ColorPlaneWidget::setMarkerBorderWidth(int width) {
    if (width != data_->markerBorderWidth) {
        data_->markerBorderWidth = width;
        update();
    }
}

double ColorPlaneWidget::hue() const {
    return data_->hue;
}

void ColorPlaneWidget::setHue(double hue) {
    if (qFuzzyCompare(hue, data_->hue)) {
        return;
    }
    data_->hue = hue;
    data_->Render(size().toSize());
    update();
    const QPoint marker = data_->marker;
    // The marker stays where it is, so a new hue changes the colour beneath it. With the marker
    // still at -1, -1 there is nothing to report.
    if (marker.x() >= 0 && marker.y() >= 0 && marker.x() <= width() && marker.y() <= height()) {
        emit hsvColorChanged(data_->ColorAtMarker());
    }
}

QColor ColorPlaneWidget::hsvColor() const {
    return data_->ColorAtMarker();
}

void ColorPlaneWidget::setHsvColor(const QColor& color) {
    if (!color.isValid()) {
        return;
    }
    // Grey has no hue and yields -1 here, so Render keeps the plane it had, and zero saturation
    // puts the marker in the left column.
    data_->hue = color.hsvHueF();
    data_->Render(size().toSize());
    const QSize plane = data_->plane.size();
    // Reverses the mapping used in Render and needs the size of the plane, so rendering comes
    // first. On a plane of 101 by 51, saturation 0.5 and value 0.8 give x 50 and y 10.
    data_->marker = QPoint(static_cast<int>(std::lround(color.hsvSaturationF() * (plane.width() - 1))),
                           static_cast<int>(std::lround((1.0 - color.valueF()) * (plane.height() - 1))));
    data_->UpdateMarkerColor();
    update();
}

void ColorPlaneWidget::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    if (!newGeometry.size().isEmpty() && newGeometry.size() != oldGeometry.size()) {
        data_->Render(newGeometry.size().toSize());
        update();
    }
}

void ColorPlaneWidget::paint(QPainter* painter) {
    if (data_->plane.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), data_->borderRadius, data_->borderRadius, Qt::AbsoluteSize);
    painter->fillPath(path, QBrush(data_->plane));
    painter->strokePath(path, QPen(QBrush(data_->borderColor), data_->borderWidth, Qt::SolidLine, Qt::SquareCap,
                                   Qt::BevelJoin));
    const QPoint marker = data_->marker;
    const bool onItem = marker.x() >= 0 && marker.y() >= 0 && marker.x() <= width() && marker.y() <= height();
    if (onItem && data_->markerColor.isValid()) {
        painter->setPen(QPen(QBrush(data_->markerColor), data_->markerBorderWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QPointF(marker), data_->markerRadius, data_->markerRadius);
    }
}

namespace {
QPoint Clamped(const QPointF& position, double width, double height) {
    // Truncates to whole pixels and holds them inside the item: with width 200, x 250 becomes 199
    // and x -5 becomes 0. The inner max keeps the upper limit from falling below 0 for an empty
    // item, which std::clamp does not allow.
    return QPoint(std::clamp(static_cast<int>(position.x()), 0, std::max(0, static_cast<int>(width) - 1)),
                  std::clamp(static_cast<int>(position.y()), 0, std::max(0, static_cast<int>(height) - 1)));
}
}  // namespace

void ColorPlaneWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    data_->marker = event->pos();
    update();
    // With the grab, moves and the release arrive here even when the pointer has left the item,
    // which is why those handlers clamp the position.
    grabMouse();
    emit hsvColorChanged(data_->ColorAtMarker());
}

void ColorPlaneWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = Clamped(event->localPos(), width(), height());
    // Movement within one pixel changes no colour, so it causes neither a repaint nor a signal.
    if (position == data_->marker) {
        return;
    }
    data_->marker = position;
    data_->UpdateMarkerColor();
    update();
    emit hsvColorChanged(data_->ColorAtMarker());
}

void ColorPlaneWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint position = Clamped(event->localPos(), width(), height());
    if (position != data_->marker) {
        data_->marker = position;
        data_->UpdateMarkerColor();
    }
    update();
    ungrabMouse();
    // Sent even if the position did not change, so a completed drag ends with a signal.
    emit hsvColorChanged(data_->ColorAtMarker());
}

}  // namespace Zarvel::PDF::QML
