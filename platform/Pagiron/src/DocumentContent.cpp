// What pages show: text, search, links, highlights and images.
#include "DocumentCore.h"

#include "PageText.h"
#include "WorkerPool.h"

#include <glog/logging.h>

#include <cmath>

namespace Zarvel::PDF::Core {
namespace {

// Page texts kept per document, enough for the pages on screen (a page's text takes a few
// hundred kilobytes). A search keeps none of the texts it reads: kept, they pushed the texts of
// the pages on screen out, and a short document's search grew the heap by megabytes, page by
// page; the hits carry the text they were found in.
constexpr int kMaxCachedTexts = 16;

// Largest image handed out; bigger ones are decoded scaled down.
constexpr double kMaxImagePixels = 67108864.0;  // 2^26

// Points on an edge count as inside. The test needs left <= right and bottom <= top, so a box with
// swapped edges contains no point.
bool Contains(const Box& b, double x, double y) { return x >= b.left && x <= b.right && y >= b.bottom && y <= b.top; }

// Whether the unit square mapped by m covers the point.
bool Covers(const TransformMatrix& m, double x, double y) {
    // The point is taken back through the inverse of m, and the result must lie in 0..1 on both
    // axes, so a rotated or skewed image is tested by its true outline. With m11 = 200, m22 = 100,
    // dx = dy = 50 and the rest 0, the point (150, 75) gives det = 20000, u = 0.5 and v = 0.25:
    // covered.
    const double det = m.m11 * m.m22 - m.m12 * m.m21;
    // A matrix that flattens the square to a line or a point has no inverse. Such an image covers
    // nothing, and the divisions below never see a determinant near zero.
    if (std::abs(det) < 1e-12)
        return false;
    const double px = x - m.dx;
    const double py = y - m.dy;
    const double u = (m.m22 * px - m.m21 * py) / det;
    const double v = (m.m11 * py - m.m12 * px) / det;
    return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

}  // namespace

// One search: its pages are searched in order by one worker, and their reports posted as they come.
struct DocumentCore::Search {
    // The map of running searches, the worker's job and the posted reports share one Search, so
    // erasing it from the map does not pull it from under the other two.
    long long id = 0;
    std::wstring query;
    // Filled and read by the worker's job alone, so it needs no lock.
    std::vector<int> pages;  // page objects in report order
    // Set by StopSearch while the worker may be reading it, hence atomic.
    std::atomic<bool> stopped{false};
};

// The page's display list and the transform from its coordinates to user space, or null when the
// page or document is gone. The lock ends on return, so callers go through the list without
// holding up the document; each one must give the list back with Mu::DropDisplayList.
fz_display_list* DocumentCore::ContentList(fz_context* ctx, int pageObject, uint64_t* version,
                                           Mu::PageTransform* toUser) {
    std::lock_guard<std::mutex> lock(docMutex);
    const auto index = IndexOf(pageObject);
    if (!doc || !index || closed)
        return nullptr;
    Mu::PageTransform toPage;
    if (!Mu::PageTransformOf(ctx, doc, pageObject, &toPage))
        return nullptr;
    *toUser = toPage.Inverted();
    return DisplayListLocked(ctx, pageObject, *index, false, version);
}

// Never null: a page that is gone or cannot be read gives an empty text. A cached text is used
// whatever `keep` says, but only with `keep` does the call mark it as used or store a new one.
std::shared_ptr<const PageText> DocumentCore::Text(int pageObject, bool keep) {
    {
        // This lock is let go before docMutex is taken below. Links takes stateMutex while holding
        // docMutex, so taking them the other way round here could deadlock.
        std::lock_guard<std::mutex> state(stateMutex);
        auto it = states.find(pageObject);
        // A text counts only for the page version it was read at; one from before an edit is
        // passed over and read again.
        if (it != states.end() && it->second.text && it->second.textVersion == it->second.version) {
            if (keep)
                it->second.lastUse = ++useTick;
            return it->second.text;
        }
    }
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    uint64_t version = 0;
    Mu::PageTransform toUser;
    auto data = std::make_shared<Mu::PageTextData>();
    bool found = false;
    fz_display_list* list = nullptr;
    {
        std::lock_guard<std::mutex> lock(docMutex);
        const auto index = IndexOf(pageObject);
        Mu::PageTransform toPage;
        if (doc && index && !closed && Mu::PageTransformOf(ctx, doc, pageObject, &toPage)) {
            toUser = toPage.Inverted();
            // A page on screen has its list kept; any other is read straight from the page, as
            // a list built for the text alone costs more than the lock it frees for extraction.
            list = CachedListLocked(ctx, pageObject, false, &version);
            if (!list) {
                CookieScope cookie(*this);
                found = Mu::ExtractPageText(ctx, doc, *index, pageObject, toUser, data.get(), cookie.get());
            }
        }
    }
    // With a list in hand the extraction runs after docMutex is released, so it does not keep
    // other users of the document waiting.
    if (list) {
        found = Mu::ExtractText(ctx, list, toUser, data.get());
        Mu::DropDisplayList(ctx, list);
    }
    // A failed extraction may have left part of the page behind; a fresh object makes the result
    // empty instead of partial. It is not stored either, so the next call tries again.
    if (!found)
        data = std::make_shared<Mu::PageTextData>();
    auto text = std::make_shared<const PageText>(data);
    if (found && keep) {
        std::lock_guard<std::mutex> state(stateMutex);
        PageState& s = StateLocked(pageObject);
        // The page may have been edited after docMutex was released. The caller still gets the
        // text, but an outdated one is not stored.
        if (s.version == version) {
            // A page that already holds a stale text is counted and listed already; adding it
            // again would make cachedTexts drift from the texts really held.
            if (!s.text) {
                ++cachedTexts;
                textHolders.push_back(pageObject);
            }
            s.text = text;
            s.textVersion = version;
        }
        // With 16 texts held, storing one for another page makes 17, and one older text is
        // dropped. The break keeps the loop from running forever when there is none to drop.
        while (cachedTexts > kMaxCachedTexts) {
            PageState* oldest =
                OldestHolderLocked(textHolders, pageObject, [](const PageState& held) { return held.text != nullptr; });
            if (!oldest)
                break;
            oldest->text.reset();
            --cachedTexts;
        }
    }
    return text;
}

// Asked again before each search report, since a receiver may remove itself or another one during
// its call.
bool DocumentCore::HasInformer(IDocumentChangeInformer* informer) const {
    return std::any_of(informers.begin(), informers.end(), [&](const auto& e) { return e.first == informer; });
}

std::vector<Mu::GlyphAlpha> DocumentCore::TranslucentGlyphs(int pageObject) {
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    uint64_t version = 0;
    Mu::PageTransform toUser;
    fz_display_list* list = ContentList(ctx, pageObject, &version, &toUser);
    std::vector<Mu::GlyphAlpha> glyphs;
    // Without a list, or when reading it fails, the result is empty; glyphs gathered before a
    // failure are thrown away.
    if (list) {
        if (!Mu::TranslucentGlyphs(ctx, list, toUser, &glyphs))
            glyphs.clear();
        Mu::DropDisplayList(ctx, list);
    }
    return glyphs;
}

// ---- Search -------------------------------------------------------------------------------

long long DocumentCore::StartSearch(int firstPage, const std::wstring& query) {
    // A blank query or a closed document gets an id too, but no job is started and no report
    // follows. StopSearch accepts such an id and does nothing.
    const long long searchId = ++searchSerial;
    if (query.find_first_not_of(L" \t\r\n\f\v") == std::wstring::npos || closed)
        return searchId;
    auto search = std::make_shared<Search>();
    search->id = searchId;
    search->query = query;
    // `searches` has no lock here, in StopSearch or in the posted callbacks, so all of these must
    // run on one thread. The worker itself never touches it.
    searches[searchId] = search;
    // One job, not one per page: every page is interpreted under the document lock, so workers
    // sharing a search would only wait for one another, and the others stay free for drawing.
    // Reading a long page tree takes a while, so the job does that too.
    std::weak_ptr<DocumentCore> weak = weak_from_this();
    // The job holds only a weak reference, so a waiting search does not keep a document alive.
    env.pool->Submit([weak, search, firstPage] {
        if (auto core = weak.lock(); core && !core->closed && !search->stopped) {
            // A tree not read whole yet is read here, off the GUI thread.
            core->ReadAllPages();
            const PageList::Order pages = core->pageList.Pages();
            const int count = pages ? static_cast<int>(pages->size()) : 0;
            // A start page out of range falls back to the first page. The order wraps round: with
            // 5 pages and a start at 3, they come as 3, 4, 0, 1, 2.
            const int first = firstPage >= 0 && firstPage < count ? firstPage : 0;
            for (int i = 0; i < count; ++i)
                search->pages.push_back((*pages)[static_cast<size_t>((first + i) % count)]);
        }
        // The document is held for one page at a time, and closing or stopping takes effect before
        // the next page; a page already being read is finished.
        for (const int object : search->pages) {
            auto core = weak.lock();
            if (!core || core->closed || search->stopped)
                return;
            std::shared_ptr<const PageText> text = core->Text(object, false);
            std::vector<SearchResultInfo> hits = text->Find(search->query);
            DocumentCore* d = core.get();
            // A page without hits is reported too, with an empty list.
            core->Post([d, search, object, hits = std::move(hits), text = std::move(text)] {
                // Pages may have moved or gone since the text was read, so the number is looked up
                // on delivery. A removed page, or a search stopped in the meantime, is not
                // reported.
                const auto index = d->IndexOf(object);
                if (!index || !d->searches.count(search->id))
                    return;
                // This can be the very text held in the cache and by other callers, so receivers
                // must not change it.
                const std::shared_ptr<ITextObject> shown = std::const_pointer_cast<PageText>(text);
                // A copy, because a receiver may add or remove informers during its call, which
                // would upset a loop over the live container. Before each call the checks are made
                // anew, as the receiver before may have closed the document, stopped the search or
                // removed the next one.
                const auto receivers = d->informers;
                for (const auto& receiver : receivers)
                    if (!d->closed && d->searches.count(search->id) && d->HasInformer(receiver.first))
                        receiver.first->OnSearchedDataFound(search->id, static_cast<unsigned>(*index), hits, shown);
            });
        }
        // Posted, not done here, so that the map is not changed from the worker. It has to come
        // after the reports, which are dropped once the entry is gone.
        if (auto core = weak.lock())
            core->Post([d = core.get(), searchId = search->id] { d->searches.erase(searchId); });
    });
    return searchId;
}

// An unknown, finished or already stopped id is ignored. The flag ends the worker's loop, and the
// erased entry silences reports already posted.
void DocumentCore::StopSearch(long long searchId) {
    auto it = searches.find(searchId);
    if (it == searches.end())
        return;
    it->second->stopped = true;
    searches.erase(it);
}

// ---- Links --------------------------------------------------------------------------------

std::shared_ptr<const std::vector<Mu::LinkArea>> DocumentCore::Links(int pageObject) {
    {
        std::lock_guard<std::mutex> state(stateMutex);
        auto it = states.find(pageObject);
        if (it != states.end() && it->second.links && it->second.linksVersion == it->second.version)
            return it->second.links;
    }
    auto links = std::make_shared<std::vector<Mu::LinkArea>>();
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    // On failure the result is handed out but not stored, so a later call reads the page again.
    if (!doc || !IndexOf(pageObject) || !Mu::ReadLinkAreas(ctx, doc, pageObject, links.get()))
        return links;
    // Taken inside docMutex; code that needs both locks must keep this order.
    std::lock_guard<std::mutex> state(stateMutex);
    PageState& s = StateLocked(pageObject);
    s.links = links;
    s.linksVersion = s.version;
    return links;
}

bool DocumentCore::IsInsideLink(int pageObject, double x, double y) {
    const auto links = Links(pageObject);
    return std::any_of(links->begin(), links->end(), [&](const Mu::LinkArea& l) { return Contains(l.area, x, y); });
}

LinkInfo DocumentCore::Link(int pageObject, double x, double y) {
    // Links locks docMutex itself, so it must be done before the lock below: a std::mutex cannot
    // be taken twice by one thread.
    const auto links = Links(pageObject);
    // The topmost link, the one drawn last.
    auto it = std::find_if(links->rbegin(), links->rend(), [&](const Mu::LinkArea& l) { return Contains(l.area, x, y); });
    if (it == links->rend())
        return {};
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    Mu::LinkTarget target;
    if (!doc || !Mu::ReadLinkTarget(ctx, doc, pageObject, it->position, &target))
        return {};
    LinkInfo info;
    // A target without a page, or whose page is not in the document, is answered with its URI
    // instead.
    const auto destination = target.pageObject ? IndexOfLocked(ctx, target.pageObject) : std::nullopt;
    if (destination) {
        const Mu::Geometry g = GeometryLocked(ctx, target.pageObject);
        info.destinationPage = *destination;
        // A coordinate the link leaves out is taken from the page's top left corner: a target with
        // only y = 700 on a page whose left edge is 0 leads to (0, 700).
        info.x = target.hasX ? target.x : g.left;
        info.y = target.hasY ? target.y : g.top;
    } else {
        info.url = target.uri;
    }
    return info;
}

// ---- Highlights ---------------------------------------------------------------------------

std::optional<Mu::Highlight> DocumentCore::FindHighlight(int pageObject, double x, double y) {
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    std::lock_guard<std::mutex> lock(docMutex);
    Mu::Highlight found;
    if (!doc || !IndexOf(pageObject) || !Mu::FindHighlight(ctx, doc, pageObject, x, y, &found))
        return std::nullopt;
    return found;
}

bool DocumentCore::ContentEdit(int pageObject, const std::function<bool(fz_context*, pdf_document*)>& mutate) {
    // The step names this page as the only one whose content changes. Every edit in the sections
    // below goes through here.
    Step step;
    step.content = {pageObject};
    return Edit(step, mutate);
}

void DocumentCore::RemoveHighlight(int pageObject, double x, double y) {
    const auto found = FindHighlight(pageObject, x, y);
    if (!found)
        return;
    ContentEdit(pageObject, [pageObject, position = found->position](fz_context* ctx, pdf_document* d) {
        return Mu::RemoveAnnotation(ctx, d, pageObject, position);
    });
}

bool DocumentCore::AddHighlight(int index, const std::vector<Box>& quads, const Color& color) {
    const auto object = PageObject(index);
    if (!object || quads.empty()) {
        LOG(WARNING) << "AddAnnotation: page " << index << " out of range or no boxes";
        return false;
    }
    // The boxes and the colour are captured by reference, so the function must have run before
    // this call returns; the same holds for the captures in AddImage, AddText and RemoveGlyphs.
    return ContentEdit(*object, [index, &quads, &color](fz_context* ctx, pdf_document* d) {
        return Mu::AddHighlight(ctx, d, index, quads, color);
    });
}

// ---- Images -------------------------------------------------------------------------------

std::optional<Mu::PlacedImage> DocumentCore::ImageAt(int pageObject, double x, double y) {
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    uint64_t version = 0;
    Mu::PageTransform toUser;
    fz_display_list* list = ContentList(ctx, pageObject, &version, &toUser);
    if (!list)
        return std::nullopt;
    std::vector<Mu::PlacedImage> placed;
    const bool ok = Mu::ListImages(ctx, list, toUser, &placed);
    // Dropped before the result is looked at, so that a failure does not leak the list.
    Mu::DropDisplayList(ctx, list);
    if (!ok)
        return std::nullopt;
    // Searched from the end, so where images overlap the one drawn last, on top, is found.
    auto it = std::find_if(placed.rbegin(), placed.rend(), [&](const Mu::PlacedImage& p) { return Covers(p.matrix, x, y); });
    if (it == placed.rend())
        return std::nullopt;
    return *it;
}

bool DocumentCore::DecodeImage(int pageObject, int serial, int* width, int* height, std::vector<uint8_t>* bgra) {
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    uint64_t version = 0;
    Mu::PageTransform toUser;
    fz_display_list* list = ContentList(ctx, pageObject, &version, &toUser);
    if (!list)
        return false;
    // An image of 8192 by 8192 pixels just meets the limit.
    const bool ok = Mu::DecodeImage(ctx, list, serial, kMaxImagePixels, width, height, bgra);
    Mu::DropDisplayList(ctx, list);
    return ok;
}

void DocumentCore::RemoveImage(int index, double x, double y) {
    const auto object = PageObject(index);
    // The image is picked from what the page draws, then found again in the page's content by its
    // matrix, which the edit below gets as a copy.
    const auto image = object ? ImageAt(*object, x, y) : std::nullopt;
    if (!image) {
        LOG(WARNING) << "RemoveImageObject: no image at that point of page " << index;
        return;
    }
    ContentEdit(*object, [index, matrix = image->matrix](fz_context* ctx, pdf_document* d) {
        bool found = false;
        const bool ok = Mu::RemoveImage(ctx, d, index, matrix, &found);
        // Not finding the image is only logged; whether the edit counts as done rests on `ok`
        // alone.
        if (!found)
            LOG(WARNING) << "RemoveImageObject: the image was not found in the page's content";
        return ok;
    });
}

bool DocumentCore::AddImage(int index, int width, int height, const std::vector<uint8_t>& bgra, bool hasAlpha,
                            const TransformMatrix& matrix) {
    const auto object = PageObject(index);
    if (!object) {
        LOG(WARNING) << "AddImage: page " << index << " out of range";
        return false;
    }
    return ContentEdit(*object, [&, object = *object](fz_context* ctx, pdf_document* d) {
        return Mu::AddImage(ctx, d, object, width, height, bgra, hasAlpha, matrix);
    });
}

// ---- Text runs ----------------------------------------------------------------------------

bool DocumentCore::AddText(int index, const std::vector<Mu::FontFace>& fonts, const std::vector<Mu::TextGlyph>& glyphs) {
    const auto object = PageObject(index);
    if (!object) {
        LOG(WARNING) << "AddText: page " << index << " out of range";
        return false;
    }
    return ContentEdit(*object, [&, object = *object](fz_context* ctx, pdf_document* d) {
        return Mu::AddText(ctx, d, object, fonts, glyphs);
    });
}

bool DocumentCore::RemoveGlyphs(int index, const std::vector<Mu::GlyphKey>& glyphs) {
    const auto object = PageObject(index);
    if (!object) {
        LOG(WARNING) << "RemoveTextObject: page " << index << " out of range";
        return false;
    }
    // True does not promise that glyphs went away: when the run is not found this is logged, and
    // the result is still that of the call.
    return ContentEdit(*object, [&](fz_context* ctx, pdf_document* d) {
        bool found = false;
        const bool ok = Mu::RemoveGlyphs(ctx, d, index, glyphs, &found);
        if (!found)
            LOG(WARNING) << "RemoveTextObject: the run is no longer on page " << index << "; nothing removed";
        return ok;
    });
}

bool DocumentCore::ReadDrawnGlyphs(int pageObject, const std::vector<Mu::GlyphKey>& near,
                                   std::vector<Mu::DrawnGlyph>* out, std::map<int, Mu::RunFont>* fonts) {
    fz_context* ctx = Mu::Context();
    Mu::LogScope scope(id);
    // These are ContentList's steps done in place: that method locks docMutex itself and lets go
    // of it on return, while here the lock must last until the glyphs are read.
    std::lock_guard<std::mutex> lock(docMutex);
    const auto index = IndexOf(pageObject);
    Mu::PageTransform toPage;
    if (!doc || !index || closed || !Mu::PageTransformOf(ctx, doc, pageObject, &toPage))
        return false;
    uint64_t version = 0;
    fz_display_list* list = DisplayListLocked(ctx, pageObject, *index, false, &version);
    if (!list)
        return false;
    // The fonts are read from the document: the lock stays held.
    const bool ok = Mu::ReadDrawnGlyphs(ctx, doc, list, pageObject, toPage.Inverted(), near, out, fonts);
    Mu::DropDisplayList(ctx, list);
    return ok;
}

}  // namespace Zarvel::PDF::Core
