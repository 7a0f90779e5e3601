/*
 * Keeps a page's geometry in one coordinates transformer and the objects laid over the page in a
 * map by index. Each geometry setter builds a whole new transformer from the current values with
 * its own replaced, and UpdateInternalData turns that into new sizes, an invalid image and a
 * notice to the objects. Objects leave the map when their Removed signal is handled.
 */
#include <Foliandra/Model/Page.h>

#include <QMetaObject>
#include <QThread>

namespace Zarvel::PDF::UI {

namespace {

// A quarter turn swaps the sides: 595 x 842 at Rotation90 or Rotation270 gives 842 x 595.
QSize RotatedSize(const CoordinatesTransformer& transformer) {
    QSizeF size = transformer.GetPageRect().size();
    if (transformer.GetRotation() == Rotation90 || transformer.GetRotation() == Rotation270)
        size.transpose();
    return size.toSize();
}

}  // namespace

Page::Page(int pageIndex, QObject* parent) : Preview(pageIndex, parent) {
    viewSize.value = QSize(595, 842);
    emit viewSize.DataChanged();
    size.value = QSize(595, 842);
    emit size.DataChanged();
    setObjectName("Page");
}

void Page::AddPageObject(QPointer<PageObject> object) {
    if (!object)
        return;
    MarkImageAsInvalid();
    object->setParent(this);
    const int index = nextObjectIndex++;
    objects.emplace(index, object);
    object->SetIndex(index);
    // Queued, so an object removed while ForEach walks the map is erased after the walk, not under
    // it.
    connect(object.data(), &PageObject::Removed, this, &Page::OnPageObjectRemoved, Qt::QueuedConnection);
}

void Page::ForEach(ObjectHandler& handler) {
    for (const auto& entry : objects)
        handler(entry.second);
}

QPointer<PageObject> Page::GetPageObject(int index) const {
    const auto found = objects.find(index);
    return found == objects.end() ? QPointer<PageObject>() : found->second;
}

QPointer<PageObject> Page::GetPageObjectByType(PageObject::Type type) const {
    for (const auto& entry : objects)
        if (entry.second && entry.second->GetType() == type)
            return entry.second;
    return {};
}

void Page::UpdatePageData(Rotation rotation, const QRectF& pageRect) {
    UpdateInternalData(CoordinatesTransformer(rotation, pageRect, GetPageScale(), GetDotsPerInchMultiplier()));
}

void Page::SetPageRect(const QRectF& pageRect) {
    UpdateInternalData(CoordinatesTransformer(GetRotation(), pageRect, GetPageScale(), GetDotsPerInchMultiplier()));
}

void Page::SetPageScale(double pageScale) {
    UpdateInternalData(CoordinatesTransformer(GetRotation(), GetPageRect(), pageScale, GetDotsPerInchMultiplier()));
}

void Page::SetDotsPerInchMultiplier(double multiplier) {
    UpdateInternalData(CoordinatesTransformer(GetRotation(), GetPageRect(), GetPageScale(), multiplier));
}

// Points exactly on the border count as outside, as both comparisons are strict.
bool Page::PdfCoordinatesInPage(double x, double y) const {
    const QPointF view = transformer.MapToView(QPointF(x, y));
    const QSize drawn = GetViewSize();
    return 0 < view.x() && view.x() < drawn.width() && 0 < view.y() && view.y() < drawn.height();
}

void Page::SetSize(const QSize& value) {
    if (value == size.value)
        return;
    size.value = value;
    emit size.DataChanged();
}

void Page::UpdateInternalData(const CoordinatesTransformer& value) {
    // Setting a value the page already has must not throw its image away.
    if (value == transformer)
        return;
    transformer = value;
    SetSize(RotatedSize(transformer));
    UpdateViewSize();
    MarkImageAsInvalid();
    // The objects are told in the page's own thread; a change made from another thread posts the
    // notice there.
    if (QThread::currentThread() == thread())
        NotifyObjectsChanged();
    else
        QMetaObject::invokeMethod(this, [this] { NotifyObjectsChanged(); }, Qt::QueuedConnection);
}

void Page::UpdateViewSize() {
    // Each multiplication rounds, as the view items compute it.
    const QSize drawn = RotatedSize(transformer) * transformer.GetPageScale() * transformer.GetDotsPerInchMultiplier();
    // The rounding in steps shows in the result: a width of 595 at scale 0.5 and multiplier 1.5
    // becomes 298 and then 447, where a single product would give 446.
    if (drawn == viewSize.value)
        return;
    viewSize.value = drawn;
    emit viewSize.DataChanged();
}

void Page::NotifyObjectsChanged() {
    for (const auto& entry : objects)
        if (entry.second)
            emit entry.second->objectChanged();
}

void Page::OnPageObjectRemoved() {
    auto* object = qobject_cast<PageObject*>(sender());
    if (!object)
        return;
    const auto found = objects.find(object->GetIndex());
    if (found == objects.end())
        return;
    objects.erase(found);
    object->deleteLater();
    emit PageObjectRemoved(GetPageIndex());
}

}  // namespace Zarvel::PDF::UI
