/*
 * Places the direct child items of a row in left, centred and right groups, and hides or narrows
 * children by priority when the row is too narrow. Each child carries its wishes in an attached
 * object, whose change signals start a layout pass, as do changes of the row's width. A pass
 * collects the children, undoes the earlier hiding, hides again as needed and then sets positions.
 * The hiddenByLayout flag on the attached object is what one pass leaves for the next.
 */
#include <Foliandra/QML/AlignableRowLayout.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <algorithm>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<AlignableRowLayout>("AlignableRowLayout"), "com.zarvel.qmlitems")

LayoutAttachedProperty::LayoutAttachedProperty(QObject* parent) : QObject(parent) {}

void LayoutAttachedProperty::setAlignment(int align) {
    alignment_ = align;
    emit alignmentChanged();
}

void LayoutAttachedProperty::setRightMargin(int rightMargin) {
    rightMargin_ = rightMargin;
    emit rightMarginChanged();
}

void LayoutAttachedProperty::setLeftMargin(int leftMargin) {
    leftMargin_ = leftMargin;
    emit leftMarginChanged();
}

// Holds what the owner wants, apart from the item's real visibility. Hiding for lack of room does
// not write here, so the wish survives it.
void LayoutAttachedProperty::setVisible(bool isVisible) {
    if (visible_ != isVisible) {
        visible_ = isVisible;
        emit visibleChanged();
    }
}

int LayoutAttachedProperty::alignment() const {
    return alignment_;
}

int LayoutAttachedProperty::rightMargin() const {
    return rightMargin_;
}

int LayoutAttachedProperty::leftMargin() const {
    return leftMargin_;
}

bool LayoutAttachedProperty::visible() const {
    return visible_;
}

int LayoutAttachedProperty::hidePriority() const {
    return hidePriority_;
}

bool LayoutAttachedProperty::resizeInsteadHiding() const {
    return resizeInsteadHiding_;
}

bool LayoutAttachedProperty::needToResize() const {
    return needToResize_;
}

void LayoutAttachedProperty::setNeedToResize(bool needToResize) {
    if (needToResize_ != needToResize) {
        needToResize_ = needToResize;
        emit needToResizeChanged();
    }
}

namespace {
// Passing false means the lookup creates nothing, so a child that never used the attached
// properties gives null and callers have to check for it.
LayoutAttachedProperty* AttachedOf(QObject* child) {
    return qobject_cast<LayoutAttachedProperty*>(qmlAttachedPropertiesObject<AlignableRowLayout>(child, false));
}

bool IsCentred(int alignment) {
    return alignment == AlignableRowLayout::AlignParentCenter || alignment == AlignableRowLayout::AlignCenter;
}
}  // namespace

AlignableRowLayout::AlignableRowLayout(QQuickItem* parent) : QQuickItem(parent) {
    qmlRegisterAnonymousType<LayoutAttachedProperty>("", 1);
}

int AlignableRowLayout::spacing() const {
    return spacing_;
}

void AlignableRowLayout::setSpacing(int spacing) {
    spacing_ = spacing;
}

// The child becomes the parent of its attached object, so the two are destroyed together.
LayoutAttachedProperty* AlignableRowLayout::qmlAttachedProperties(QObject* object) {
    return new LayoutAttachedProperty(object);
}

void AlignableRowLayout::componentComplete() {
    QQuickItem::componentComplete();
    if (!isComponentComplete()) {
        return;
    }
    connect(this, &QQuickItem::widthChanged, this, [this] {
        if (width() > 0) {
            UpdateLayout();
        }
    });
    for (QQuickItem* child : DirectChildren()) {
        LayoutAttachedProperty* attached = AttachedOf(child);
        if (attached == nullptr) {
            continue;
        }
        // Applied before the first pass, because RequiredWidth and PlaceChildren go by the item's
        // visibility and not by the attached value.
        child->setVisible(attached->visible());
        connect(attached, &LayoutAttachedProperty::alignmentChanged, this, &AlignableRowLayout::UpdateLayout);
        connect(attached, &LayoutAttachedProperty::leftMarginChanged, this, &AlignableRowLayout::UpdateLayout);
        connect(attached, &LayoutAttachedProperty::rightMarginChanged, this, &AlignableRowLayout::UpdateLayout);
        QPointer<QQuickItem> guarded(child);
        connect(attached, &LayoutAttachedProperty::visibleChanged, this, [this, guarded, attached] {
            if (guarded) {
                guarded->setVisible(attached->visible());
            }
            UpdateLayout();
        });
    }
    // A width given at creation (a fixed width, anchors) would otherwise never be laid out.
    if (width() > 0) {
        UpdateLayout();
    }
}

void AlignableRowLayout::itemChange(ItemChange change, const ItemChangeData& value) {
    // Children report isVisible() as false while this row is hidden, and such children are not
    // placed. Becoming visible therefore needs a pass of its own.
    if (change == ItemChildRemovedChange ||
        ((change == ItemVisibleHasChanged || change == ItemEnabledHasChanged) && value.boolValue)) {
        UpdateLayout();
    }
    QQuickItem::itemChange(change, value);
}

QList<QQuickItem*> AlignableRowLayout::DirectChildren() const {
    return findChildren<QQuickItem*>(QString(), Qt::FindDirectChildrenOnly);
}

// Each pass first undoes what the previous pass hid or narrowed, then decides afresh.
void AlignableRowLayout::UpdateLayout() {
    const std::vector<LayoutChild> children = CollectChildren();
    // This has to come before HideByPriority, which measures visible items at their present width.
    // Only children marked by an earlier pass are touched, so an item hidden in some other way is
    // not shown again here.
    for (const auto& child : children) {
        if (child.attached == nullptr || !child.attached->hiddenByLayout) {
            continue;
        }
        if (child.attached->resizeInsteadHiding()) {
            child.attached->setNeedToResize(false);
        } else if (child.item) {
            child.item->setVisible(true);
        }
        child.attached->hiddenByLayout = false;
    }
    HideByPriority(children);
    PlaceChildren(children);
}

std::vector<AlignableRowLayout::LayoutChild> AlignableRowLayout::CollectChildren() const {
    std::vector<LayoutChild> children;
    bool orderBroken = false;
    int previous = -1;
    for (QQuickItem* item : DirectChildren()) {
        LayoutChild child;
        child.item = item;
        child.attached = AttachedOf(item);
        if (child.attached) {
            child.alignment = child.attached->alignment();
            if (!IsCentred(child.alignment)) {
                child.leftMargin = child.attached->leftMargin();
                child.rightMargin = child.attached->rightMargin();
            }
            // Children the owner switched off take no part in the order check, the hiding or the
            // placement.
            if (!child.attached->visible()) {
                continue;
            }
        }
        if (previous >= 0) {
            // The accepted order is left, then centred, then right, and a group may be absent.
            // Left, right, centred breaks it at the third child; centred, left breaks it at the
            // second. Neighbours with the same alignment are fine.
            orderBroken = orderBroken || (IsCentred(child.alignment) && previous == AlignRight) ||
                          (child.alignment == AlignLeft && previous != AlignLeft);
        }
        previous = child.alignment;
        children.push_back(child);
    }
    // Out of order: the whole row becomes one centred group.
    if (orderBroken) {
        for (auto& child : children) {
            child.alignment = AlignCenter;
            child.leftMargin = 0;
            child.rightMargin = 0;
        }
    }
    return children;
}

double AlignableRowLayout::RequiredWidth() const {
    const QList<QQuickItem*> items = DirectChildren();
    double sum = 0;
    for (QQuickItem* item : items) {
        // Hidden items add neither width nor margins, which is how HideByPriority sees its
        // progress when it measures again.
        if (!item->isVisible()) {
            continue;
        }
        sum += item->width();
        if (const LayoutAttachedProperty* attached = AttachedOf(item)) {
            sum += attached->leftMargin() + attached->rightMargin();
        }
    }
    return sum + (items.size() - 1) * spacing_;
}

void AlignableRowLayout::HideByPriority(const std::vector<LayoutChild>& children) {
    double need = RequiredWidth();
    if (need <= width()) {
        return;
    }
    std::vector<LayoutChild> candidates;
    for (const auto& child : children) {
        // A negative priority exempts a child from hiding, however narrow the row gets.
        if (child.attached && child.attached->hidePriority() >= 0 && !child.attached->hiddenByLayout) {
            candidates.push_back(child);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const LayoutChild& a, const LayoutChild& b) {
        return a.attached->hidePriority() < b.attached->hidePriority();
    });
    auto next = candidates.begin();
    // The lowest priority goes first, and children sharing a value go together. With a width of
    // 300, a need of 380 and two priority 0 children 50 and 40 wide without margins, both are
    // hidden, the need falls to 290 and priority 1 stays.
    while (next != candidates.end() && need > width()) {
        const int priority = next->attached->hidePriority();
        for (; next != candidates.end() && next->attached->hidePriority() == priority; ++next) {
            if (next->attached->resizeInsteadHiding()) {
                next->attached->setNeedToResize(true);
            } else if (next->item) {
                next->item->setVisible(false);
            }
            next->attached->hiddenByLayout = true;
        }
        need = RequiredWidth();
    }
}

void AlignableRowLayout::PlaceChildren(std::vector<LayoutChild> children) {
    // The list is a copy, so hidden entries can be removed from it. The neighbours looked up by
    // index further down are then visible ones.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const LayoutChild& child) { return !child.item || !child.item->isVisible(); }),
                   children.end());
    std::vector<size_t> left, right, parentCentre, centre;
    for (size_t i = 0; i < children.size(); ++i) {
        QQuickItem* item = children[i].item;
        switch (children[i].alignment) {
            case AlignLeft: left.push_back(i); break;
            case AlignRight: right.push_back(i); break;
            case AlignParentCenter: parentCentre.push_back(i); break;
            default: centre.push_back(i); break;
        }
        item->setY(height() * 0.5 - item->height() * 0.5);
    }

    double a = 0;
    for (const size_t i : left) {
        const LayoutChild& child = children[i];
        child.item->setX(a + child.leftMargin);
        a = child.item->x() + child.item->width() + child.rightMargin + spacing_;
    }
    double b = width();
    // Runs backwards from the right edge, so the last child ends up outermost. In a width of 200
    // with spacing 5, two 30 wide children without margins land at 170 and 135.
    for (auto i = right.rbegin(); i != right.rend(); ++i) {
        const LayoutChild& child = children[*i];
        child.item->setX(b - child.item->width() - child.rightMargin);
        b = child.item->x() - child.leftMargin - spacing_;
    }

    const std::vector<size_t>& group = centre.empty() ? parentCentre : centre;
    if (group.empty()) {
        return;
    }
    const size_t first = group.front();
    const size_t last = group.back();
    // The neighbours' x values were set by the two loops above, so the centred group must come
    // last. Without a neighbour, the row's own edge is the bound.
    const LayoutChild* before = first == 0 ? nullptr : &children[first - 1];
    const LayoutChild* after = last + 1 == children.size() ? nullptr : &children[last + 1];
    const double leftBound = before ? before->item->x() + before->item->width() + before->rightMargin : 0;
    const double rightBound = after ? after->item->x() - after->leftMargin : width();
    double length = (static_cast<double>(group.size()) - 1) * spacing_;
    for (const size_t i : group) {
        length += children[i].item->width() + children[i].leftMargin + children[i].rightMargin;
    }
    const double middle = (leftBound + rightBound) * 0.5;
    double shift = 0;
    // The group starts out centred between its neighbours and moves towards the row's centre as
    // far as the gap permits. With width 400, bounds 200 and 360 and length 120, the middle is
    // 280, the wanted shift -80 and the room 20, so the shift is -20 and the group begins at 200.
    // If the group is longer than the gap, room is negative and the shift becomes -room, which
    // starts the group at leftBound.
    if (children[first].alignment == AlignParentCenter) {
        const double room = (rightBound - leftBound - length) * 0.5;
        shift = std::max(-room, std::min(room, width() * 0.5 - middle));
    }
    double c = middle + shift - length * 0.5;
    for (const size_t i : group) {
        const LayoutChild& child = children[i];
        child.item->setX(c + child.leftMargin);
        c = child.item->x() + child.item->width() + child.rightMargin + spacing_;
    }
}

}  // namespace Zarvel::PDF::QML
