#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Zarvel::PDF::Core {

// The pages of a document by row, each known by its object number. A long tree is opened by
// its page count alone and each page found by the counts when first asked for; a tree whose
// counts do not hold its pages is read whole and rebuilt flat, and the rows realigned so that
// every row asked for before keeps naming its page. The order changes only by the edits, which
// hand over the order they made: nothing reads the tree again. Until the tree is read whole, a
// row not looked up holds a mark of its own (a negative number, never reused in the list), so
// that an edit's order, and the history's, can say where each such row went; once the row is
// looked up, its mark stands for its page.
//
// The calls that take a Tree run under the document's lock; the others from any thread.
class PageList {
public:
    // What the list reads of the document's page tree.
    class Tree {
    public:
        virtual ~Tree() = default;
        // The page count when the root's counts add up to it; -1 when the tree is to be read whole.
        virtual int CheckedCount() = 0;
        // The page at index as the counts find it, each node on the way checked to add up;
        // 0 when one does not (the tree is then to be read whole).
        virtual int Lookup(int index) = 0;
        // The row of the page as the counts find it; -1 when it is no page of the tree.
        virtual int Find(int pageObject) = 0;
        // Every page the tree holds, in order, each once; `agrees` when the counts find each
        // page where the walk does. False when the tree cannot be read.
        virtual bool ReadWhole(std::vector<int>* pages, bool* agrees) = 0;
        // Rebuilds the tree one level deep with these pages.
        virtual bool Rebuild(const std::vector<int>& pages) = 0;
        // What Lookup learnt of the nodes no longer holds.
        virtual void Forget() = 0;
    };

    // What a look-up or a read of the tree did.
    struct Resolved {
        int page = 0;  // the page object of the row asked for; 0 when it has none
        bool rebuilt = false;  // the tree was rebuilt in memory: the document no longer is its file
        std::vector<unsigned> removed;  // rows that went, last first
        std::vector<unsigned> added;  // rows that came, in the new list, first first
        bool Repaired() const { return !removed.empty() || !added.empty(); }
    };

    using Order = std::shared_ptr<const std::vector<int>>;

    // A tree this short is read whole at open; a longer one by its count.
    static constexpr int kReadWholeUpTo = 512;

    explicit PageList(long long documentId);

    // Reads the count, and the first and last pages, or the whole tree; rows moved then are
    // no report, as nobody has seen them yet.
    Resolved Open(Tree& tree);
    // The page of the row, found in the tree when first asked for. When the counts do not
    // hold it, the tree is read whole and the row names the page it held before.
    Resolved Resolve(Tree& tree, int index);
    // The row of a page the document names (a link's target), resolving it; none when the
    // page is not in the list.
    std::optional<int> Locate(Tree& tree, int pageObject, Resolved* done);
    // Reads every page not asked for yet.
    Resolved Complete(Tree& tree);
    // Reads the tree whole again, after a change whose order nobody knows (a failed write, a
    // lost undo history).
    Resolved Reread(Tree& tree);

    int Count() const;
    // The page of the row, 0 while not looked up, -1 out of range.
    int Known(int index) const;
    // The rows as they stand, each a page or the mark of a row not looked up yet.
    Order Rows() const;
    // The row's entry of Rows; 0 out of range.
    int Entry(int index) const;
    // Where the row of a mark is now; none once the row went, or the list was read whole.
    std::optional<int> RowOf(int mark) const;
    // The page a mark of Rows stands for once its row was looked up; a page, or a mark still
    // unknown, as it is.
    int Settled(int entry) const;
    std::optional<int> IndexOf(int pageObject) const;
    bool IsComplete() const;
    // Once complete: the page that the row held at open, where every page view taken before
    // belongs (0 for a row that went). False while not complete.
    bool OpenedPage(int index, std::optional<int>* page) const;
    // The whole order once complete; null before.
    Order Pages() const;
    // The rows an edit or a step of the undo history made (Rows of before, moved). False when
    // a list read whole is given marks it does not know: it is to be read again.
    bool Replace(Order order);
    // Tree rebuilds so far: a rebuild after an undo step was made becomes part of that step
    // in MuPDF's journal.
    unsigned Repairs() const;
    // Empties the list; the returned holder owns what it held, to be freed elsewhere.
    std::shared_ptr<void> Clear();

private:
    struct Table {
        std::shared_ptr<std::vector<int>> pages = std::make_shared<std::vector<int>>();
        bool complete = false;
        std::vector<int> opened;
        std::unordered_map<int, int> indexes;  // of the pages known
        std::unordered_map<int, int> marks;  // the page of each mark whose row was looked up
    };

    Resolved Read(Tree& tree);
    static void IndexAll(Table& rows);

    const long long id;
    bool opened = false;  // under the document's lock
    mutable std::mutex mutex;
    std::unique_ptr<Table> rows;
    unsigned repairs = 0;
};

}  // namespace Zarvel::PDF::Core
