/*
 * Carries one QImage into QML as a painted item; width and height are read from that image on
 * demand, so both are 0 while it is null.
 */
#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace Zarvel::PDF::QML {

// The page image in the drag image of the preview list.
class ThumbnailItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY imageWidthChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY imageHeightChanged)
public:
    explicit ThumbnailItem(QQuickItem* parent = nullptr);
    ~ThumbnailItem() override;

    // Returned by value at little cost: QImage shares its pixel data until one copy is modified.
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    int imageWidth() const { return image_.width(); }
    int imageHeight() const { return image_.height(); }

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void imageWidthChanged();
    void imageHeightChanged();

private:
    QImage image_;
};

}  // namespace Zarvel::PDF::QML
