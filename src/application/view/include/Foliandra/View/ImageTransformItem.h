#pragma once

#include <Foliandra/View/ImageItem.h>

#include <QMatrix>
#include <QPointer>
#include <QSize>
#include <QString>

namespace Zarvel::PDF {
class ImagePageObject;
namespace UI {
class Page;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::QML {

// One image object of a page, drawn through its own matrix over the box it covers on the page;
// moves, resizes by a corner, rotates and removes the object. Only the page item creates it;
// the default constructor throws. With the object or the page gone every member is harmless.
class ImageTransformItem : public ImageItem {
    Q_OBJECT
    // Clockwise on-screen degrees in (-180, 180]; replaces the item's own rotation.
    Q_PROPERTY(double rotation READ rotation WRITE setRotation NOTIFY rotationChanged)
    Q_PROPERTY(int id READ id)
public:
    explicit ImageTransformItem(QQuickItem* parent = nullptr);
    ImageTransformItem(QPointer<ImagePageObject> imageObject, QPointer<UI::Page> page, QQuickItem* parent);
    ~ImageTransformItem() override;

    double rotation() const;
    void setRotation(double degrees);
    int id() const;

    Q_INVOKABLE void remove();
    Q_INVOKABLE void translateObj(double dX, double dY);
    // The dragged corner: "leftTop", "rightTop", "leftBottom" or "rightBottom".
    Q_INVOKABLE void resizeObj(double localX, double localY, QString resizeType);
    // The image's size on screen in logical pixels.
    Q_INVOKABLE QSize getVisibleSize();

    void paint(QPainter* painter) override;

signals:
    void rotationChanged(double degree);

private slots:
    void refresh();
    // Maps the image's unit square into the item's device pixels.
    QMatrix GetDrawMatrix();

private:
    QRectF BoundingRect() const;
    bool UpdateGeometry();
    void UpdateGeometryAndRepaint();

    QPointer<ImagePageObject> imageObject_;
    QPointer<UI::Page> page_;
};

}  // namespace Zarvel::PDF::QML
