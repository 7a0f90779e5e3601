#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

namespace Zarvel::PDF {
class HighlightPageObject;
namespace UI {
class Page;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::QML {

// A highlight annotation over the page image: its rectangles in the highlight's colour with a
// dashed outline, and a context menu to remove it. Named "TextHighlightItem" for the QML.
// Made by QML without a highlight, every member behaves as for a destroyed one.
class HighlightItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int id READ id)
public:
    explicit HighlightItem(QQuickItem* parent = nullptr);
    HighlightItem(QPointer<HighlightPageObject> highlight, QPointer<UI::Page> page, QQuickItem* parent);
    ~HighlightItem() override;

    // The highlight's index on its page; -1 without one.
    int id() const;

    Q_INVOKABLE void setColor(const QColor& color);
    Q_INVOKABLE QColor getColor() const;
    Q_INVOKABLE void remove();
    Q_INVOKABLE void select();
    Q_INVOKABLE void showContextMenu();

    void paint(QPainter* painter) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    class Impl;
    Impl* impl_ = nullptr;  // a QObject child of the item; null for an item made by QML
};

}  // namespace Zarvel::PDF::QML
