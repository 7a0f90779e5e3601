#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariant>

#include <array>
#include <set>

namespace Zarvel::PDF {
class PageObject;
namespace UI {
class Page;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::QML {

// One page of the page view: shows the page image at the page's view size, white until it comes,
// and keeps one child control per editable object of the page. Holds one activation of the page it shows, unless
// holdImage: then it takes the page's size and objects but asks for no image (a view whose zoom
// is not known yet), and takes the activation once the hold ends.
class PageItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QVariant page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool holdImage READ holdImage WRITE setHoldImage NOTIFY holdImageChanged)
    // Set once a frame that shows the page's image is on screen, and kept.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    explicit PageItem(QQuickItem* parent = nullptr);
    ~PageItem() override;

    // The QPointer<UI::Page> while the page lives, else an invalid value.
    QVariant page() const;
    // A value without a live page, or a page of index -1, changes nothing.
    void setPage(const QVariant& value);
    bool holdImage() const { return holdImage_; }
    void setHoldImage(bool hold);
    bool shown() const { return shown_; }

    // Gives the page up and drops every child item.
    Q_INVOKABLE void release();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    // A delegate's bindings come in any order: the page is activated once all are set.
    void componentComplete() override;
    bool event(QEvent* event) override;

signals:
    void sizeChanged();
    void pageChanged();
    void holdImageChanged();
    void shownChanged();
    void createControls();

private:
    void TakeActivation();
    void GiveActivationBack();
    void OnViewSizeChanged();
    void VisitObject(const QPointer<PageObject>& object, const QVariant& pageValue);
    void CreateControl(PageObject& object);
    void RemoveChildItems(const std::set<QString>& leaveSceneAtOnce);

    QPointer<UI::Page> page_;
    std::set<int> controlIndexes_;
    std::array<QMetaObject::Connection, 3> links_;  // deactivation, image, view size
    bool holdImage_ = false;
    bool activated_ = false;  // this item holds one activation of page_
    bool shown_ = false;
    bool showing_ = false;    // an image is in the scene: shown_ follows
    qint64 shownImage_ = 0;   // the cache key of the image in the scene's texture
};

}  // namespace Zarvel::PDF::QML
