#pragma once

#include <Foliandra/Workers/PrintWorker.h>
#include <Pagiron/IDocumentChangeInformer.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Zarvel::PDF {

namespace UI {
class Preview;
}

// The page's image size in printer pixels for this placement on the printable area (in points
// and in pixels); a page that Auto turns is sized upright and the result given in the paper's
// orientation.
QSize ComputeTargetSize(const QSizeF& pagePoints, const QRect& rectPoints, const QRect& rectPixels,
                        const PagePlacement& placement);
// True when exactly one of the two is landscape (wider than high).
bool OrientationsDiffer(const QSizeF& page, const QSizeF& paper);
// A page image for a printer of that resolution with no more detail than 150 dpi give, at its
// size, so that it fills the paper as the unrestricted image would.
QImage ResampleToLowResolution(const QImage& image, int printerResolution);
// Auto turns a page whose orientation differs from the printable area's.
bool PlacementTurnsPage(const PagePlacement& placement, const QSizeF& page, const QRect& rectPoints);

// The page images of one print run: a holder per page made when first needed, at most nine
// of them holding an image, filled from the engine in the background.
class PrintWorker::PageData : public QObject, public IDocumentChangeInformer {
    Q_OBJECT
public:
    PageData(std::shared_ptr<IDocumentView> documentView, PagePlacement* placement);
    ~PageData() override;

    // Null outside the document.
    QPointer<UI::Preview> GetPage(int index);
    // Keeps the preview's page ready at the size this placement calls for.
    void PreparePage(int index, const QRect& rectPoints, const QRect& rectPixels, const PagePlacement& placement);
    // Whether the page's holder has its image at the size this placement calls for.
    bool IsDrawn(int index, const QRect& rectPoints, const QRect& rectPixels, const PagePlacement& placement) const;
    // The image to print, rendered now unless the holder's image already fits.
    QImage RenderPage(int index, const QRect& rectPoints, const QRect& rectPixels, const PagePlacement& placement);
    // Lets the page's image go (a page printed).
    void ReleasePage(int index);

public slots:
    void OnRequestPageImage(int index);
    void OnStopInfoFetching(int index);

private:
    void Init();
    // The holder of a page of the document, made when first asked for.
    UI::Preview* Holder(size_t index);
    // Deactivates one of the recent pages, which drops its image.
    void LetGo(int index);
    void RequestRender(unsigned index, const QSizeF& pageSize);
    // True when called off this object's thread: the work then runs there later.
    bool PostToOwnThread(std::function<void()> work);
    bool IsTurned(const QSizeF& pageSize) const;

    void OnPageAdded(unsigned) override {}
    void OnPageContentChanged(unsigned) override {}
    void OnPageRotated(unsigned, Rotation) override {}
    void OnPagesContentChanged(unsigned, unsigned) override {}
    void OnPagesDeleted(const std::vector<unsigned>&) override {}
    void OnFormChanged() override {}
    void OnSearchedDataFound(long long, unsigned, const std::vector<SearchResultInfo>&,
                             const std::shared_ptr<ITextObject>&) override {}
    void OnPageInfoUpdated(unsigned index) override;
    void OnPageImageRendered(unsigned index, ViewType type, const QImage& image) override;

    std::vector<UI::Preview*> pages;  // null where not made yet
    std::set<unsigned> pendingInfo;
    std::deque<int> recent;
    QRect rectPoints;
    QRect rectPixels;
    std::shared_ptr<IDocumentView> documentView;
    PagePlacement* placement;
    mutable std::mutex guard;
};

}  // namespace Zarvel::PDF
