/*
 * Arranges child items in one row and decides which give way when width runs short. QML writes
 * each child's wishes into a LayoutAttachedProperty; the row gathers them with the items into
 * LayoutChild records, and the hiding and placing steps work from those records. The attached
 * object also carries the layout's own mark, hiddenByLayout, from one pass to the next.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

#include <vector>

namespace Zarvel::PDF::QML {

// What a child of an AlignableRowLayout says about itself (AlignableRowLayout.alignment …).
class LayoutAttachedProperty : public QObject {
    Q_OBJECT
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(int rightMargin READ rightMargin WRITE setRightMargin NOTIFY rightMarginChanged)
    Q_PROPERTY(int leftMargin READ leftMargin WRITE setLeftMargin NOTIFY leftMarginChanged)
    Q_PROPERTY(int hidePriority MEMBER hidePriority_)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool resizeInsteadHiding MEMBER resizeInsteadHiding_)
    Q_PROPERTY(bool needToResize READ needToResize WRITE setNeedToResize NOTIFY needToResizeChanged)
public:
    explicit LayoutAttachedProperty(QObject* parent = nullptr);

    Q_INVOKABLE void setAlignment(int align);
    Q_INVOKABLE void setRightMargin(int rightMargin);
    Q_INVOKABLE void setLeftMargin(int leftMargin);
    Q_INVOKABLE void setVisible(bool isVisible);
    Q_INVOKABLE int alignment() const;
    Q_INVOKABLE int rightMargin() const;
    Q_INVOKABLE int leftMargin() const;
    Q_INVOKABLE bool visible() const;
    Q_INVOKABLE int hidePriority() const;
    Q_INVOKABLE bool resizeInsteadHiding() const;

    bool needToResize() const;
    void setNeedToResize(bool needToResize);
    // Set while the layout has hidden or narrowed the child.
    bool hiddenByLayout = false;

signals:
    void alignmentChanged();
    void rightMarginChanged();
    void leftMarginChanged();
    void visibleChanged();
    void needToResizeChanged();

private:
    int alignment_ = 0;
    int rightMargin_ = 0;
    int leftMargin_ = 0;
    // Bound through MEMBER without a NOTIFY signal, like resizeInsteadHiding_, so a write from QML
    // emits nothing and bindings that read it are not re-evaluated.
    int hidePriority_ = -1;
    bool visible_ = true;
    bool resizeInsteadHiding_ = false;
    bool needToResize_ = false;
};

// One row: a left group, a centre group and a right group, each child centred vertically.
// When the row is too narrow, children with a hide priority go (or narrow) group by group.
class AlignableRowLayout : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
public:
    // The numbers matter: alignment travels as a plain int, so an attached object's default of 0
    // means AlignLeft, while a fresh LayoutChild starts at AlignCenter, which is 3.
    enum Alignment { AlignLeft = 0, AlignRight, AlignParentCenter, AlignCenter };
    Q_ENUM(Alignment)

    explicit AlignableRowLayout(QQuickItem* parent = nullptr);

    int spacing() const;
    void setSpacing(int spacing);

    // The QML engine calls this to create the attached object the first time a child uses one.
    static LayoutAttachedProperty* qmlAttachedProperties(QObject* object);

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    struct LayoutChild {
        double leftMargin = 0;
        double rightMargin = 0;
        int alignment = AlignCenter;
        // Both pointers turn null when their object is destroyed, so a record does not keep its
        // child alive.
        QPointer<LayoutAttachedProperty> attached;
        QPointer<QQuickItem> item;
    };

    void UpdateLayout();
    QList<QQuickItem*> DirectChildren() const;
    std::vector<LayoutChild> CollectChildren() const;
    double RequiredWidth() const;
    void HideByPriority(const std::vector<LayoutChild>& children);
    // Takes the records by value, so changes to the list here do not reach the caller's.
    void PlaceChildren(std::vector<LayoutChild> children);

    int spacing_ = 0;
};

}  // namespace Zarvel::PDF::QML

// Must stand at global scope, as it specialises a Qt template; without it the engine would not
// find qmlAttachedProperties.
QML_DECLARE_TYPEINFO(Zarvel::PDF::QML::AlignableRowLayout, QML_HAS_ATTACHED_PROPERTIES)
