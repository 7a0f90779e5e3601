#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace Zarvel::PDF::QML {

// An item that holds an image and takes its size as implicit size; the base of the image
// transform item. Not a QML type of its own.
class ImageItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
public:
    explicit ImageItem(QQuickItem* parent = nullptr);
    ~ImageItem() override;

    QImage image() const { return image_; }
    void setImage(const QImage& image);

    // Draws into the bounding rectangle divided by the device-pixel ratio.
    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage image_;
};

}  // namespace Zarvel::PDF::QML
