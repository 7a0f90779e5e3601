/*
 * Draws its source under a dark veil with four dots around the middle as a sign of waiting. Start
 * enables the effect and its timer; each tick moves the colours on by one dot and asks for a
 * repaint, and draw paints the current order until Stop ends both.
 */
#include <Foliandra/UI/GraphicsWaitEffect.h>

#include <QPainter>

namespace Zarvel::PDF::UI {

namespace {
constexpr int kTickMs = 350;
}

GraphicsWaitEffect::GraphicsWaitEffect(QObject* parent)
    : QGraphicsEffect(parent),
      m_colors{QColor("#0090FF"), QColor("#40ACFF"), QColor("#7FC7FF"), QColor("#BFE3FF")},
      m_overlayColor(0, 0, 0, 255) {
    m_overlayColor.setAlphaF(0.3);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &GraphicsWaitEffect::RotateColors);
}

GraphicsWaitEffect::~GraphicsWaitEffect() = default;

void GraphicsWaitEffect::Start() {
    setEnabled(true);
    m_timer.start();
}

void GraphicsWaitEffect::Stop() {
    m_timer.stop();
    setEnabled(false);
}

void GraphicsWaitEffect::draw(QPainter* painter) {
    m_sourceRect = sourceBoundingRect(Qt::LogicalCoordinates);
    QPoint offset;
    m_sourcePixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPixmap(m_sourceRect.topLeft(), m_sourcePixmap);
    painter->fillRect(m_sourceRect, m_overlayColor);
    painter->setPen(Qt::transparent);

    // Half the spacing plus one radius, so the centres of opposite dots lie 2 * d apart.
    const double d = m_dotSpacing / 2 + m_dotRadius;
    const QPointF centre(m_sourceRect.width() / 2, m_sourceRect.height() / 2);
    const QPointF places[] = {{centre.x(), centre.y() - d},
                              {centre.x() + d, centre.y()},
                              {centre.x(), centre.y() + d},
                              {centre.x() - d, centre.y()}};
    for (int i = 0; i < 4; ++i) {
        painter->setBrush(QBrush(m_colors.at(i), Qt::SolidPattern));
        painter->drawEllipse(places[i], m_dotRadius, m_dotRadius);
    }
}

void GraphicsWaitEffect::RotateColors() {
    // The places in draw run clockwise from the top, so colours A B C D become D A B C and each
    // moves one dot clockwise. Four ticks of 350 ms make a full turn in 1400 ms.
    m_colors.prepend(m_colors.takeLast());
    update();
}

}  // namespace Zarvel::PDF::UI
