#pragma once

#include <Foliandra/Model/StorageWithNotify.h>

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <mutex>

namespace Zarvel::PDF::UI {

// A page's thumbnail: its image, the page size and the size the image is drawn and rendered
// at. A holder renders only while at least one viewer has activated it. SetImage may come from
// any thread; everything else runs on the holder's thread.
class Preview : public QObject {
    Q_OBJECT
public:
    Preview(int pageIndex, QObject* parent);

    virtual bool IsImageValid() const;
    // A non-null image is ignored while nobody shows the holder.
    virtual void SetImage(const QImage& image);
    // Emits IndexChanged, also for the same value.
    virtual void SetPageIndex(int index);
    virtual void SetSize(const QSize& size);
    virtual QSize GetSize() const { return size.value; }
    virtual QSize GetViewSize() const { return viewSize.value; }
    // Asks for a new image first when the image is invalid and the holder active.
    virtual QImage GetImage();
    virtual int GetPageIndex() const { return pageIndex; }
    virtual void MarkImageAsInvalid();
    // Index -1, silently.
    virtual void ResetData() { pageIndex = -1; }
    // Drops the image unless a viewer shows the holder.
    void DropImageIfHidden();
    // Whether a viewer shows the holder.
    bool IsActive() const { return activationCount > 0; }

    bool operator==(const Preview& other) const { return pageIndex == other.pageIndex; }
    bool operator!=(const Preview& other) const { return !(*this == other); }

signals:
    void IndexChanged(int newPageIndex);
    void RequestPageImage(int pageIndex);
    void StopInfoFetching(int pageIndex);
    void ImageChanged();
    void ViewSizeChanged();

public slots:
    void Activate();
    void Deactivate();

protected:
    // Whether the image stays when the last viewer goes, for an owner that bounds how many do
    // (DropImageIfHidden): a viewer that comes back shows it without a new render.
    virtual bool KeepsImageWhenHidden() const { return false; }

    Zarvel::Util::StorageWithNotify<QSize, 1> size{QSize(116, 162)};
    Zarvel::Util::StorageWithNotify<QSize, 1> viewSize{QSize(116, 162)};

private:
    void RequestImageIfActive();

    int pageIndex = -1;
    mutable std::mutex mutex;
    Zarvel::Util::StorageWithNotify<QImage, 1> image;
    bool imageValid = false;
    std::atomic<int> activationCount{0};
};

}  // namespace Zarvel::PDF::UI
