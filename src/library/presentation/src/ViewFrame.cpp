/*
 * Draws one page of the model, centred in the widget, and turns mouse, wheel and keys into page
 * and close requests. It does not change the page itself: a receiver of its signals is expected to
 * call SetCurrentIndex. The image is fetched only when painting and kept in cachedImage, so a
 * change of page clears it and calls update().
 */
#include <Slidara/ViewFrame.h>

#include <QtUtils/StandardKeys.h>

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace Zarvel::PDF::Presentation::UI {

namespace {

std::list<QKeySequence> Keys(std::initializer_list<const char*> texts, std::initializer_list<QKeySequence> standard) {
    std::list<QKeySequence> keys;
    for (const char* text : texts)
        keys.emplace_back(QString::fromLatin1(text), QKeySequence::PortableText);
    for (const QKeySequence& key : standard)
        keys.push_back(key);
    return keys;
}

// The whole sequence must match, modifiers included: Shift+Right is not found under Right.
bool Holds(const std::list<QKeySequence>& keys, const QKeySequence& key) {
    for (const QKeySequence& entry : keys) {
        if (entry == key)
            return true;
    }
    return false;
}

}  // namespace

// Keys on the number pad carry a modifier of their own, so the Num forms are listed beside the
// plain ones.
ViewFrame::ViewFrame(QWidget* parent)
    : MFrame(parent),
      nextKeys(Keys({"Down", "Num+Down", "Right", "Num+Right", "Space"}, {QKeySequence(QKeySequence::MoveToNextPage)})),
      previousKeys(Keys({"Up", "Num+Up", "Left", "Num+Left"}, {QKeySequence(QKeySequence::MoveToPreviousPage)})),
      closeKeys(Keys({"Esc", "Ctrl+L"}, {Util::FullScreenKeySequence()})),
      firstKeys(Keys({"Home"}, {QKeySequence(QKeySequence::MoveToStartOfDocument)})),
      lastKeys(Keys({"End"}, {QKeySequence(QKeySequence::MoveToEndOfDocument)})) {
    // Delivers moves without a button held, which the window's event filter needs to notice the
    // cursor near the top.
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::WheelFocus);
}

ViewFrame::~ViewFrame() = default;

void ViewFrame::SetModel(QAbstractItemModel* model_) {
    // Else a former model could still clear the cache.
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = model_;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        if (topLeft.row() != currentIndex)
            return;
        cachedImage = QImage();
        update();
    });
}

// Takes the index unchecked; GoToPage has clamped it.
void ViewFrame::SetCurrentIndex(qint64 index) {
    cachedImage = QImage();
    currentIndex = index;
    update();
}

qint64 ViewFrame::GetCurrentIndex() const { return currentIndex; }

void ViewFrame::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

void ViewFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit NextPageRequested();
    QWidget::mouseReleaseEvent(event);
}

void ViewFrame::mouseDoubleClickEvent(QMouseEvent* event) { QWidget::mouseDoubleClickEvent(event); }

void ViewFrame::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }

void ViewFrame::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A purely sideways wheel turn has no vertical part.
    if (delta == 0)
        return;
    if (delta > 0)
        emit PreviousPageRequested();
    else
        emit NextPageRequested();
    // The parents see the wheel too.
    event->ignore();
}

void ViewFrame::keyPressEvent(QKeyEvent* event) {
    const QKeySequence key(event->key() | static_cast<int>(event->modifiers()));
    const std::pair<const std::list<QKeySequence>*, void (ViewFrame::*)()> lists[] = {
        {&nextKeys, &ViewFrame::NextPageRequested},   {&previousKeys, &ViewFrame::PreviousPageRequested},
        {&closeKeys, &ViewFrame::CloseRequested},     {&firstKeys, &ViewFrame::FirstPageRequested},
        {&lastKeys, &ViewFrame::LastPageRequested},
    };
    // The first list that holds the key wins, so a key sends one request at most.
    for (const auto& [keys, signal] : lists) {
        if (Holds(*keys, key)) {
            emit(this->*signal)();
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void ViewFrame::keyReleaseEvent(QKeyEvent* event) { QWidget::keyReleaseEvent(event); }

void ViewFrame::paintEvent(QPaintEvent*) {
    // A model that yields no image leaves the cache null, so each paint asks again and draws the
    // background alone.
    if (cachedImage.isNull() && model) {
        const QVariant value = model->data(model->index(static_cast<int>(currentIndex), 0), Qt::DisplayRole);
        if (value.canConvert<QImage>())
            cachedImage = value.value<QImage>();
    }
    // The model rendered the image at device pixels; only the ratio is divided out.
    const double ratio = window()->devicePixelRatio();
    // With ratio 2, an image of 1524 x 2160 is drawn 762 x 1080. In a widget of 1920 x 1080 its
    // left edge is 960 - 1524 / 4 = 579 and its top 540 - 2160 / 4 = 0.
    const QSize target(qRound(cachedImage.width() / ratio), qRound(cachedImage.height() / ratio));
    const QPoint topLeft(width() / 2 - static_cast<int>(std::trunc(cachedImage.width() / (2 * ratio))),
                         height() / 2 - static_cast<int>(std::trunc(cachedImage.height() / (2 * ratio))));
    QPainter painter(this);
    painter.eraseRect(0, 0, width(), height());
    if (!cachedImage.isNull())
        painter.drawImage(QRect(topLeft, target), cachedImage);
}

}  // namespace Zarvel::PDF::Presentation::UI
