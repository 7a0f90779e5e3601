/*
 * Keeps the image of one page and requests it only while the page is shown. Activate and
 * Deactivate count the users of the preview: the first one requests an image unless a valid one is
 * kept, and the last one stops the fetching and may drop the image. The request leaves as a
 * signal, and the answer comes back through SetImage, which stores it under the mutex and tells
 * the receivers.
 */
#include <Foliandra/Model/Preview.h>

namespace Zarvel::PDF::UI {

Preview::Preview(int pageIndex_, QObject* parent) : QObject(parent), pageIndex(pageIndex_) {
    emit IndexChanged(pageIndex);
    // Queued, so receivers run on this holder's thread whichever thread stored the value.
    connect(&image, &Util::QtNotifier::DataChanged, this, &Preview::ImageChanged, Qt::QueuedConnection);
    connect(&viewSize, &Util::QtNotifier::DataChanged, this, &Preview::ViewSizeChanged, Qt::QueuedConnection);
}

void Preview::Activate() {
    if (++activationCount != 1)
        return;
    // A kept image that is still valid shows as it is.
    if (!IsImageValid())
        MarkImageAsInvalid();
}

void Preview::Deactivate() {
    if (activationCount < 1)
        return;
    if (--activationCount == 0) {
        if (!KeepsImageWhenHidden())
            SetImage(QImage());
        emit StopInfoFetching(pageIndex);
    }
}

void Preview::DropImageIfHidden() {
    if (!IsActive())
        SetImage(QImage());
}

void Preview::RequestImageIfActive() {
    if (IsActive() && pageIndex >= 0)
        emit RequestPageImage(pageIndex);
}

bool Preview::IsImageValid() const {
    std::lock_guard<std::mutex> lock(mutex);
    return imageValid;
}

void Preview::MarkImageAsInvalid() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        imageValid = false;
    }
    RequestImageIfActive();
}

QImage Preview::GetImage() {
    if (!IsImageValid())
        RequestImageIfActive();
    std::lock_guard<std::mutex> lock(mutex);
    return image.value;
}

void Preview::SetImage(const QImage& value) {
    // An image that arrives after the preview was hidden is dropped. A null image still passes,
    // because Deactivate and DropImageIfHidden clear the store this way.
    if (!IsActive() && !value.isNull())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    imageValid = !value.isNull();
    image.value = value;
    emit image.DataChanged();
}

void Preview::SetPageIndex(int index) {
    pageIndex = index;
    emit IndexChanged(pageIndex);
}

void Preview::SetSize(const QSize& value) {
    if (value == size.value)
        return;
    size.value = value;
    emit size.DataChanged();
    // A square page counts as upright: 100 by 100 gives 116 by 162.
    viewSize.value = value.height() < value.width() ? QSize(162, 116) : QSize(116, 162);
    emit viewSize.DataChanged();
}

}  // namespace Zarvel::PDF::UI
