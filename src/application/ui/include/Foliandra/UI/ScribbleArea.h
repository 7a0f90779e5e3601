#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace Zarvel::PDF::UI {

// A transparent drawing surface of a fixed size; the left button draws strokes.
class ScribbleArea : public QWidget {
    Q_OBJECT
public:
    ScribbleArea(const QSize& size, QWidget* parent);

    void SetPenWidth(int width);
    void SetPenColor(const QColor& color);
    // The drawing cut to the bounding box of its strokes; the whole image without strokes.
    QImage GetImage() const;

public slots:
    void Clear();

signals:
    void modified(bool isModified);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int penWidth_ = 1;
    QColor penColor_ = Qt::black;
    QPoint lastPoint_;
    QImage image_;
};

}  // namespace Zarvel::PDF::UI
