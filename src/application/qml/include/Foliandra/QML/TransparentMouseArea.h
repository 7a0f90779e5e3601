#pragma once

#include <QPoint>
#include <QQuickItem>

#include <memory>

namespace Zarvel::PDF::QML {

// Reports the cursor and the mouse buttons over its geometry from the pointer events of its
// window, which it looks at without taking, so the items beneath keep every mouse event. At
// rest it does nothing; a 40 ms timer runs only while the left button is held (press and hold).
class TransparentMouseArea : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool containsMouse READ containsMouse NOTIFY containsMouseChanged)
    Q_PROPERTY(QPoint position READ position NOTIFY positionChanged)
    Q_PROPERTY(int mouseX READ mouseX NOTIFY positionChanged)
    Q_PROPERTY(int mouseY READ mouseY NOTIFY positionChanged)
    Q_PROPERTY(Qt::CursorShape cursorShape READ cursorShape WRITE setCursorShape)
public:
    explicit TransparentMouseArea(QQuickItem* parent = nullptr);
    ~TransparentMouseArea() override;

    bool containsMouse() const;
    QPoint position() const;
    int mouseX() const;
    int mouseY() const;
    Qt::CursorShape cursorShape() const;
    void setCursorShape(Qt::CursorShape shape);

signals:
    void mouseEnter();
    void mouseLeave();
    void mouseDragItem(QPoint dragStartPos);
    void mouseDropItem();
    void mousePosChanged(QPoint mpos);
    void containsMouseChanged(bool contains);
    void mousePressed(int button);
    void mousePressedAndHold();
    void mouseReleased(int button);
    void positionChanged(int posX, int posY);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::PDF::QML
