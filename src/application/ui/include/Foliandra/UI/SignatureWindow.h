#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>

namespace Zarvel::PDF::UI {

class ScribbleArea;

// The frameless modal window in which the user draws a signature.
class SignatureWindow : public QDialog {
    Q_OBJECT
public:
    explicit SignatureWindow(QWidget* parent);

    // The drawing, cut to its strokes.
    QImage GetImage() const;

signals:
    // The user wants to pick an image file instead; the window closes rejected.
    void imageDialogRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ScribbleArea* scribbleArea_ = nullptr;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace Zarvel::PDF::UI
