/*
 * Checks page edits on documents made for each test: inserting, deleting, moving, rotating,
 * importing and saving pages. A test opens a file through the registry, edits it through the
 * controller or the registry, and reads the result back through the view. Pages are told apart by
 * their width, which carries their original index, so an order is a list of those indexes. Where
 * change reports matter, an informer records them as strings, and Settle() lets the ones still
 * waiting arrive before they are compared.
 */
#include "EngineTestSupport.h"

#include <TestSupport/LogCapture.h>

#include <functional>
#include <stdexcept>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;
using Events = std::vector<std::string>;

// Runs each edit on a freshly opened copy of the same five pages, so no case sees the changes of
// another. Both the resulting order and the moment each report arrives are compared: during the
// call, or only after it.
TEST_F(EngineTest, EditsChangePageOrderAndReportExactly) {
    struct Case {
        std::string name;
        std::function<void(IDocumentController&)> edit;
        std::vector<int> order;
        // `inside` holds the reports that arrive before the edit returns, `posted` those that
        // arrive once events are processed. Deletions belong to the first kind, insertions, moves
        // and rotations to the second.
        Events inside, posted;
    };
    // A move's destination counts in the order before the move. Moving 1, 2 and 4 to 2 leaves 0
    // and 3; one moved page stood before position 2, so the block goes in at 1 and gives 0 1 2 4
    // 3. Reported ranges exclude their end and cover just the positions that changed, here 3 and
    // 4, hence "range 3 5". Deletions are reported from the highest index down, with duplicates
    // and indexes outside the document left out.
    const Case cases[] = {
        {"insert at 1", [](IDocumentController& c) { c.InsertBlankPage(1, QSizeF(200, 100)); },
         {0, -10, 1, 2, 3, 4}, {}, {"added 1"}},
        {"insert at the end", [](IDocumentController& c) { c.InsertBlankPage(5, QSizeF(200, 100)); },
         {0, 1, 2, 3, 4, -10}, {}, {"added 5"}},
        {"delete 3 and 1", [](IDocumentController& c) { c.DeletePages({3, 1}); }, {0, 2, 4}, {"deleted 3 1"}, {}},
        {"delete unsorted with duplicates and junk", [](IDocumentController& c) { c.DeletePages({1, 7, 3, -1, 1}); },
         {0, 2, 4}, {"deleted 3 1"}, {}},
        {"move 1 2 to 4", [](IDocumentController& c) { c.MovePages({1, 2}, 4); }, {0, 3, 1, 2, 4}, {}, {"range 1 4"}},
        {"move 3 to 0", [](IDocumentController& c) { c.MovePages({3}, 0); }, {3, 0, 1, 2, 4}, {}, {"range 0 4"}},
        {"move 0 1 to the end", [](IDocumentController& c) { c.MovePages({0, 1}, 5); }, {2, 3, 4, 0, 1}, {}, {"range 0 5"}},
        {"move onto a moved page", [](IDocumentController& c) { c.MovePages({1, 2, 4}, 2); }, {0, 1, 2, 4, 3}, {},
         {"range 3 5"}},
        {"move to where they are", [](IDocumentController& c) { c.MovePages({1, 2}, 1); }, {0, 1, 2, 3, 4}, {}, {}},
        {"move nothing", [](IDocumentController& c) { c.MovePages({}, 2); }, {0, 1, 2, 3, 4}, {}, {}},
        {"rotate", [](IDocumentController& c) { c.RotatePage(2, Rotation270); }, {0, 1, 2, 3, 4}, {}, {"rotated 2 3"}},
    };
    const std::string path = Numbered(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long id = OpenOk(path);
        RecordingInformer informer;
        registry->GetView(id)->AddChangeInformer(&informer);
        c.edit(*registry->GetController(id));
        // Copied before Settle(), since the informer goes on adding to the same list; the copy's
        // length then marks where the posted reports begin.
        const Events inside = informer.events;
        Settle();
        EXPECT_EQ(inside, c.inside);
        EXPECT_EQ(Events(informer.events.begin() + static_cast<long>(inside.size()), informer.events.end()), c.posted);
        // A blank page is 200 wide, so it reads back as index -10; rotated pages are read unturned.
        std::vector<int> order;
        auto view = registry->GetView(id);
        for (int i = 0; i < view->GetPageCount(); ++i) {
            const auto info = view->GetPage(i)->GeneratePageInfo();
            // The width less 300, in tens, is the index: 330 wide reads as page 3.
            order.push_back(static_cast<int>((info.right - info.left - 300) / 10));
        }
        EXPECT_EQ(order, c.order);
        registry->Close(id);
    }
}

// A rotation alone is reported later, but a deletion reports at once. The waiting report has to
// come first, because its indexes refer to the pages as they were before the deletion. Settle() is
// not called, so both reports must have arrived by the time DeletePages returns.
TEST_F(EngineTest, DeletePagesDeliversWaitingReportsFirst) {
    const long long id = OpenOk(Numbered(4));
    RecordingInformer informer;
    registry->GetView(id)->AddChangeInformer(&informer);
    auto controller = registry->GetController(id);
    controller->RotatePage(0, Rotation90);
    controller->DeletePages({2});
    EXPECT_EQ(informer.events, (Events{"rotated 0 1", "deleted 2"}));
}

TEST_F(EngineTest, InvalidMovesThrowAndChangeNothing) {
    const long long id = OpenOk(Numbered(4));
    RecordingInformer informer;
    registry->GetView(id)->AddChangeInformer(&informer);
    auto controller = registry->GetController(id);
    // In turn: pages out of order, a page given twice, a page past the last, a destination past
    // the end, and a negative one. With four pages a destination of 4 would still mean the end.
    const std::pair<std::vector<unsigned>, int> invalid[] = {
        {{2, 1}, 0}, {{1, 1}, 0}, {{4}, 0}, {{0}, 5}, {{0}, -1},
    };
    for (const auto& [pages, destination] : invalid)
        EXPECT_THROW(controller->MovePages(pages, destination), std::invalid_argument);
    Settle();
    EXPECT_EQ(Order(id), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(informer.events.empty());
    // A refused move must not leave an undo step behind either.
    EXPECT_FALSE(registry->GetUndoRedoController(id)->CanUndo());
}

// A width of 0.2 is raised to 1 and a height of 90000 lowered to 14400. The insertion at 3 must
// not throw, and the page count of 1 shows that it added nothing.
TEST_F(EngineTest, InsertBlankPageClampsItsSize) {
    const long long id = registry->Create();
    auto controller = registry->GetController(id);
    controller->InsertBlankPage(0, QSizeF(0.2, 90000));
    controller->InsertBlankPage(3, QSizeF(100, 100));  // past the end: ignored
    auto view = registry->GetView(id);
    ASSERT_EQ(view->GetPageCount(), 1);
    const auto info = view->GetPage(0)->GeneratePageInfo();
    EXPECT_DOUBLE_EQ(info.width, 1);
    EXPECT_DOUBLE_EQ(info.height, 14400);
    EXPECT_EQ(info.rotation, Rotation0);
}

TEST_F(EngineTest, ImportPagesCopiesDeeplyWithoutReports) {
    const long long source = OpenOk(Numbered(3, "source.pdf"));
    const long long target = OpenOk(Numbered(2, "target.pdf"));
    RecordingInformer informer;
    registry->GetView(target)->AddChangeInformer(&informer);

    // The list gives the order of the copies and may name a page twice; each mention makes a copy
    // of its own.
    registry->ImportPages(source, target, {2, 0, 2}, 0);
    EXPECT_EQ(Order(target), (std::vector<int>{2, 0, 2, 0, 1}));
    // The source is closed before the copy is drawn, so the copy cannot depend on the source
    // document staying open.
    registry->Close(source);
    auto page = registry->GetView(target)->GetPage(0);
    const QImage image = page->RenderImage(QSize(64, 80));
    EXPECT_EQ(qRed(image.pixel(2, 2)), 255);  // the mark came along
    EXPECT_EQ(qGreen(image.pixel(2, 2)), 0);

    const long long other = OpenOk(Numbered(2, "other.pdf"));
    registry->ImportAllPages(other, target, 5);
    EXPECT_EQ(Order(target), (std::vector<int>{2, 0, 2, 0, 1, 0, 1}));
    Settle();
    EXPECT_TRUE(informer.events.empty());

    // In turn: a page the two-page source lacks, a position past the target's seven pages, a
    // source already closed, and an unknown target. The count of 7 afterwards shows that none of
    // them added a page.
    EXPECT_THROW(registry->ImportPages(other, target, {2}, 0), std::out_of_range);
    EXPECT_THROW(registry->ImportPages(other, target, {0}, 8), std::out_of_range);
    EXPECT_THROW(registry->ImportPages(source, target, {0}, 0), std::invalid_argument);
    EXPECT_THROW(registry->ImportAllPages(other, 999, 0), std::invalid_argument);
    EXPECT_EQ(registry->GetView(target)->GetPageCount(), 7);

    // An import is one undo step, and undoing it reports the removed pages.
    auto undo = registry->GetUndoRedoController(target);
    ASSERT_TRUE(undo->CanUndo());
    undo->Undo();
    Settle();
    // Only the last import is undone, the two pages at 5 and 6. The informer was empty until now,
    // so this is the only report the whole sequence makes.
    EXPECT_EQ(informer.events, (Events{"deleted 6 5"}));
}

// Each page edit answers whether it happened; one that did not leaves the document as it was.
TEST_F(EngineTest, PageEditsReportWhetherTheyHappened) {
    const long long target = OpenOk(Numbered(2, "target.pdf"));
    const std::string overlong = Path("overlong.pdf");
    ASSERT_TRUE(WriteOverlongStreamPdf(overlong));
    const long long broken = OpenOk(overlong);
    const long long good = OpenOk(Numbered(1, "good.pdf"));
    auto controller = registry->GetController(target);
    // The cases share one target and run in this order, so each expected order builds on the one
    // before: the import makes 0 1 into 0 1 0, and deleting page 2 brings 0 1 back. An empty
    // import counts as done, while a deletion that matches no page does not.
    const struct {
        const char* name;
        std::function<bool()> edit;
        bool done;
        std::vector<int> order;
    } cases[] = {
        {"an import the engine cannot copy", [&] { return registry->ImportAllPages(broken, target, 1); }, false,
         {0, 1}},
        {"an import", [&] { return registry->ImportAllPages(good, target, 2); }, true, {0, 1, 0}},
        {"an empty import", [&] { return registry->ImportPages(good, target, {}, 0); }, true, {0, 1, 0}},
        {"a deletion of no page", [&] { return controller->DeletePages({7}); }, false, {0, 1, 0}},
        {"a deletion", [&] { return controller->DeletePages({2}); }, true, {0, 1}},
        {"a highlight of an unknown type", [&] { return controller->AddAnnotation(0, 77, {}); }, false, {0, 1}},
        {"a highlight without boxes",
         [&] {
             // The color and the matrix are given, so that the empty list of boxes is what the
             // call has to refuse.
             return controller->AddAnnotation(
                 0, 9, {{"rects", std::vector<Box>{}}, {"color", Color{}}, {"transformMatrix", TransformMatrix{}}});
         },
         false, {0, 1}},
        {"an image without a bitmap", [&] { return controller->AddImage(0, nullptr, TransformMatrix{}); }, false,
         {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.edit(), c.done);
        EXPECT_EQ(Order(target), c.order);
    }
}

// Links between pages have to be pointed at the copies. The source's first page links to its pages
// 2 and 1; imported whole at 1, those land at 3 and 2. With page 1 left out, page 2 lands at 2 and
// the other link goes. In the last case page 2 lands at 1, and both copies of the first page link
// there.
TEST_F(EngineTest, ImportPagesCarriesAnnotationsAndMapsLinks) {
    const std::string linked = Path("linked.pdf");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteLinkedPdf(linked));
    struct Case {
        std::string name;
        std::vector<uint32_t> pages;
        std::vector<std::string> annotations;  // of the target after the import at 1
    };
    const Case cases[] = {
        // The target's own page stays at 0; copies start at 1.
        {"all pages", {0, 1, 2}, {"1 Link -> 3", "1 Link -> 2", "1 Link uri", "1 Text"}},
        {"links to pages left out are dropped", {0, 2}, {"1 Link -> 2", "1 Link uri", "1 Text"}},
        {"duplicates link to the first copy", {2, 0, 0},
         {"2 Link -> 1", "2 Link uri", "2 Text", "3 Link -> 1", "3 Link uri", "3 Text"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long source = OpenOk(linked);
        const long long target = OpenOk(Numbered(1, "target" + std::to_string(n) + ".pdf"));
        registry->ImportPages(source, target, c.pages, 1);
        registry->Close(source);
        const std::string out = Path("imported" + std::to_string(n++) + ".pdf");
        // The annotations are read from a saved file, after the source is closed, so they must
        // have been carried into the target itself.
        ASSERT_TRUE(registry->GetController(target)->SaveCopy(out));
        EXPECT_EQ(Zarvel::Test::Fixtures::DescribeAnnotations(out), c.annotations);
        EXPECT_EQ(registry->GetView(OpenOk(out))->GetPageCount(), 1 + static_cast<int>(c.pages.size()));
    }
}

// The indexes refer to the pages as they stood before the import, though the copies go into the
// same document. Importing all five pages at 0 therefore gives ten, the old order twice, and does
// not pick up its own copies.
TEST_F(EngineTest, ImportPagesWithinOneDocument) {
    const long long id = OpenOk(Numbered(3));
    registry->ImportPages(id, id, {2, 0}, 1);
    EXPECT_EQ(Order(id), (std::vector<int>{0, 2, 0, 1, 2}));
    registry->ImportAllPages(id, id, 0);
    EXPECT_EQ(Order(id), (std::vector<int>{0, 2, 0, 1, 2, 0, 2, 0, 1, 2}));
}

// Saving chosen pages only exports them: the document keeps its order and its file path and gains
// no undo step. Asking for a page that does not exist fails without leaving a file behind.
TEST_F(EngineTest, SavePagesWritesThoseInListOrder) {
    const long long id = OpenOk(Numbered(4));
    auto controller = registry->GetController(id);
    const std::string out = Path("two.pdf");
    ASSERT_TRUE(controller->SavePages({2, 0}, out));
    EXPECT_EQ(Order(OpenOk(out)), (std::vector<int>{2, 0}));
    EXPECT_EQ(Order(id), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(registry->GetUndoRedoController(id)->CanUndo());
    EXPECT_EQ(registry->GetView(id)->GetFilePath(), ioPath(Path("numbered.pdf")));
    EXPECT_FALSE(controller->SavePages({7}, Path("bad.pdf")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("bad.pdf"))));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
