/*
 * Paints a dashed frame as a QML item, keeping its width, radius and colour in a private Data
 * object that the setters and paint share.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>

#include <memory>

namespace Zarvel::PDF::QML {

// A dashed, rounded outline inset by its own width, with a transparent interior.
class DashedBorderRect : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(double radius READ radius WRITE setRadius)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit DashedBorderRect(QQuickItem* parent = nullptr);
    // Defined in the source file because unique_ptr needs the complete Data type to delete it, and
    // here it is only declared.
    ~DashedBorderRect() override;

    double borderWidth() const;
    void setBorderWidth(double width);
    double radius() const;
    void setRadius(double radius);
    QColor color() const;
    void setColor(const QColor& color);

    QRectF boundingRect() const override;
    void paint(QPainter* painter) override;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

}  // namespace Zarvel::PDF::QML
