/*
 * Works out how large a document page must be drawn for a given paper and scaling, and keeps drawn
 * pages for the preview and the print. PreparePage stores the paper geometry and wakes a page's
 * holder; the holder's request goes through OnRequestPageImage and, once the page's size is known,
 * RequestRender to the engine, whose image comes back in OnPageImageRendered. These steps share
 * the geometry and the placement under a mutex, so PreparePage has to run before an image is asked
 * for. RenderPage is the direct way: it takes the kept image if it fits, or draws on the calling
 * thread.
 */
#include <Foliandra/Workers/PrintPageData.h>

#include <Foliandra/Model/Preview.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <QThread>
#include <QTransform>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF {

namespace {

// Bounds the drawn images held at once: when a tenth page joins the list, the one at its front has
// to give up its image.
constexpr size_t kMaxRecentPages = 9;
// Detail of a document that may be printed only in low resolution.
constexpr int kLowResolution = 150;

bool IsLandscape(const QSizeF& size) { return size.width() > size.height(); }

QSizeF PageSize(const IPageView::PageInfo& info) { return {info.width, info.height}; }

// Swaps the sides: 1600 x 800 becomes 800 x 1600. A quarter turn moves whole pixels, so the fast
// mode loses no quality.
QImage TurnQuarter(const QImage& image) {
    QTransform turn;
    turn.rotate(90, Qt::ZAxis);
    return image.transformed(turn, Qt::FastTransformation);
}

// The largest size with the page's proportions that fits the area. One side is filled first and
// the other derived; if that overflows, the roles swap. A 600 x 800 page in an area of 1000 x 1200
// first gives 1000 x 1333, which is too high, and so ends as 900 x 1200.
QSize FitToPage(double pw, double ph, const QSize& area) {
    const double l = pw / ph;
    int width = 0, height = 0;
    if (pw > ph) {
        width = static_cast<int>(area.height() * l);
        height = area.height();
        if (width > area.width()) {
            width = area.width();
            height = static_cast<int>(area.width() / l);
        }
    } else {
        height = static_cast<int>(area.width() / l);
        width = area.width();
        if (height > area.height()) {
            height = area.height();
            width = static_cast<int>(area.height() * l);
        }
    }
    return {width, height};
}

}  // namespace

// A square counts as portrait, so a square page differs from landscape paper but not from portrait
// paper.
bool OrientationsDiffer(const QSizeF& page, const QSizeF& paper) { return IsLandscape(page) != IsLandscape(paper); }

// The sizing, the request to the engine and the turning of its image all have to decide by this
// same test; otherwise an image would arrive with its sides swapped against the target. An
// orientation other than Auto leaves the page unturned.
bool PlacementTurnsPage(const PagePlacement& placement, const QSizeF& page, const QRect& rectPoints) {
    return placement.orientation == PrintOrientation::Auto && OrientationsDiffer(page, QSizeF(rectPoints.size()));
}

// Drops detail by shrinking and enlarging again, so the image keeps its size in pixels and its
// place on the paper. At 300 dpi the factor is 0.5: 2400 x 3200 goes through 1200 x 1600 and back.
// A printer at 150 dpi or less gets the image untouched.
QImage ResampleToLowResolution(const QImage& image, int printerResolution) {
    if (image.isNull() || printerResolution <= kLowResolution)
        return image;
    const double factor = static_cast<double>(kLowResolution) / printerResolution;
    // At least one pixel a side, or a very thin image would shrink to an empty one.
    const QSize reduced(std::max(1, static_cast<int>(std::lround(image.width() * factor))),
                        std::max(1, static_cast<int>(std::lround(image.height() * factor))));
    return image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The size in printer pixels the page takes on the paper, already turned if the placement turns
// it. An 800 x 400 page on 500 x 1000 points and 1000 x 2000 pixels is turned: the area becomes
// 2000 x 1000, dx and dy are both 0.8, the actual size is 1600 x 800 and the result 800 x 1600.
QSize ComputeTargetSize(const QSizeF& pagePoints, const QRect& rectPoints, const QRect& rectPixels,
                        const PagePlacement& placement) {
    const double pw = pagePoints.width(), ph = pagePoints.height();
    // Guards the divisions below; the caller then gets an invalid QSize.
    if (pw <= 0 || ph <= 0 || rectPoints.width() <= 0 || rectPoints.height() <= 0)
        return {};
    const bool turned = PlacementTurnsPage(placement, pagePoints, rectPoints);
    const QSize area = turned ? rectPixels.size().transposed() : rectPixels.size();
    // The share of the printable area the page covers along each side. For a turned page the
    // paper's sides are swapped, because the page is measured upright.
    const double dx = turned ? pw / rectPoints.height() : pw / rectPoints.width();
    const double dy = turned ? ph / rectPoints.width() : ph / rectPoints.height();
    const QSize actual = QSizeF(area.width() * dx, area.height() * dy).toSize();

    QSize result;
    switch (placement.scaleMode) {
    case PageScaleType::ActualSize:
        result = actual;
        break;
    case PageScaleType::FitToPage:
        result = FitToPage(pw, ph, area);
        break;
    case PageScaleType::FitToPrintableArea:
        // A page smaller than the area both ways keeps its actual size; one that reaches or
        // exceeds it on either side is fitted. So this mode shrinks but does not enlarge.
        result = dx < 1 && dy < 1 ? actual : FitToPage(pw, ph, area);
        break;
    case PageScaleType::Custom:
        result = QSizeF(area.width() * dx * placement.customScale, area.height() * dy * placement.customScale).toSize();
        break;
    default:
        result = area;
        break;
    }
    return turned ? result.transposed() : result;
}

// Registers for the engine's callbacks until the destructor takes it off again. The placement
// belongs to the caller and must outlive this object, since PreparePage writes to it.
PrintWorker::PageData::PageData(std::shared_ptr<IDocumentView> documentView_, PagePlacement* placement_)
    : documentView(std::move(documentView_)), placement(placement_) {
    documentView->AddChangeInformer(this);
    Init();
}

PrintWorker::PageData::~PageData() {
    documentView->RemoveChangeInformer(this);
    documentView.reset();
    recent.clear();
    pendingInfo.clear();
    pages.clear();  // the holders are children of this object
}

void PrintWorker::PageData::Init() {
    recent.clear();
    pendingInfo.clear();
    pages.clear();
    // A page's holder is made when the preview or the print first needs it.
    pages.assign(static_cast<size_t>(std::max(documentView->GetPageCount(), 0)), nullptr);
}

UI::Preview* PrintWorker::PageData::Holder(size_t index) {
    if (!pages[index]) {
        auto* page = new UI::Preview(static_cast<int>(index), this);
        connect(page, &UI::Preview::RequestPageImage, this, &PageData::OnRequestPageImage);
        connect(page, &UI::Preview::StopInfoFetching, this, &PageData::OnStopInfoFetching);
        pages[index] = page;
    }
    return pages[index];
}

// Counts from 0 and makes the holder if there is none yet; an index outside the document gives
// null, which callers have to check.
QPointer<UI::Preview> PrintWorker::PageData::GetPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages.size())) {
        LOG(ERROR) << "Zarvel::PDF::PrintWorker::PageData::GetPage: Index in invalid range: " << index;
        return nullptr;
    }
    return Holder(static_cast<size_t>(index));
}

// Takes the mutex itself, so it must not be called with the lock held: std::mutex cannot be locked
// twice by one thread.
bool PrintWorker::PageData::IsTurned(const QSizeF& pageSize) const {
    std::lock_guard<std::mutex> lock(guard);
    return PlacementTurnsPage(*placement, pageSize, rectPoints);
}

// Geometry and placement are stored before the holder is touched, because activating it can lead
// straight to RequestRender, which reads them. A page whose valid image already has the right size
// is left as it is, so repeated calls cost little.
void PrintWorker::PageData::PreparePage(int index, const QRect& rectPoints_, const QRect& rectPixels_,
                                        const PagePlacement& placement_) {
    if (index < 0 || index >= static_cast<int>(pages.size())) {
        LOG(ERROR) << "Zarvel::PDF::PrintWorker::PageData::PreparePage: Index in invalid range: " << index;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(guard);
        rectPoints = rectPoints_;
        rectPixels = rectPixels_;
        *placement = placement_;
    }
    UI::Preview* page = Holder(static_cast<size_t>(index));
    const auto info = documentView->GetPage(index)->GetPageInfo();
    if (info && page->IsImageValid() &&
        page->GetSize() == ComputeTargetSize(PageSize(*info), rectPoints_, rectPixels_, placement_))
        return;

    // Each holder is activated once while it is among the recent pages, so that leaving them
    // releases its image.
    const bool known = std::find(recent.begin(), recent.end(), index) != recent.end();
    if (known)
        page->MarkImageAsInvalid();
    else
        page->Activate();  // the first activation asks for the image
    // Moves the page to the back, so the front is the next to go.
    recent.erase(std::remove(recent.begin(), recent.end(), index), recent.end());
    recent.push_back(index);
    while (recent.size() > kMaxRecentPages) {
        LetGo(recent.front());
        recent.pop_front();
    }
}

void PrintWorker::PageData::LetGo(int index) {
    UI::Preview* page = pages[static_cast<size_t>(index)];
    // Only the waiters' refresh connections go; the cache's own stay, so the page can cancel
    // its requests now and get an image again later.
    disconnect(page, &UI::Preview::ImageChanged, nullptr, nullptr);
    page->Deactivate();
}

// Without the page's size no target can be computed, so the request is parked in pendingInfo until
// OnPageInfoUpdated resumes it. The index is noted before the size is asked for, so even an
// immediate answer finds it.
void PrintWorker::PageData::OnRequestPageImage(int index) {
    // A negative index turns into a huge unsigned number, so one comparison rejects both ends.
    if (static_cast<unsigned>(index) >= pages.size())
        return;
    const auto info = documentView->GetPage(index)->GetPageInfo();
    if (info) {
        RequestRender(static_cast<unsigned>(index), PageSize(*info));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(guard);
        pendingInfo.insert(static_cast<unsigned>(index));
    }
    documentView->GetPage(index)->RequestPageInfo();
}

// The engine's views answer only on the GUI thread, so a callback from elsewhere is handed
// over to it; the page objects' sizes are then also set there.
bool PrintWorker::PageData::PostToOwnThread(std::function<void()> work) {
    // False means the caller is on the right thread and goes on; true means the work was queued
    // and the caller must return.
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    return true;
}

void PrintWorker::PageData::OnPageInfoUpdated(unsigned index) {
    if (PostToOwnThread([this, index] { OnPageInfoUpdated(index); }))
        return;
    std::optional<IPageView::PageInfo> info;
    {
        auto page = documentView->GetPage(static_cast<int>(index));
        info = page->GetPageInfo();
    }
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(guard);
        // Takes the page off the list and tells whether it was on it; sizes nobody waited for
        // start no drawing.
        pending = pendingInfo.erase(index) > 0;
    }
    if (pending && info)
        RequestRender(index, PageSize(*info));
}

void PrintWorker::PageData::RequestRender(unsigned index, const QSizeF& pageSize) {
    if (index >= pages.size())
        return;
    QSize target;
    bool turned = false;
    {
        std::lock_guard<std::mutex> lock(guard);
        target = ComputeTargetSize(pageSize, rectPoints, rectPixels, *placement);
        turned = PlacementTurnsPage(*placement, pageSize, rectPoints);
    }
    Holder(index)->SetSize(target);
    // The engine draws pages upright, so for a turned target of 800 x 1600 it is asked for 1600 x
    // 800, and OnPageImageRendered turns the result.
    const QSize upright = turned ? target.transposed() : target;
    documentView->GetPage(static_cast<int>(index))->RequestImage(QSizeF(upright), ViewType::Print);
}

void PrintWorker::PageData::OnPageImageRendered(unsigned index, ViewType type, const QImage& image) {
    if (type != ViewType::Print)
        return;
    if (PostToOwnThread([this, index, type, image] { OnPageImageRendered(index, type, image); }))
        return;
    if (index >= pages.size()) {
        LOG(ERROR) << "Zarvel::PDF::PrintWorker::PageData::OnPageImageRendered: Index in invalid range: " << index;
        return;
    }
    if (!pages[index])
        return;  // asked for by no holder of this print
    const auto info = documentView->GetPage(static_cast<int>(index))->GetPageInfo();
    const bool turned = info && IsTurned(PageSize(*info));
    pages[index]->SetImage(turned ? TurnQuarter(image) : image);
}

// Undoes both stages of a request. Dropping the pending entry as well keeps a late page size from
// starting a drawing nobody wants.
void PrintWorker::PageData::OnStopInfoFetching(int index) {
    if (static_cast<unsigned>(index) >= pages.size())
        return;
    auto page = documentView->GetPage(index);
    page->CancelPageInfoRequest();
    page->CancelImageRequest(ViewType::Print);
    std::lock_guard<std::mutex> lock(guard);
    pendingInfo.erase(static_cast<unsigned>(index));
}

// Makes no holder and asks for nothing, so it can be polled. The arguments must be those given to
// PreparePage, or the sizes will not match.
bool PrintWorker::PageData::IsDrawn(int index, const QRect& rectPoints_, const QRect& rectPixels_,
                                    const PagePlacement& placement_) const {
    if (index < 0 || index >= static_cast<int>(pages.size()) || !pages[static_cast<size_t>(index)])
        return false;
    const UI::Preview* page = pages[static_cast<size_t>(index)];
    const auto info = documentView->GetPage(index)->GetPageInfo();
    return info && page->IsImageValid() &&
           page->GetSize() == ComputeTargetSize(PageSize(*info), rectPoints_, rectPixels_, placement_);
}

// A page that is not among the recent ones is not active, so it is not deactivated a second time.
void PrintWorker::PageData::ReleasePage(int index) {
    const auto found = std::find(recent.begin(), recent.end(), index);
    if (found == recent.end())
        return;
    recent.erase(found);
    LetGo(index);
}

// Blocks while the engine draws if no fitting image is kept, and generates the page's size if it
// is not known yet. An image drawn here is not stored in the holder.
QImage PrintWorker::PageData::RenderPage(int index, const QRect& rectPoints_, const QRect& rectPixels_,
                                         const PagePlacement& placement_) {
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return {};
    auto pageView = documentView->GetPage(index);
    const auto info = pageView->GetPageInfo();
    const QSizeF pageSize = PageSize(info ? *info : pageView->GeneratePageInfo());
    const QSize target = ComputeTargetSize(pageSize, rectPoints_, rectPixels_, placement_);
    UI::Preview* page = pages[static_cast<size_t>(index)];
    if (page && page->IsImageValid() && page->GetSize() == target)
        return page->GetImage();
    const bool turned = PlacementTurnsPage(placement_, pageSize, rectPoints_);
    const QImage image = pageView->RenderImage(QSizeF(turned ? target.transposed() : target), ViewType::Print);
    return turned ? TurnQuarter(image) : image;
}

}  // namespace Zarvel::PDF
