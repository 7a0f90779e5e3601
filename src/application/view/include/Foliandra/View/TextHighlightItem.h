#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariant>

#include <optional>

namespace Zarvel::PDF {
class HighlightTextPageObject;
namespace UI {
class Page;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::QML {

// Covers its page item and fills the rectangles of the page's text selection (type 2) or
// search results (type 5) in their own colours.
class TextHighlightItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariant page READ page WRITE setPage)
public:
    explicit TextHighlightItem(QQuickItem* parent = nullptr);
    TextHighlightItem(UI::Page* page, int type, QQuickItem* parent);
    ~TextHighlightItem() override;

    QVariant page() const;
    // A value without a live page changes nothing.
    void setPage(const QVariant& value);

    void paint(QPainter* painter) override;

protected:
    // No node while there is nothing to fill: a page-sized transparent layer costs every frame.
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private slots:
    void refresh();

private:
    void SetPage(UI::Page* page);
    void UpdateHighlightObject();
    void FitToParent();
    void ConnectToParent();
    bool HasRectangles() const;

    QPointer<UI::Page> page_;
    std::optional<int> type_;
    QPointer<HighlightTextPageObject> highlight_;
    QMetaObject::Connection highlightLink_;
};

}  // namespace Zarvel::PDF::QML
