#include "PageList.h"

#include <glog/logging.h>

#include <algorithm>
#include <functional>

namespace Zarvel::PDF::Core {
namespace {

// The mark of a row not looked up yet.
int MarkOf(size_t row) { return -1 - static_cast<int>(row); }

// Where the rows of a list read by the counts go in the list read whole: rows whose page was
// found keep it while it comes in order; the rows between take the pages between in order,
// and those left over go, while pages left over come.
struct Realigned {
    std::vector<int> opened;  // each row's page, 0 for a row that goes
    std::vector<unsigned> removed;  // rows, last first
    std::vector<unsigned> added;  // places in the new list, first first
};

Realigned Realign(const std::vector<int>& before, const std::vector<int>& after) {
    std::unordered_map<int, size_t> at;
    for (size_t j = 0; j < after.size(); ++j)
        at.emplace(after[j], j);
    Realigned result;
    result.opened.assign(before.size(), 0);
    std::vector<size_t> unknown;  // rows since the last kept one whose page was never looked up
    size_t next = 0;  // the first page of the new list not placed yet
    auto fill = [&](size_t end) {  // the pages before end take the open rows in order
        size_t k = 0;
        for (; k < unknown.size() && next < end; ++k)
            result.opened[unknown[k]] = after[next++];
        for (; k < unknown.size(); ++k)
            result.removed.push_back(static_cast<unsigned>(unknown[k]));
        for (; next < end; ++next)
            result.added.push_back(static_cast<unsigned>(next));
        unknown.clear();
    };
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] <= 0) {
            unknown.push_back(i);
            continue;
        }
        const auto found = at.find(before[i]);
        if (found == at.end() || found->second < next) {
            result.removed.push_back(static_cast<unsigned>(i));
            continue;
        }
        fill(found->second);
        result.opened[i] = before[i];
        next = found->second + 1;
    }
    fill(after.size());
    std::sort(result.removed.begin(), result.removed.end(), std::greater<unsigned>());
    return result;
}

}  // namespace

PageList::PageList(long long documentId) : id(documentId), rows(std::make_unique<Table>()) {}

void PageList::IndexAll(Table& r) {
    r.indexes.clear();
    // A list not read whole knows few of its pages.
    if (r.complete)
        r.indexes.reserve(r.pages->size());
    const int* pages = r.pages->data();
    for (size_t i = 0, n = r.pages->size(); i < n; ++i)
        if (pages[i] > 0)
            r.indexes[pages[i]] = static_cast<int>(i);
}

PageList::Resolved PageList::Read(Tree& tree) {
    std::vector<int> pages;
    bool agrees = false;
    const bool read = tree.ReadWhole(&pages, &agrees);
    Resolved done;
    bool steered = read && agrees;
    if (read && !agrees) {
        // MuPDF finds pages, draws and edits them by the counts: flat, they cannot disagree.
        steered = tree.Rebuild(pages);
        done.rebuilt = true;
        LOG(WARNING) << "Document " << id << ": the page counts of its page tree do not match its " << pages.size()
                     << " pages; " << (steered ? "the tree was rebuilt" : "it could not be rebuilt and shows no pages");
    }
    if (!steered)
        pages.clear();
    tree.Forget();
    std::lock_guard<std::mutex> guard(mutex);
    if (done.rebuilt)
        ++repairs;
    Table& r = *rows;
    if (!r.complete) {
        Realigned moved = Realign(*r.pages, pages);
        // Orders handed to the history name these rows by their marks.
        for (size_t i = 0; i < r.pages->size(); ++i)
            if ((*r.pages)[i] < 0 && moved.opened[i] > 0)
                r.marks[(*r.pages)[i]] = moved.opened[i];
        // Page views taken before name the pages of their rows; nobody saw a row before the open.
        r.opened = opened ? std::move(moved.opened) : pages;
        if (opened) {
            done.removed = std::move(moved.removed);
            done.added = std::move(moved.added);
        }
    }
    r.pages = std::make_shared<std::vector<int>>(std::move(pages));
    r.complete = true;
    IndexAll(r);
    return done;
}

PageList::Resolved PageList::Open(Tree& tree) {
    const int count = tree.CheckedCount();
    Resolved done;
    if (count < 0 || count <= kReadWholeUpTo) {
        done = Read(tree);
    } else {
        {
            std::lock_guard<std::mutex> guard(mutex);
            rows->pages = std::make_shared<std::vector<int>>(static_cast<size_t>(count));
            for (size_t i = 0; i < rows->pages->size(); ++i)
                (*rows->pages)[i] = MarkOf(i);
            rows->complete = false;
            rows->indexes.clear();
        }
        // The two pages shown first prove the counts on their ways down.
        done.rebuilt = Resolve(tree, 0).rebuilt;
        done.rebuilt = Resolve(tree, count - 1).rebuilt || done.rebuilt;
    }
    opened = true;
    return done;
}

PageList::Resolved PageList::Resolve(Tree& tree, int index) {
    Resolved done;
    if (const int known = Known(index); known != 0) {
        done.page = std::max(known, 0);
        return done;
    }
    const int object = tree.Lookup(index);
    {
        std::lock_guard<std::mutex> guard(mutex);
        Table& r = *rows;
        if (object > 0 && !r.indexes.count(object)) {
            // Rows handed over (to the history, or an edit under way) stay as they were.
            if (r.pages.use_count() > 1)
                r.pages = std::make_shared<std::vector<int>>(*r.pages);
            int& row = (*r.pages)[static_cast<size_t>(index)];
            r.marks[row] = object;
            row = object;
            r.indexes[object] = index;
            done.page = object;
            return done;
        }
    }
    // Counts that do not add up on the way, or a page found twice: the tree is read whole and
    // rebuilt where its counts do not hold. The row was there before, so it names the page it
    // held then.
    done = Read(tree);
    std::lock_guard<std::mutex> guard(mutex);
    const Table& r = *rows;
    const int named = index < static_cast<int>(r.opened.size()) ? r.opened[static_cast<size_t>(index)] : 0;
    done.page = named > 0 && r.indexes.count(named) ? named : 0;
    return done;
}

std::optional<int> PageList::Locate(Tree& tree, int pageObject, Resolved* done) {
    if (const auto known = IndexOf(pageObject))
        return known;
    if (IsComplete())
        return std::nullopt;
    // Resolving may rebuild the tree, and the page's place with it.
    if (const int index = tree.Find(pageObject); index >= 0)
        *done = Resolve(tree, index);
    return IndexOf(pageObject);
}

PageList::Resolved PageList::Complete(Tree& tree) { return IsComplete() ? Resolved{} : Read(tree); }

PageList::Resolved PageList::Reread(Tree& tree) { return Read(tree); }

int PageList::Count() const {
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<int>(rows->pages->size());
}

int PageList::Known(int index) const {
    std::lock_guard<std::mutex> guard(mutex);
    const std::vector<int>& pages = *rows->pages;
    return index < 0 || index >= static_cast<int>(pages.size()) ? -1 : std::max(pages[static_cast<size_t>(index)], 0);
}

PageList::Order PageList::Rows() const {
    std::lock_guard<std::mutex> guard(mutex);
    return rows->pages;
}

int PageList::Entry(int index) const {
    std::lock_guard<std::mutex> guard(mutex);
    const std::vector<int>& pages = *rows->pages;
    return index < 0 || index >= static_cast<int>(pages.size()) ? 0 : pages[static_cast<size_t>(index)];
}

std::optional<int> PageList::RowOf(int mark) const {
    std::lock_guard<std::mutex> guard(mutex);
    const std::vector<int>& pages = *rows->pages;
    const int* found = std::find(pages.data(), pages.data() + pages.size(), mark);
    return mark < 0 && found != pages.data() + pages.size() ? std::optional<int>(static_cast<int>(found - pages.data()))
                                                             : std::nullopt;
}

int PageList::Settled(int entry) const {
    if (entry > 0)
        return entry;
    std::lock_guard<std::mutex> guard(mutex);
    const auto it = rows->marks.find(entry);
    return it == rows->marks.end() ? entry : it->second;
}

std::optional<int> PageList::IndexOf(int pageObject) const {
    std::lock_guard<std::mutex> guard(mutex);
    const auto it = rows->indexes.find(pageObject);
    return it == rows->indexes.end() ? std::nullopt : std::optional<int>(it->second);
}

bool PageList::IsComplete() const {
    std::lock_guard<std::mutex> guard(mutex);
    return rows->complete;
}

bool PageList::OpenedPage(int index, std::optional<int>* page) const {
    std::lock_guard<std::mutex> guard(mutex);
    const Table& r = *rows;
    if (!r.complete)
        return false;
    *page = index < 0 || index >= static_cast<int>(r.opened.size()) ? std::nullopt
                                                                     : std::optional<int>(r.opened[static_cast<size_t>(index)]);
    return true;
}

PageList::Order PageList::Pages() const {
    std::lock_guard<std::mutex> guard(mutex);
    return rows->complete ? rows->pages : nullptr;
}

bool PageList::Replace(Order order) {
    std::lock_guard<std::mutex> guard(mutex);
    Table& r = *rows;
    if (!order || order == r.pages)
        return true;
    // In a list read whole, marks of rows looked up since the order was made stand for their
    // pages; a list not read whole looks such a row up again when it is asked for.
    std::shared_ptr<std::vector<int>> settled;
    if (r.complete && std::any_of(order->begin(), order->end(), [](int entry) { return entry < 0; })) {
        settled = std::make_shared<std::vector<int>>(*order);
        for (int& entry : *settled)
            if (entry < 0)
                if (const auto it = r.marks.find(entry); it != r.marks.end())
                    entry = it->second;
    }
    const std::vector<int>& rowsNow = settled ? *settled : *order;
    if (r.complete && std::any_of(rowsNow.begin(), rowsNow.end(), [](int entry) { return entry <= 0; }))
        return false;
    // Orders are never written in place once handed over, so they can be shared with the history.
    r.pages = settled ? std::move(settled) : std::const_pointer_cast<std::vector<int>>(std::move(order));
    IndexAll(r);
    return true;
}

unsigned PageList::Repairs() const {
    std::lock_guard<std::mutex> guard(mutex);
    return repairs;
}

std::shared_ptr<void> PageList::Clear() {
    std::lock_guard<std::mutex> guard(mutex);
    std::shared_ptr<Table> held = std::move(rows);
    rows = std::make_unique<Table>();
    return held;
}

}  // namespace Zarvel::PDF::Core
