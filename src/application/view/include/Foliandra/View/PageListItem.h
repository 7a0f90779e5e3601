#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariant>

#include <array>

namespace Zarvel::PDF::UI {
class Preview;
}

namespace Zarvel::PDF::QML {

// One thumbnail of the preview list: paints the preview's image at its view size and holds one
// activation of the preview while it shows it.
class PageListItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariant preview READ preview WRITE setPreview NOTIFY imageChanged)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY imageWidthChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY imageHeightChanged)
public:
    explicit PageListItem(QQuickItem* parent = nullptr);
    ~PageListItem() override;

    QVariant preview() const;
    void setPreview(const QVariant& value);
    // The preview's view size; 0 without a live preview.
    Q_INVOKABLE int imageWidth() const;
    Q_INVOKABLE int imageHeight() const;
    Q_INVOKABLE bool haveValidImage() const;

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void sizeChanged();
    void imageWidthChanged();
    void imageHeightChanged();

private:
    void OnImageChanged();
    void OnViewSizeChanged();

    QPointer<UI::Preview> preview_;
    std::array<QMetaObject::Connection, 3> links_;  // deactivation, image, view size
};

}  // namespace Zarvel::PDF::QML
