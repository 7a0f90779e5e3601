#pragma once

#include <QColor>
#include <QQuickPaintedItem>

#include <memory>

namespace Zarvel::PDF::QML {

// The saturation/value plane of one hue; the left button picks a colour on it.
class ColorPlaneWidget : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(double borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(double markerRadius READ markerRadius WRITE setMarkerRadius)
    Q_PROPERTY(int markerBorderWidth READ markerBorderWidth WRITE setMarkerBorderWidth)
    Q_PROPERTY(double hue READ hue WRITE setHue)
    Q_PROPERTY(QColor hsvColor READ hsvColor WRITE setHsvColor)
public:
    explicit ColorPlaneWidget(QQuickItem* parent = nullptr);
    ~ColorPlaneWidget() override;

    int borderWidth() const;
    void setBorderWidth(int width);
    double borderRadius() const;
    void setBorderRadius(double radius);
    QColor borderColor() const;
    void setBorderColor(const QColor& color);
    double markerRadius() const;
    void setMarkerRadius(double radius);
    int markerBorderWidth() const;
    void setMarkerBorderWidth(int width);
    double hue() const;
    void setHue(double hue);
    // The plane's pixel under the marker; invalid without a plane or off it.
    QColor hsvColor() const;
    // Places the marker on the colour; emits nothing.
    void setHsvColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void hsvColorChanged(QColor hsvColor);

protected:
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

}  // namespace Zarvel::PDF::QML
