#include "EngineTestSupport.h"

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/ProducedPdfs.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <set>

namespace Zarvel::PDF::Testing {
namespace {

namespace Fx = Zarvel::Test::Fixtures;

// Page edits on documents of real producers, saved and read back by other readers: the file
// checks clean, its outline reads, every entry and link that stays lands on the page that holds
// its original target, nothing lands on a deleted page, and a deletion never makes it larger.
class PageRoundTripTest : public EngineTest {
protected:
    // The reading of the saved file as expected from the original's, given the page marks the
    // edit leaves in order (page i of the original is marked i + 1).
    static Fx::Reading Expected(const Fx::Reading& original, const std::vector<int>& marks) {
        Fx::Reading expected;
        expected.marks = marks;
        const auto moved = [&marks](int page) {
            const auto at = std::find(marks.begin(), marks.end(), page + 1);
            return at == marks.end() ? -1 : static_cast<int>(at - marks.begin());
        };
        for (Fx::OutlineEntry entry : original.outline)
            if ((entry.page = moved(entry.page)) >= 0)
                expected.outline.push_back(entry);
        for (const auto& [page, target] : original.links)
            if (moved(page) >= 0 && moved(target) >= 0)
                expected.links.emplace_back(moved(page), moved(target));
        std::sort(expected.links.begin(), expected.links.end());
        return expected;
    }

    static void ExpectReads(const Fx::Reading& saved, const Fx::Reading& expected) {
        EXPECT_TRUE(saved.checked) << saved.check;
        EXPECT_TRUE(saved.outlineRead) << saved.outlineText;
        EXPECT_EQ(saved.marks, expected.marks);
        EXPECT_EQ(saved.outline, expected.outline) << saved.outlineText;
        std::vector<std::pair<int, int>> links = saved.links;
        std::sort(links.begin(), links.end());
        EXPECT_EQ(links, expected.links);
    }
};

TEST_F(PageRoundTripTest, DeletingAndMovingPagesKeepsOutlineAndLinksSound) {
    using Controller = std::shared_ptr<IDocumentController>;
    const struct {
        const char* name;
        std::function<void(const Controller&)> edit;
        std::vector<int> marks;  // the pages left, in order
    } roads[] = {
        {"delete the page two entries and two links land on", [](const Controller& c) { c->DeletePages({2}); },
         {1, 2, 4}},
        {"delete the first page, whose entry holds another", [](const Controller& c) { c->DeletePages({0}); },
         {2, 3, 4}},
        {"move the last page to the front", [](const Controller& c) { c->MovePages({3}, 0); }, {4, 1, 2, 3}},
        {"delete a page, then move the last to the front",
         [](const Controller& c) {
             c->DeletePages({1});
             c->MovePages({2}, 0);
         },
         {4, 1, 3}},
    };
    for (const Fx::Producer producer : Fx::kProducers) {
        SCOPED_TRACE(Fx::NameOf(producer));
        const std::string made = Fx::ProducedPdf(producer);
        ASSERT_FALSE(made.empty()) << "the producer made no document";
        const Fx::Reading original = Fx::Read(made);
        ASSERT_TRUE(original.checked && original.outlineRead) << original.check << original.outlineText;
        ASSERT_EQ(original.marks, (std::vector<int>{1, 2, 3, 4}));
        const bool linked = producer != Fx::Producer::Cairo;  // cairo writes neither outline nor links
        ASSERT_EQ(original.outline.size(), linked ? 6u : 0u) << original.outlineText;
        ASSERT_GE(original.links.size(), linked ? 4u : 0u);
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            const std::string source = Path(std::string(Fx::NameOf(producer)) + ".pdf");
            QFile::remove(QString::fromStdString(source));
            ASSERT_TRUE(QFile::copy(QString::fromStdString(made), QString::fromStdString(source)));
            const long long id = OpenOk(source);
            const auto controller = registry->GetController(id);
            road.edit(controller);
            const std::string saved = Path("saved.pdf");
            ASSERT_TRUE(controller->SaveCopy(saved));
            const Fx::Reading reading = Fx::Read(saved);
            ExpectReads(reading, Expected(original, road.marks));
            if (road.marks.size() < original.marks.size()) {
                EXPECT_LE(reading.size, original.size) << "the deleted page stayed in the file";
            }
            // Saved again, the file is written as compactly.
            ASSERT_TRUE(controller->SaveCopy(Path("again.pdf")));
            EXPECT_LE(QFileInfo(QString::fromStdString(Path("again.pdf"))).size(), reading.size + 64);

            // The document in memory still holds what it had: undone, it saves as it came.
            auto undo = registry->GetUndoRedoController(id);
            while (undo->CanUndo())
                undo->Undo();
            ASSERT_TRUE(controller->SaveCopy(saved));
            ExpectReads(Fx::Read(saved), Expected(original, original.marks));
            registry->Close(id);
        }
    }
}

// A page kept under /Names/Templates is outside the page tree by design, as are the annotations
// on it: a deletion of another page leaves them whole. A name that /Names/Pages gives the deleted
// page leaves with it, and the other names keep their pages.
TEST_F(PageRoundTripTest, PagesKeptAsTemplatesStayAndTheDeletedPagesNameGoes) {
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>";
    const std::string source = Path("templates.pdf");
    ASSERT_TRUE(Fx::WriteBytes(source, Fx::RawPdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Templates << /Names [(stamp) 6 0 R] >> "
        "/Pages << /Names [(one) 3 0 R (two) 4 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        page,
        page,
        Fx::RawStream("", "0 0 100 100 re f"),
        "<< /Type /Page /MediaBox [0 0 200 200] /Contents 7 0 R /Annots [8 0 R] >>",
        Fx::RawStream("", "0 0 10 10 re f"),
        "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /P 6 0 R >>",
    })));
    const long long id = OpenOk(source);
    const auto controller = registry->GetController(id);
    controller->DeletePages({1});
    const std::string saved = Path("saved.pdf");
    ASSERT_TRUE(controller->SaveCopy(saved));
    registry->Close(id);
    EXPECT_TRUE(Fx::Read(saved).checked) << Fx::Read(saved).check;

    std::string templates, pages;
    int templateAnnotations = -1;
    bool annotationOnTemplate = false, templateDrawn = false;
    ASSERT_TRUE(Fx::WithPdf(saved, [&](fz_context* ctx, pdf_document* doc) {
        pdf_obj* names = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names");
        pdf_obj* kept = pdf_dict_getp(ctx, names, "Templates/Names");
        templates = std::to_string(pdf_array_len(ctx, kept)) + " " + pdf_array_get_text_string(ctx, kept, 0);
        pdf_obj* stamp = pdf_array_get(ctx, kept, 1);
        templateDrawn = pdf_is_stream(ctx, pdf_dict_get(ctx, stamp, PDF_NAME(Contents)));
        pdf_obj* annots = pdf_dict_get(ctx, stamp, PDF_NAME(Annots));
        templateAnnotations = pdf_array_len(ctx, annots);
        annotationOnTemplate = pdf_objcmp(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, 0), PDF_NAME(P)), stamp) == 0;
        pdf_obj* named = pdf_dict_getp(ctx, names, "Pages/Names");
        pages = std::to_string(pdf_array_len(ctx, named)) + " " + pdf_array_get_text_string(ctx, named, 0);
        if (pdf_to_num(ctx, pdf_array_get(ctx, named, 1)) != pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, 0)))
            pages += " on another page";
    }));
    EXPECT_EQ(templates, "2 stamp");
    EXPECT_TRUE(templateDrawn);
    EXPECT_EQ(templateAnnotations, 1);
    EXPECT_TRUE(annotationOnTemplate);
    EXPECT_EQ(pages, "2 one");
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
