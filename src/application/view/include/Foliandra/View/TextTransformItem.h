#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QQuickPaintedItem>

#include <memory>

namespace Zarvel::PDF {
class TextPageObject;
namespace UI {
class Page;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::QML {

// Edits one text object of a page in place: draws the object's glyphs from the engine's fonts
// with a cursor and a selection, takes keys and mouse input and writes every change into the
// object's text model. Only the page item creates it; the default constructor throws.
class TextTransformItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int id READ id)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    // True exactly while the item is in editing mode.
    Q_PROPERTY(bool isFocused READ isFocused NOTIFY isFocusedChanged)
public:
    // Throws std::logic_error: the item needs a text object and its page.
    explicit TextTransformItem(QQuickItem* parent = nullptr);
    // The page's transformer is read through the page on every use; with the page gone the
    // item does nothing. Throws std::logic_error for a null page or text object.
    TextTransformItem(TextPageObject* textObject, QPointer<UI::Page> page, QQuickItem* parent);
    ~TextTransformItem() override;

    int id() const;
    QColor fontColor() const;
    void setFontColor(const QColor& color);
    bool isFocused() const;

    Q_INVOKABLE void remove();
    Q_INVOKABLE void translateObj(double dX, double dY);
    Q_INVOKABLE void rotateObj(double alpha);
    Q_INVOKABLE void scaleObj(double sX, double sY);
    Q_INVOKABLE void setCursorPosition(QPoint point);
    Q_INVOKABLE void setFont(QString family, QString fontStyle, double pointSizeF);
    Q_INVOKABLE void setActiveInput(bool active);
    Q_INVOKABLE void deselected();
    Q_INVOKABLE void clicked(QPoint point);
    Q_INVOKABLE void showContextMenu();

    void paint(QPainter* painter) override;

    class Impl;

signals:
    void isFocusedChanged();

protected:
    // Claims the editing keys from the window's shortcuts while the text has the focus.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Refresh();
    void OnTextChanged(const QString& text);
    friend Impl& ImplOf(TextTransformItem& item);

    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::PDF::QML
