// Page trees whose counts do not describe the pages they hold: whatever the counts say, the
// page a row shows, the page drawn for it, searched in it and changed through it are one page.

#include "EngineTestSupport.h"

#include <TestSupport/LogCapture.h>

#include <QProcess>
#include <QSizeF>
#include <QStandardPaths>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <sys/resource.h>

#include <climits>
#include <functional>
#include <set>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

// Text page k of a fixture is NumberedPageWidth(k) wide, reads "Leaf k. marker" and shows
// PageNumberRgb(k) at its centre.
std::string LeafText(int k) { return "Leaf " + std::to_string(k) + "."; }

// Builds a page tree over the leaves of a file of text pages. Made inside WithPdf: should
// MuPDF fail, what it holds leaks with the failed fixture.
class TreeWriter {
public:
    TreeWriter(fz_context* ctx_, pdf_document* doc_) : ctx(ctx_), doc(doc_) {
        root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
        for (int k = 0; k < pdf_array_len(ctx, kids); ++k)
            leaves.push_back(pdf_array_get(ctx, kids, k));
        for (int k = 0; k < static_cast<int>(leaves.size()); ++k) {
            pdf_obj* leaf = leaves[static_cast<size_t>(k)];
            pdf_dict_put_rect(ctx, leaf, PDF_NAME(MediaBox), fz_make_rect(0, 0, NumberedPageWidth(k), 792));
            const unsigned rgb = PageNumberRgb(k);
            char square[128];
            std::snprintf(square, sizeof square, "q %.3f %.3f %.3f rg %g 346 100 100 re f Q",
                          ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                          NumberedPageWidth(k) / 2 - 50);
            fz_buffer* drawing = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(square),
                                                                std::strlen(square));
            pdf_obj* stream = pdf_add_stream(ctx, doc, drawing, nullptr, 0);
            fz_drop_buffer(ctx, drawing);
            pdf_obj* contents = pdf_new_array(ctx, doc, 2);
            pdf_array_push(ctx, contents, pdf_dict_get(ctx, leaf, PDF_NAME(Contents)));
            pdf_array_push_drop(ctx, contents, stream);
            pdf_dict_put_drop(ctx, leaf, PDF_NAME(Contents), contents);
        }
    }

    ~TreeWriter() {
        for (pdf_obj* node : nodes)
            pdf_drop_obj(ctx, node);
    }
    TreeWriter(const TreeWriter&) = delete;
    TreeWriter& operator=(const TreeWriter&) = delete;

    pdf_obj* Leaf(int k) const { return leaves[static_cast<size_t>(k)]; }
    std::vector<pdf_obj*> Leaves(int first, int end) const {
        return {leaves.begin() + first, leaves.begin() + end};
    }
    pdf_obj* Root() const { return root; }

    // An inner node claiming count pages, or an empty one to fill later.
    pdf_obj* Node(int64_t count, const std::vector<pdf_obj*>& kids, bool typed = true) {
        pdf_obj* node = pdf_add_new_dict(ctx, doc, 4);
        nodes.push_back(node);
        if (typed)
            pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
        Fill(node, count, kids);
        return node;
    }
    void Fill(pdf_obj* node, int64_t count, const std::vector<pdf_obj*>& kids) {
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), count);
        pdf_obj* array = pdf_dict_put_array(ctx, node, PDF_NAME(Kids), static_cast<int>(kids.size()));
        for (pdf_obj* kid : kids) {
            pdf_array_push(ctx, array, kid);
            if (kid != root && kid != node)
                pdf_dict_put(ctx, kid, PDF_NAME(Parent), node);
        }
    }

    fz_context* const ctx;
    pdf_document* const doc;

private:
    pdf_obj* root = nullptr;
    std::vector<pdf_obj*> leaves;
    std::vector<pdf_obj*> nodes;
};

using Shape = std::function<void(TreeWriter&)>;

// Text pages (0 to pages - 1) in the tree the shape builds.
bool WriteTreePdf(const std::string& path, int pages, const Shape& shape) {
    std::vector<std::vector<std::string>> texts;
    for (int k = 0; k < pages; ++k)
        texts.push_back({LeafText(k) + " marker"});
    return WriteTextPdf(path, texts) && WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        TreeWriter writer(ctx, doc);
        shape(writer);
        pdf_write_options opts = pdf_default_write_options;
        pdf_save_document(ctx, doc, path.c_str(), &opts);
    });
}

// The width of each page of a saved file as MuPDF reads it by its counts, as a page number.
std::vector<int> SavedOrder(const std::string& path) {
    std::vector<int> order;
    if (!WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
            for (int i = 0; i < pdf_count_pages(ctx, doc); ++i) {
                pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
                const fz_rect box = pdf_to_rect(ctx, pdf_dict_get(ctx, page, PDF_NAME(MediaBox)));
                order.push_back(static_cast<int>(box.x1 - box.x0 - 300) / 10);
            }
        }))
        order.push_back(-1);
    return order;
}

// qpdf's structural check of a saved file: empty when it finds nothing to say, else what it said.
std::string QpdfFaults(const std::string& path) {
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return "qpdf is not installed (tools/packages.txt lists it)";
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(qpdf, {QStringLiteral("--check"), QString::fromStdString(path)});
    if (!check.waitForFinished(60000))
        return "qpdf --check did not finish";
    const std::string output = check.readAll().toStdString();
    // 0: no errors and no warnings; 2 errors, 3 warnings.
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        return "qpdf --check exit " + std::to_string(check.exitCode()) + ":\n" + output;
    return {};
}

long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

class SearchRecorder : public RecordingInformer {
public:
    void OnSearchedDataFound(long long, unsigned page, const std::vector<SearchResultInfo>& results,
                             const std::shared_ptr<ITextObject>&) override {
        ++reports;
        if (!results.empty())
            hits.insert(page);
    }
    int reports = 0;
    std::set<unsigned> hits;
};

class PageTreeTest : public EngineTest {
protected:
    // The rows the search hits, once every page reported.
    std::set<unsigned> Search(long long id, const std::wstring& text) {
        auto view = registry->GetView(id);
        SearchRecorder recorder;
        view->AddChangeInformer(&recorder);
        view->StartSearch(0, text);
        const int count = view->GetPageCount();
        EXPECT_TRUE(WaitFor([&] { return recorder.reports >= count; }));
        view->RemoveChangeInformer(&recorder);
        return recorder.hits;
    }

    std::vector<int> Drawn(long long id) {
        auto view = registry->GetView(id);
        std::vector<int> drawn;
        for (int i = 0; i < view->GetPageCount(); ++i)
            drawn.push_back(ReadPageNumber(view->GetPage(i)->RenderImage(QSizeF(61, 158))));
        return drawn;
    }

    // The long file whose counts lie (WriteLongLyingPdf), opened, `informer` told of its changes.
    long long OpenLongLying(RecordingInformer& informer);
};

std::vector<int> Range(int first, int end) {
    std::vector<int> range;
    for (int k = first; k < end; ++k)
        range.push_back(k);
    return range;
}

TEST_F(PageTreeTest, DamagedTreesShowDrawSearchAndEditThePagesTheyHold) {
    struct Case {
        const char* name;
        int pages;  // text pages in the file
        Shape shape;
        std::vector<int> held;  // the pages the tree holds, in order
    };
    auto twoNodes = [](int64_t first, int64_t root) {
        return [first, root](TreeWriter& t) {
            pdf_obj* a = t.Node(first, t.Leaves(0, 4));
            pdf_obj* b = t.Node(8, t.Leaves(4, 12));
            t.Fill(t.Root(), root, {a, b});
        };
    };
    auto claiming = [](int64_t count) {
        return [count](TreeWriter& t) { t.Fill(t.Root(), count, {t.Node(count, t.Leaves(0, 3))}); };
    };
    const Case cases[] = {
        {"inner count too high", 12, twoNodes(8, 16), Range(0, 12)},
        {"inner count too low", 12, twoNodes(2, 10), Range(0, 12)},
        {"inner count zero", 12, twoNodes(0, 8), Range(0, 12)},
        {"inner count negative", 12, twoNodes(-4, 4), Range(0, 12)},
        {"kids loop to an ancestor", 3,
         [](TreeWriter& t) {
             pdf_obj* a = t.Node(2, {});
             t.Fill(a, 2, {t.Leaf(0), t.Leaf(1), t.Root()});
             t.Fill(t.Root(), 3, {a, t.Leaf(2)});
         },
         Range(0, 3)},
        {"a loop whose counts agree", 3,
         [](TreeWriter& t) {
             pdf_obj* a = t.Node(1, {});
             t.Fill(a, 1, {a});
             t.Fill(t.Root(), 3, {t.Leaf(0), t.Leaf(1), a});
         },
         Range(0, 2)},
        {"a page listed twice", 3, [](TreeWriter& t) { t.Fill(t.Root(), 4, {t.Leaf(0), t.Leaf(1), t.Leaf(0), t.Leaf(2)}); },
         Range(0, 3)},
        {"no /Type on a node and a page", 3,
         [](TreeWriter& t) {
             pdf_dict_del(t.ctx, t.Leaf(2), PDF_NAME(Type));
             t.Fill(t.Root(), 3, {t.Node(2, t.Leaves(0, 2), false), t.Leaf(2)});
         },
         Range(0, 3)},
        {"a million pages claimed", 3, claiming(1000000), Range(0, 3)},
        {"2^31-1 pages claimed", 3, claiming(INT_MAX), Range(0, 3)},
        {"10,000 levels deep", 3,
         [](TreeWriter& t) {
             pdf_obj* below = t.Node(3, t.Leaves(0, 3));
             for (int level = 1; level < 10000; ++level)
                 below = t.Node(3, {below});
             t.Fill(t.Root(), 3, {below});
         },
         Range(0, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("tree.pdf");
        ASSERT_TRUE(WriteTreePdf(path, c.pages, c.shape));
        const long long id = OpenOk(path);
        auto view = registry->GetView(id);
        const std::vector<int>& held = c.held;
        const int n = static_cast<int>(held.size());
        ASSERT_EQ(view->GetPageCount(), n);
        EXPECT_EQ(Order(id), held);
        EXPECT_EQ(Drawn(id), held);
        std::set<unsigned> all;
        for (int i = 0; i < n; ++i)
            all.insert(static_cast<unsigned>(i));
        EXPECT_EQ(Search(id, L"marker"), all);
        EXPECT_EQ(Search(id, std::wstring(L"Leaf ") + std::to_wstring(held[1]) + L"."), std::set<unsigned>{1});

        auto controller = registry->GetController(id);
        controller->RotatePage(1, Rotation90);
        EXPECT_EQ(view->GetPage(1)->GeneratePageInfo().rotation, Rotation90);
        EXPECT_EQ(view->GetPage(0)->GeneratePageInfo().rotation, Rotation0);
        controller->MovePages({0}, n);
        std::vector<int> expected(held.begin() + 1, held.end());
        expected.push_back(held[0]);
        EXPECT_EQ(Order(id), expected);
        ASSERT_TRUE(controller->DeletePages({0}));  // the turned page
        expected.erase(expected.begin());
        EXPECT_EQ(Order(id), expected);
        EXPECT_EQ(Drawn(id), expected);

        const std::string saved = Path("saved.pdf");
        ASSERT_TRUE(controller->SaveCopy(ioPath(saved)));
        EXPECT_EQ(SavedOrder(saved), expected);
        EXPECT_EQ(QpdfFaults(saved), "");
        registry->Close(id);
        EXPECT_EQ(Order(OpenOk(saved)), expected);
        EXPECT_LT(PeakRssMb(), 300);
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing

namespace Zarvel::PDF::Testing {
namespace {

// 600 pages under three nodes claiming 100, 104 and 400: too long to read whole at open, and
// the first and last page are found by counts that add up.
bool WriteLongLyingPdf(const std::string& path) {
    return WriteTreePdf(path, 600, [](TreeWriter& t) {
        t.Fill(t.Root(), 604, {t.Node(100, t.Leaves(0, 100)), t.Node(104, t.Leaves(100, 200)), t.Node(400, t.Leaves(200, 600))});
    });
}

long long PageTreeTest::OpenLongLying(RecordingInformer& informer) {
    const std::string path = Path("long.pdf");
    EXPECT_TRUE(WriteLongLyingPdf(path));
    const long long id = OpenOk(path);
    registry->GetView(id)->AddChangeInformer(&informer);
    return id;
}

// A long file opens by its counts; the first lookup that meets the lie rebuilds the tree, the
// rows that go are reported, and every row, page view and edit keeps to its page.
TEST_F(PageTreeTest, ALieMetInALongTreeIsRepairedAndReported) {
    const std::string path = Path("long.pdf");
    ASSERT_TRUE(WriteLongLyingPdf(path));
    const long long id = OpenOk(path);
    auto view = registry->GetView(id);
    ASSERT_EQ(view->GetPageCount(), 604);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    auto taken = view->GetPage(300);  // not looked up yet
    EXPECT_EQ(view->GetPage(603)->GeneratePageInfo().width, NumberedPageWidth(599));

    EXPECT_EQ(view->GetPage(150)->GeneratePageInfo().width, NumberedPageWidth(150));
    EXPECT_EQ(view->GetPageCount(), 600);
    Settle();
    EXPECT_EQ(informer.events, (std::vector<std::string>{"deleted 602 601 600 599"}));
    EXPECT_EQ(taken->GeneratePageInfo().width, NumberedPageWidth(300));
    EXPECT_EQ(Order(id), Range(0, 600));
    EXPECT_FALSE(registry->GetUndoRedoController(id)->CanUndo());  // the repair is no step

    auto controller = registry->GetController(id);
    ASSERT_TRUE(controller->DeletePages({150}));
    std::vector<int> expected = Range(0, 600);
    expected.erase(expected.begin() + 150);
    EXPECT_EQ(Order(id), expected);
    const std::string saved = Path("saved.pdf");
    ASSERT_TRUE(controller->SaveCopy(ioPath(saved)));
    EXPECT_EQ(SavedOrder(saved), expected);
    registry->GetUndoRedoController(id)->Undo();  // back to the rebuilt tree, not the lie
    EXPECT_EQ(Order(id), Range(0, 600));
    view->RemoveChangeInformer(&informer);
}

// An edit by place whose rows, looked up, meet the lie does nothing: the tree is rebuilt first,
// and the rows it named may have moved. Once the rows follow, the same edit goes through.
TEST_F(PageTreeTest, AnEditByPlaceThatMeetsTheLieWaitsForTheRowsToFollow) {
    const std::string path = Path("long.pdf");
    ASSERT_TRUE(WriteLongLyingPdf(path));
    const long long id = OpenOk(path);
    auto view = registry->GetView(id);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    auto controller = registry->GetController(id);
    Zarvel::Test::LogCapture log;
    EXPECT_FALSE(controller->DeletePages({150}));
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "nothing was done"));
    EXPECT_EQ(view->GetPageCount(), 600);
    Settle();
    EXPECT_EQ(informer.events, (std::vector<std::string>{"deleted 602 601 600 599"}));
    informer.events.clear();
    ASSERT_TRUE(controller->DeletePages({150}));
    EXPECT_EQ(informer.events, (std::vector<std::string>{"deleted 150"}));
    std::vector<int> expected = Range(0, 600);
    expected.erase(expected.begin() + 150);
    EXPECT_EQ(Order(id), expected);
    view->RemoveChangeInformer(&informer);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing

namespace Zarvel::PDF::Testing {
namespace {

std::vector<std::string> RowEvents(const RecordingInformer& informer) {
    std::vector<std::string> rows;
    for (const std::string& event : informer.events)
        if (event.rfind("info", 0) != 0 && event.rfind("image", 0) != 0)
            rows.push_back(event);
    return rows;
}

// Turning a page, and undoing and redoing it, reads no more of a long tree than the page turned:
// the lie further down stays unmet and the rows stay. The lie met afterwards is repaired as
// ever, and undoing the turn then leaves the repaired tree, though MuPDF's journal holds the
// repair as part of the turn.
TEST_F(PageTreeTest, TurningAPageOfALongTreeReadsNoMoreOfIt) {
    RecordingInformer informer;
    const long long id = OpenLongLying(informer);
    auto view = registry->GetView(id);
    auto controller = registry->GetController(id);
    auto history = registry->GetUndoRedoController(id);
    controller->RotatePage(603, Rotation90);
    EXPECT_EQ(view->GetPage(603)->GeneratePageInfo().rotation, Rotation90);
    history->Undo();
    EXPECT_EQ(view->GetPage(603)->GeneratePageInfo().rotation, Rotation0);
    history->Redo();
    Settle();
    EXPECT_EQ(view->GetPageCount(), 604);
    EXPECT_EQ(RowEvents(informer), (std::vector<std::string>{"rotated 603 1", "rotated 603 0", "rotated 603 1"}));

    informer.events.clear();
    EXPECT_EQ(view->GetPage(150)->GeneratePageInfo().width, NumberedPageWidth(150));
    EXPECT_EQ(view->GetPageCount(), 600);
    history->Undo();
    Settle();
    EXPECT_EQ(RowEvents(informer), (std::vector<std::string>{"deleted 602 601 600 599", "rotated 599 0"}));
    EXPECT_EQ(view->GetPage(599)->GeneratePageInfo().rotation, Rotation0);
    EXPECT_EQ(Order(id), Range(0, 600));
    history->Redo();
    EXPECT_EQ(view->GetPage(599)->GeneratePageInfo().rotation, Rotation90);
    EXPECT_EQ(view->GetPageCount(), 600);
    // MuPDF deletes by the counts: the tree it holds after the undo must be the repaired one.
    history->Undo();
    ASSERT_TRUE(controller->DeletePages({599}));
    const std::string saved = Path("saved.pdf");
    ASSERT_TRUE(controller->SaveCopy(ioPath(saved)));
    EXPECT_EQ(SavedOrder(saved), Range(0, 599));
    view->RemoveChangeInformer(&informer);
}

// Deleting and inserting a page of a long tree, and undoing them, look up only the rows they
// name: the lie elsewhere stays unmet and the rows stay. Met afterwards, it is repaired as ever
// and every row keeps to its page.
TEST_F(PageTreeTest, DeletingAndInsertingPagesOfALongTreeReadNoMoreOfIt) {
    RecordingInformer informer;
    const long long id = OpenLongLying(informer);
    auto view = registry->GetView(id);
    auto controller = registry->GetController(id);
    auto history = registry->GetUndoRedoController(id);
    ASSERT_TRUE(controller->DeletePages({602}));
    EXPECT_EQ(view->GetPageCount(), 603);
    controller->InsertBlankPage(0, QSizeF(200, 300));
    Settle();
    EXPECT_EQ(view->GetPageCount(), 604);
    EXPECT_EQ(view->GetPage(0)->GeneratePageInfo().width, 200);
    EXPECT_EQ(view->GetPage(603)->GeneratePageInfo().width, NumberedPageWidth(599));
    history->Undo();
    history->Undo();
    Settle();
    EXPECT_EQ(view->GetPageCount(), 604) << "the lie was met";
    EXPECT_EQ(RowEvents(informer), (std::vector<std::string>{"deleted 602", "added 0", "deleted 0", "added 602"}));
    EXPECT_EQ(view->GetPage(603)->GeneratePageInfo().width, NumberedPageWidth(599));

    informer.events.clear();
    EXPECT_EQ(view->GetPage(150)->GeneratePageInfo().width, NumberedPageWidth(150));
    EXPECT_EQ(view->GetPageCount(), 600);
    Settle();
    // Row 602, looked up for the delete, keeps its page: the rows before it go.
    EXPECT_EQ(RowEvents(informer), (std::vector<std::string>{"deleted 601 600 599 598"}));
    EXPECT_EQ(Order(id), Range(0, 600));
    history->Redo();
    std::vector<int> expected = Range(0, 600);
    expected.erase(expected.begin() + 598);  // row 602 of the lie's count
    EXPECT_EQ(Order(id), expected);
    view->RemoveChangeInformer(&informer);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
