/*
 * Declares a frame widget that shows one page of an item model and reports navigation and closing
 * through signals. The model and the current index are set from outside.
 */
#pragma once

#include <QtUtils/Widgets.h>

#include <QImage>
#include <QKeySequence>
#include <QPointer>

#include <list>

class QAbstractItemModel;

namespace Zarvel::PDF::Presentation::UI {

// Paints the current page's image centred, unscaled, and turns keys, the wheel and left
// clicks into page requests (at most one signal per input event).
class ViewFrame : public Util::MFrame {
    Q_OBJECT
public:
    explicit ViewFrame(QWidget* parent = nullptr);
    ~ViewFrame() override;

    void SetModel(QAbstractItemModel* model);
    void SetCurrentIndex(qint64 index);
    qint64 GetCurrentIndex() const;

signals:
    // The page requests carry no page number, so the receiver works out the target page itself.
    void FirstPageRequested();
    void LastPageRequested();
    void NextPageRequested();
    void PreviousPageRequested();
    void CloseRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Not owned: the pointer turns null when the model is destroyed, so it needs a check before
    // use.
    QPointer<QAbstractItemModel> model;
    // Rows count from 0, so a new frame starts at the first page.
    qint64 currentIndex = 0;
    QImage cachedImage;
    // Each action has a list, so several shortcuts can trigger it.
    std::list<QKeySequence> nextKeys;
    std::list<QKeySequence> previousKeys;
    std::list<QKeySequence> closeKeys;
    std::list<QKeySequence> firstKeys;
    std::list<QKeySequence> lastKeys;
};

}  // namespace Zarvel::PDF::Presentation::UI
