#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QTimer>

namespace Zarvel::PDF::UI {

// Turns a widget into a busy indicator: the widget is drawn dimmed and four dots circle over
// its centre while the effect runs.
class GraphicsWaitEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit GraphicsWaitEffect(QObject* parent = nullptr);
    ~GraphicsWaitEffect() override;

    // Enables the effect and starts the dots.
    void Start();
    // Stops the dots and disables the effect.
    void Stop();

protected:
    void draw(QPainter* painter) override;

private:
    // The darkest dot moves one place clockwise.
    void RotateColors();

    QList<QColor> m_colors;
    QColor m_overlayColor;
    QPixmap m_sourcePixmap;
    QRectF m_sourceRect;
    QTimer m_timer;
    double m_dotRadius = 8.4;
    double m_dotSpacing = 12.3;
};

}  // namespace Zarvel::PDF::UI
