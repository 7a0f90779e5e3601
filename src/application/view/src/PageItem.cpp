#include <Foliandra/View/PageItem.h>

#include "PaintedItemSupport.h"

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/View/HighlightItem.h>
#include <Foliandra/View/ImageTransformItem.h>
#include <Foliandra/View/ItemObjectNames.h>
#include <Foliandra/View/TextHighlightItem.h>
#include <Foliandra/View/TextTransformItem.h>

#include <AppUtils/StartupTrace.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QTimer>

#include <atomic>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<PageItem>("PageItem"), "com.zarvel.qmlitems")

namespace {

// Ends the start-up trace once the next frame is on screen: widgets repaint and flush their
// window inside an update event, so a zero timer posted from that event runs after the flush.
class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher() : QObject(QCoreApplication::instance()) { parent()->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && !seen_) {
            seen_ = true;
            parent()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                App::FinishStartupTrace("first page painted");
                deleteLater();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

// The start-up ends with the first frame that shows a drawn page.
void NoteFirstPagePainted() {
    static std::atomic<bool> noted{false};
    if (noted.exchange(true)) {
        return;
    }
    App::MarkStartupStep("first page drawn");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { new FirstFrameWatcher; }, Qt::AutoConnection);
}

QEvent::Type ShownEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The page image's pixels as an image without alpha, sharing them. A texture of an image with an
// alpha channel would be blended over what lies beneath, and one made opaque by the scene is a
// converted copy.
QImage OpaqueView(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) {
        return image;
    }
    auto* kept = new QImage(image);
    return QImage(kept->constBits(), kept->width(), kept->height(), kept->bytesPerLine(), QImage::Format_RGB32,
                  [](void* data) { delete static_cast<QImage*>(data); }, kept);
}

// Applied objects are shown by the page image itself, removed ones not at all.
void ApplyVisibility(QQuickItem& control, const PageObject& object) {
    const auto state = object.GetState();
    if (state == PageObject::State::Applied || state == PageObject::State::Removed) {
        control.setVisible(false);
    } else {
        control.setVisible(true);
        control.update();
    }
}

template <typename Control>
Control* FindControl(const QQuickItem& pageItem, int index) {
    for (QQuickItem* child : pageItem.childItems()) {
        auto* control = qobject_cast<Control*>(child);
        if (control && control->id() == index) {
            return control;
        }
    }
    return nullptr;
}

}  // namespace

PageItem::PageItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

PageItem::~PageItem() = default;

QVariant PageItem::page() const {
    return page_ ? QVariant::fromValue(page_) : QVariant();
}

void PageItem::setPage(const QVariant& value) {
    const QPointer<UI::Page> newPage = HolderOf<UI::Page>(value);
    if (!newPage || newPage->GetPageIndex() == -1) {
        return;
    }
    if (!page_ || page_->GetPageIndex() != newPage->GetPageIndex()) {
        RemoveChildItems({ObjectNames::kImageTransform, ObjectNames::kTextTransform, ObjectNames::kSearchResults});
        controlIndexes_.clear();
    }

    Disconnect(links_);
    if (page_ != newPage) {
        GiveActivationBack();
    }
    page_ = newPage;
    links_ = ConnectHolder(this, page_.data(), [this] { update(); }, [this] { OnViewSizeChanged(); });
    if (!activated_) {
        // The destruction link belongs to an activation, which TakeActivation makes.
        QObject::disconnect(links_[0]);
        TakeActivation();
    }

    UI::Page::ObjectHandler visit([this, &value](QPointer<PageObject> object) { VisitObject(object, value); });
    page_->ForEach(visit);
    emit createControls();

    const QSize viewSize = page_->GetViewSize();
    if (viewSize.isValid()) {
        setSize(viewSize);
    }
    update();
}

void PageItem::setHoldImage(bool hold) {
    if (hold == holdImage_) {
        return;
    }
    holdImage_ = hold;
    if (hold) {
        GiveActivationBack();
    } else {
        TakeActivation();
    }
    emit holdImageChanged();
}

bool PageItem::event(QEvent* event) {
    if (event->type() != ShownEvent())
        return QQuickItem::event(event);
    shown_ = true;
    emit shownChanged();
    return true;
}

void PageItem::componentComplete() {
    QQuickItem::componentComplete();
    TakeActivation();
}

// An active page asks for its image at once (when it has none), so a held item waits.
void PageItem::TakeActivation() {
    if (holdImage_ || activated_ || !page_ || !isComponentComplete()) {
        return;
    }
    page_->Activate();
    activated_ = true;
    links_[0] = connect(this, &QObject::destroyed, page_.data(), &UI::Preview::Deactivate);
}

void PageItem::GiveActivationBack() {
    QObject::disconnect(links_[0]);
    if (!activated_) {
        return;
    }
    activated_ = false;
    if (page_) {
        page_->Deactivate();
    }
}

void PageItem::VisitObject(const QPointer<PageObject>& object, const QVariant& pageValue) {
    if (!object) {
        return;
    }
    const int index = object->GetIndex();
    const int type = object->GetType();
    if (type == PageObject::None || type == 4) {
        return;
    }
    if (controlIndexes_.count(index) == 0) {
        CreateControl(*object);
        controlIndexes_.insert(index);
        return;
    }
    QQuickItem* control = nullptr;
    switch (type) {
    case PageObject::Image:
        control = FindControl<ImageTransformItem>(*this, index);
        break;
    case PageObject::Text:
        control = FindControl<TextTransformItem>(*this, index);
        break;
    case PageObject::Highlight:
        control = FindControl<HighlightItem>(*this, index);
        break;
    case PageObject::TextSelection:
    case PageObject::SearchResults:
        for (QQuickItem* child : childItems()) {
            if (auto* item = qobject_cast<TextHighlightItem*>(child)) {
                item->setPage(pageValue);
            }
        }
        break;
    default:
        break;
    }
    if (control) {
        ApplyVisibility(*control, *object);
    }
}

void PageItem::CreateControl(PageObject& object) {
    QQuickItem* control = nullptr;
    switch (object.GetType()) {
    case PageObject::Image:
        control = new ImageTransformItem(qobject_cast<ImagePageObject*>(&object), page_, this);
        break;
    case PageObject::Text:
        if (auto* text = qobject_cast<TextPageObject*>(&object)) {
            control = new TextTransformItem(text, page_, this);
        }
        break;
    case PageObject::TextSelection:
    case PageObject::SearchResults: {
        const char* name =
            object.GetType() == PageObject::TextSelection ? ObjectNames::kTextSelection : ObjectNames::kSearchResults;
        if (!findChild<TextHighlightItem*>(QString::fromLatin1(name))) {
            control = new TextHighlightItem(page_.data(), object.GetType(), this);
        }
        break;
    }
    case PageObject::Highlight:
        control = new HighlightItem(qobject_cast<HighlightPageObject*>(&object), page_, this);
        break;
    default:
        break;
    }
    if (control) {
        ApplyVisibility(*control, object);
    }
}

void PageItem::RemoveChildItems(const std::set<QString>& leaveSceneAtOnce) {
    for (QQuickItem* child : childItems()) {
        child->setParent(nullptr);
        if (leaveSceneAtOnce.count(child->objectName()) != 0) {
            child->setParentItem(nullptr);
        }
        child->deleteLater();
    }
}

void PageItem::release() {
    Disconnect(links_);
    RemoveChildItems({ObjectNames::kImageTransform, ObjectNames::kTextTransform});
    controlIndexes_.clear();
    GiveActivationBack();
    page_ = nullptr;
    update();
}

void PageItem::OnViewSizeChanged() {
    if (!page_) {
        return;
    }
    const QSize viewSize = page_->GetViewSize();
    if (size() == QSizeF(viewSize)) {
        return;
    }
    if (viewSize.width() > 0) {
        setWidth(viewSize.width());
    }
    if (viewSize.height() > 0) {
        setHeight(viewSize.height());
    }
    update();
    emit sizeChanged();
}

// The page image goes into the scene as it is. A painted item would draw it into a pixmap of its
// own, which the software scene copies whole at its first paint after each new size: three
// page-sized copies into fresh memory before the first page of a start was on screen.
QSGNode* PageItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QRectF rect = boundingRect();
    const QImage image = page_ ? page_->GetImage() : QImage();
    if (rect.isEmpty()) {
        delete old;
        shownImage_ = 0;
        return nullptr;
    }
    // Both nodes are opaque: the scene need not draw what lies beneath (the page's glow, the
    // list's background).
    if (image.isNull()) {
        auto* blank = dynamic_cast<QSGRectangleNode*>(old);
        if (!blank) {
            delete old;
            blank = window()->createRectangleNode();
            blank->setColor(Qt::white);
        }
        blank->setRect(rect);
        shownImage_ = 0;
        return blank;
    }
    auto* shown = dynamic_cast<QSGImageNode*>(old);
    if (!shown) {
        delete old;
        shown = window()->createImageNode();
        shown->setOwnsTexture(true);
        shownImage_ = 0;
    }
    if (image.cacheKey() != shownImage_) {
        shown->setTexture(window()->createTextureFromImage(OpaqueView(image)));
        shownImage_ = image.cacheKey();
    }
    shown->setRect(rect);
    shown->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    NoteFirstPagePainted();
    // Heard on the item's thread (the scene may be drawn on another) behind every update event
    // waiting there: a widget's window shows the frame in an update event that its scene posts
    // once drawn, so an event of the usual low priority could come before it.
    if (!shown_ && !showing_) {
        showing_ = true;
        QCoreApplication::postEvent(this, new QEvent(ShownEvent()), Qt::LowEventPriority - 1);
    }
    return shown;
}

}  // namespace Zarvel::PDF::QML
