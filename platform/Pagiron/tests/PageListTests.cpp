// The page list on trees given as plain vectors: what the counts find for each row, what a walk
// of the whole tree finds, and whether the two agree.

#include "PageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Zarvel::PDF::Core {
namespace {

class VectorTree final : public PageList::Tree {
public:
    // `byCounts`: what the counts find at each row, 0 where a node on the way does not add up;
    // `held`: what a walk of the tree finds.
    VectorTree(std::vector<int> byCounts_, std::vector<int> held_, bool agrees_)
        : byCounts(std::move(byCounts_)), held(std::move(held_)), agrees(agrees_) {}
    // An honest tree of `pages` pages, objects 10, 11, …
    static VectorTree Honest(int pages) {
        std::vector<int> objects(static_cast<size_t>(pages));
        for (int i = 0; i < pages; ++i)
            objects[static_cast<size_t>(i)] = 10 + i;
        return VectorTree(objects, objects, true);
    }

    int CheckedCount() override { return countsAddUp ? static_cast<int>(byCounts.size()) : -1; }
    int Lookup(int index) override {
        ++lookups;
        return index >= 0 && index < static_cast<int>(byCounts.size()) ? byCounts[static_cast<size_t>(index)] : 0;
    }
    int Find(int pageObject) override {
        const auto it = std::find(byCounts.begin(), byCounts.end(), pageObject);
        return it == byCounts.end() ? -1 : static_cast<int>(it - byCounts.begin());
    }
    bool ReadWhole(std::vector<int>* pages, bool* agreesOut) override {
        ++reads;
        if (!readable)
            return false;
        *pages = held;
        *agreesOut = agrees;
        return true;
    }
    bool Rebuild(const std::vector<int>& pages) override {
        if (!rebuildable)
            return false;
        ++rebuilds;
        byCounts = held = pages;
        agrees = true;
        return true;
    }
    void Forget() override {}

    std::vector<int> byCounts, held;
    bool agrees;
    bool countsAddUp = true;
    bool readable = true;
    bool rebuildable = true;
    int reads = 0, lookups = 0, rebuilds = 0;
};

std::vector<int> Objects(int first, int end) {
    std::vector<int> objects;
    for (int k = first; k < end; ++k)
        objects.push_back(10 + k);
    return objects;
}

// 600 pages whose counts claim 604: rows 100 to 203 meet a node claiming 104 pages it does not
// hold, the rows after it find the pages 4 places back.
VectorTree LyingTree() {
    std::vector<int> byCounts = Objects(0, 100);
    byCounts.resize(204, 0);
    const std::vector<int> rest = Objects(200, 600);
    byCounts.insert(byCounts.end(), rest.begin(), rest.end());
    return VectorTree(byCounts, Objects(0, 600), false);
}

std::vector<int> Rows(const PageList& list) {
    std::vector<int> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(list.Known(i));
    return rows;
}

TEST(PageListTest, AShortTreeIsReadWholeAndALongOneByItsCounts) {
    struct Case {
        const char* name;
        int pages;
        bool countsAddUp;
        int reads;  // of the whole tree at open
    };
    const Case cases[] = {
        {"short", PageList::kReadWholeUpTo, true, 1},
        {"long", PageList::kReadWholeUpTo + 1, true, 0},
        {"long, root's counts do not add up", 2000, false, 1},
        {"empty", 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorTree tree = VectorTree::Honest(c.pages);
        tree.countsAddUp = c.countsAddUp;
        PageList list(1);
        const PageList::Resolved opened = list.Open(tree);
        EXPECT_FALSE(opened.rebuilt);
        EXPECT_FALSE(opened.Repaired());
        EXPECT_EQ(tree.reads, c.reads);
        EXPECT_EQ(list.Count(), c.pages);
        EXPECT_EQ(list.IsComplete(), c.reads == 1);
        EXPECT_EQ(list.Known(-1), -1);
        EXPECT_EQ(list.Known(c.pages), -1);
        if (c.pages == 0)
            continue;
        // The first and last rows are shown first.
        EXPECT_EQ(list.Known(0), 10);
        EXPECT_EQ(list.Known(c.pages - 1), 10 + c.pages - 1);
        EXPECT_EQ(list.Known(1), c.reads == 1 ? 11 : 0);
        EXPECT_EQ(list.Pages() != nullptr, list.IsComplete());
    }
}

TEST(PageListTest, ALongHonestTreeIsLookedUpRowByRowAndNeverReadWhole) {
    VectorTree tree = VectorTree::Honest(200000);
    PageList list(1);
    list.Open(tree);
    const PageList::Resolved row = list.Resolve(tree, 123456);
    EXPECT_EQ(row.page, 10 + 123456);
    EXPECT_FALSE(row.rebuilt);
    EXPECT_FALSE(row.Repaired());
    EXPECT_EQ(list.IndexOf(10 + 123456), 123456);
    const int lookups = tree.lookups;
    EXPECT_EQ(list.Resolve(tree, 123456).page, 10 + 123456);
    EXPECT_EQ(tree.lookups, lookups);  // known rows are not looked up again
    EXPECT_EQ(list.Resolve(tree, 200000).page, 0);
    PageList::Resolved located;
    EXPECT_EQ(list.Locate(tree, 10 + 7, &located), 7);
    EXPECT_EQ(located.page, 10 + 7);
    EXPECT_EQ(tree.reads, 0);
    EXPECT_FALSE(list.IsComplete());
    std::optional<int> opened;
    EXPECT_FALSE(list.OpenedPage(7, &opened));
}

// The lie is met on the way to row 150: the tree is read whole and rebuilt, the rows after the
// last page go, and every row asked for before keeps its page.
TEST(PageListTest, ALieMetOnTheWayIsRepairedAndTheRowsThatMoveAreTold) {
    VectorTree tree = LyingTree();
    PageList list(1);
    EXPECT_FALSE(list.Open(tree).rebuilt);  // rows 0 and 603 add up on their ways
    ASSERT_EQ(list.Count(), 604);
    EXPECT_EQ(list.Known(603), 10 + 599);
    EXPECT_EQ(list.Resolve(tree, 50).page, 10 + 50);

    const PageList::Resolved repaired = list.Resolve(tree, 150);
    EXPECT_TRUE(repaired.rebuilt);
    EXPECT_EQ(repaired.removed, (std::vector<unsigned>{602, 601, 600, 599}));
    EXPECT_TRUE(repaired.added.empty());
    EXPECT_EQ(repaired.page, 10 + 150);
    EXPECT_EQ(tree.rebuilds, 1);
    EXPECT_EQ(list.Repairs(), 1u);
    EXPECT_TRUE(list.IsComplete());
    EXPECT_EQ(Rows(list), Objects(0, 600));
    EXPECT_EQ(list.IndexOf(10 + 599), 599);
    // Views taken before the repair name the page of their row as opened.
    std::optional<int> opened;
    ASSERT_TRUE(list.OpenedPage(603, &opened));
    EXPECT_EQ(opened, 10 + 599);
    ASSERT_TRUE(list.OpenedPage(601, &opened));
    EXPECT_EQ(opened, 0);  // a row that went
    ASSERT_TRUE(list.OpenedPage(300, &opened));
    EXPECT_EQ(opened, 10 + 300);
    ASSERT_TRUE(list.OpenedPage(604, &opened));
    EXPECT_EQ(opened, std::nullopt);
    // Read whole, the list reads nothing more.
    EXPECT_FALSE(list.Complete(tree).Repaired());
    EXPECT_EQ(tree.reads, 1);
}

TEST(PageListTest, TreesTheCountsCannotSteerThrough) {
    struct Case {
        const char* name;
        VectorTree tree;
        int row;  // asked for after the open
        int page;  // what it names then
        std::vector<int> rows;  // the list then
        std::vector<unsigned> removed, added;
    };
    // Counts that find page 12 at rows 2 and 3 of a tree holding four pages.
    VectorTree twice({10, 11, 12, 12, 13}, {10, 11, 12, 13}, false);
    twice.byCounts.resize(600, 0);
    twice.byCounts.back() = 13;
    // Counts that claim fewer pages than the tree holds: the pages left over come at the end.
    std::vector<int> fewer = Objects(0, 600);
    VectorTree hidden(fewer, Objects(0, 602), false);
    hidden.byCounts[300] = 0;
    VectorTree unreadable = LyingTree();
    unreadable.readable = false;
    VectorTree unbuildable = LyingTree();
    unbuildable.rebuildable = false;
    Case cases[] = {
        {"a page found twice", twice, 3, 0, {10, 11, 12, 13}, {}, {}},  // rows 3 to 598 go
        {"pages the counts hide", hidden, 300, 10 + 300, Objects(0, 602), {}, {600, 601}},
        {"a tree that cannot be read", unreadable, 150, 0, {}, {}, {}},
        {"a tree that cannot be rebuilt", unbuildable, 150, 0, {}, {}, {}},
    };
    for (unsigned row = 599; row-- > 3;)
        cases[0].removed.push_back(row);
    // The last two remove every row.
    for (unsigned row = 604; row-- > 0;)
        if (row != 0 && row != 603) {
            cases[2].removed.push_back(row);
            cases[3].removed.push_back(row);
        }
    cases[2].removed.insert(cases[2].removed.begin(), 603);
    cases[2].removed.push_back(0);
    cases[3].removed = cases[2].removed;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageList list(1);
        list.Open(c.tree);
        if (c.row == 3)
            EXPECT_EQ(list.Resolve(c.tree, 2).page, 12);
        const PageList::Resolved done = list.Resolve(c.tree, c.row);
        EXPECT_EQ(done.page, c.page);
        EXPECT_EQ(Rows(list), c.rows);
        EXPECT_EQ(done.removed, c.removed);
        EXPECT_EQ(done.added, c.added);
        EXPECT_TRUE(list.IsComplete());
    }
}

// Once read whole, the order is what the edits and the undo history hand over.
TEST(PageListTest, TheOrderFollowsWhatEditsHandOver) {
    VectorTree tree = VectorTree::Honest(5);
    PageList list(1);
    list.Open(tree);
    const PageList::Order opened = list.Pages();
    ASSERT_TRUE(opened);
    auto moved = std::make_shared<const std::vector<int>>(std::vector<int>{14, 10, 11, 12});
    list.Replace(moved);
    EXPECT_EQ(list.Pages(), moved);
    EXPECT_EQ(Rows(list), *moved);
    EXPECT_EQ(list.IndexOf(14), 0);
    EXPECT_EQ(list.IndexOf(13), std::nullopt);
    EXPECT_EQ(*opened, Objects(0, 5));  // the order handed to the history before stays as it was
    list.Replace(opened);
    EXPECT_EQ(Rows(list), Objects(0, 5));
    list.Replace(nullptr);  // a step that moved no pages
    EXPECT_EQ(list.Pages(), opened);
    EXPECT_EQ(tree.reads, 1);

    EXPECT_FALSE(list.Replace(std::make_shared<const std::vector<int>>(std::vector<int>{10, -7})))
        << "a list read whole takes no row it cannot name";
    EXPECT_EQ(Rows(list), Objects(0, 5));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(10), std::nullopt);
}

// A long tree is edited without being read: the edit moves the rows it never looked up by their
// marks, the tree (as MuPDF edits it) finds the rest by its counts, and the history's rows of
// before the edit still fit once rows were looked up or the tree read whole since.
TEST(PageListTest, AnEditOfALongTreeMovesTheRowsItNeverLookedUp) {
    VectorTree tree = VectorTree::Honest(1000);
    PageList list(1);
    list.Open(tree);
    ASSERT_FALSE(list.IsComplete());
    // Row 500 deleted (looked up first, as the engine does), a new page 5000 inserted at row 10.
    EXPECT_EQ(list.Resolve(tree, 500).page, 510);
    const PageList::Order before = list.Rows();
    EXPECT_EQ(std::count_if(before->begin(), before->end(), [](int entry) { return entry < 0; }), 997);
    std::vector<int> rows = *before;
    rows.erase(rows.begin() + 500);
    rows.insert(rows.begin() + 10, 5000);
    ASSERT_TRUE(list.Replace(std::make_shared<const std::vector<int>>(rows)));
    std::vector<int> objects = Objects(0, 1000);
    objects.erase(objects.begin() + 500);
    objects.insert(objects.begin() + 10, 5000);
    tree.byCounts = tree.held = objects;
    EXPECT_EQ(list.Count(), 1000);
    EXPECT_EQ(list.Known(10), 5000);
    EXPECT_EQ(list.Known(11), 0);
    EXPECT_EQ(list.IndexOf(10 + 999), 999);
    EXPECT_EQ(list.Resolve(tree, 600).page, 10 + 600);
    EXPECT_EQ(tree.reads, 0);

    // The history's rows of before: row 600 of then was looked up since.
    const PageList::Order after = list.Rows();
    EXPECT_LT((*before)[600], 0);
    EXPECT_EQ(list.Settled((*before)[600]), 10 + 600);
    EXPECT_EQ(list.Settled((*before)[599]), (*before)[599]);
    const PageList::Resolved read = list.Complete(tree);
    EXPECT_FALSE(read.Repaired()) << "rows moved by their marks are where the tree has them";
    EXPECT_EQ(*list.Pages(), objects);
    tree.byCounts = tree.held = Objects(0, 1000);  // undone
    ASSERT_TRUE(list.Replace(before));
    EXPECT_EQ(*list.Pages(), Objects(0, 1000));
    EXPECT_EQ(tree.reads, 1);
    ASSERT_TRUE(list.Replace(after));  // redone
    EXPECT_EQ(*list.Pages(), objects);
}

}  // namespace
}  // namespace Zarvel::PDF::Core
