/*
 * Lets the user draw with the left button into a transparent image as large as the widget. Mouse
 * moves paint a line into that image and ask for a repaint of the touched part; paintEvent only
 * copies that part to the screen, so the image alone holds the drawing.
 */
#include <Foliandra/UI/ScribbleArea.h>

#include <QMouseEvent>
#include <QPainter>

namespace Zarvel::PDF::UI {

ScribbleArea::ScribbleArea(const QSize& size, QWidget* parent)
    : QWidget(parent), image_(size, QImage::Format_ARGB32) {
    image_.fill(Qt::transparent);
    setFixedSize(size);
}

void ScribbleArea::SetPenWidth(int width) {
    penWidth_ = width;
}

void ScribbleArea::SetPenColor(const QColor& color) {
    penColor_ = color;
}

void ScribbleArea::Clear() {
    image_.fill(Qt::transparent);
    emit modified(false);
    update();
}

// Without strokes the box is null, and copy() gives the whole transparent image.
QImage ScribbleArea::GetImage() const {
    QRect strokes;
    for (int y = 0; y < image_.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                // Uniting with a null box gives the other rectangle, so the first drawn pixel
                // starts the box; pixels at (3, 5) and (7, 6) make it 5 by 2.
                strokes |= QRect(x, y, 1, 1);
            }
        }
    }
    return image_.copy(strokes);
}

void ScribbleArea::mousePressEvent(QMouseEvent* event) {
    // A press only sets where the next line starts; a click without a move draws nothing and emits
    // nothing.
    if (event->buttons() & Qt::LeftButton) {
        lastPoint_ = event->pos();
    }
}

void ScribbleArea::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint end = event->pos();
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(penColor_, penWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(lastPoint_, end);
    emit modified(true);
    // Half the pen lies on each side of the line, with two pixels more for soft edges: width 8
    // gives a margin of 6.
    const int grow = penWidth_ / 2 + 2;
    update(QRect(lastPoint_, end).normalized().adjusted(-grow, -grow, grow, grow));
    lastPoint_ = end;
}

void ScribbleArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawImage(dirty, image_, dirty);
}

}  // namespace Zarvel::PDF::UI
