/*
 * These tests drive the engine from outside: a PDF is written to the test's directory, opened
 * through the registry, and then read and edited by page. Reads go through page objects, most
 * edits through the controller by page index. A page object is usually taken before an edit and
 * asked again after it, so it has to show the current state of the document, also after an undo.
 * Drawing is checked by rendering the page and looking at single pixels. Points are in PDF space,
 * with y growing upwards.
 */
#include "EngineTestSupport.h"

#include <Pagiron/Core/Bitmap.h>
#include <Pagiron/Core/TextModel.h>

#include <TestSupport/LogCapture.h>

#include <QDir>

#include <cmath>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

// Green and blue have limits too, because white also has a red of 255: (255, 255, 255) fails here
// on its green.
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsWhite(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

// A page of 612 × 792 points without content.
std::string BlankLetter(const std::string& path) {
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and do not compile in
    // a function that returns a string. After a failed write the caller still gets the path.
    EXPECT_TRUE(WriteTextPdf(path, {{}}));
    return path;
}

// The page at one pixel per point, so the pixel of PDF point (x, y) is (x, 792 - y).
QRgb PixelAt(const std::shared_ptr<IPageView>& page, double x, double y) {
    const QImage image = page->RenderImage(QSizeF(612, 792));
    // Image rows count from the top, PDF y from the bottom: y = 215 reads row 577. A y of 0 would
    // give row 792, one past the last row of 791, so callers need y above 0 and x below 612.
    return image.pixel(static_cast<int>(x), static_cast<int>(792 - y));
}

// Each case asks for one link by its place on the page and compares the whole answer, so a link
// must not give a page and a URL together.
TEST_F(EngineTest, LinksGiveDestinationsAndUrisAndNeverRunOtherActions) {
    const std::string path = Path("links.pdf");
    ASSERT_TRUE(WriteLinkKindsPdf(path));
    auto page = registry->GetView(OpenOk(path))->GetPage(0);
    struct Case {
        const char* name;
        double x;
        int destination;
        double dx, dy;
        std::string url;
    };
    // The links are 50 points apart in x and share y = 120. A destination of -1 means no page. The
    // link with both a destination and a URI gives the page and leaves the URL empty.
    const Case cases[] = {
        {"XYZ destination", 30, 1, 30, 300, ""},
        {"URI", 80, -1, 0, 0, "https://example.org/a b"},
        {"destination and URI", 130, 1, 0, 792, ""},
        {"Launch", 180, -1, 0, 0, ""},
        {"named destination", 230, 1, 0, 250, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF point(c.x, 120);
        // True for the Launch link as well: its area counts as a link although GetLink then gives
        // neither page nor URL.
        EXPECT_TRUE(page->IsInsideLink(point));
        const LinkInfo link = page->GetLink(point);
        EXPECT_EQ(link.destinationPage, c.destination);
        EXPECT_DOUBLE_EQ(link.x, c.dx);
        EXPECT_DOUBLE_EQ(link.y, c.dy);
        EXPECT_EQ(link.url, c.url);
    }
    // The x of the first link but 80 points higher, so the miss comes from the height alone.
    EXPECT_FALSE(page->IsInsideLink(QPointF(30, 200)));
    EXPECT_EQ(page->GetLink(QPointF(30, 200)).destinationPage, -1);
}

TEST_F(EngineTest, HighlightsRoundTripAndRemovalUndoes) {
    const long long id = OpenOk(Numbered(2));
    auto view = registry->GetView(id);
    auto controller = registry->GetController(id);
    auto undo = registry->GetUndoRedoController(id);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    auto page = view->GetPage(1);

    // Boxes are left, top, right, bottom, with top above bottom. The point (50, 160) used below is
    // in the second box (x 20 to 80, y 150 to 170). The point (100, 160) is in neither, though a
    // single box around both would hold it.
    const std::vector<Box> rects = {{20, 200, 120, 180}, {20, 170, 80, 150}};
    // The values are held as std::any, which is read back by exact type: a bare 9 would be stored
    // as int, and any_cast to uint32_t would throw on it.
    AnnotationProperties properties{{"rects", rects},
                                    {"color", Color{255, 128, 0, 102}},
                                    {"transformMatrix", TransformMatrix{}},
                                    {"type", uint32_t(9)}};
    controller->AddAnnotation(1, 9, properties);
    Settle();
    // Compared after Settle, and as a whole vector, so a second report for the same edit fails
    // too.
    EXPECT_EQ(informer.events, std::vector<std::string>{"content 1"});

    const auto read = page->GetAnnotation(QPointF(50, 160));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 4u);
    const auto& boxes = std::any_cast<const std::vector<Box>&>(read->at("rects"));
    // Stops the test on a wrong count, as the loop indexes the boxes read by the size of the boxes
    // written.
    ASSERT_EQ(boxes.size(), rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NEAR(boxes[i].left, rects[i].left, 0.01);
        EXPECT_NEAR(boxes[i].top, rects[i].top, 0.01);
        EXPECT_NEAR(boxes[i].right, rects[i].right, 0.01);
        EXPECT_NEAR(boxes[i].bottom, rects[i].bottom, 0.01);
    }
    const Color color = std::any_cast<Color>(read->at("color"));
    EXPECT_EQ(color.red, 255);
    EXPECT_EQ(color.green, 128);
    EXPECT_EQ(color.blue, 0);
    // PDF keeps opacity as a fraction, and 102 / 255 is 0.4.
    EXPECT_EQ(color.alpha, 102);
    // any_cast throws when another type is stored, so this checks the type of the entry and not
    // its numbers.
    EXPECT_NO_THROW(std::any_cast<TransformMatrix>(read->at("transformMatrix")));
    EXPECT_EQ(std::any_cast<uint32_t>(read->at("type")), 9u);
    EXPECT_EQ(page->GetAnnotationType(QPointF(50, 160)), std::optional<uint32_t>(9));
    EXPECT_FALSE(page->GetAnnotation(QPointF(100, 160)));  // between the quads' boxes

    // Drops the event of the addition, so that the two expected below belong to the removal and
    // its undo. Both happen before the one Settle and still have to be reported separately.
    informer.events.clear();
    page->RemoveAnnotation(QPointF(50, 160));
    EXPECT_FALSE(page->GetAnnotation(QPointF(50, 160)));
    undo->Undo();
    Settle();
    EXPECT_EQ(informer.events, (std::vector<std::string>{"content 1", "content 1"}));
    EXPECT_TRUE(page->GetAnnotation(QPointF(50, 160)));

    // Missing keys, wrong types and other kinds write nothing.
    Zarvel::Test::LogCapture log;
    // Three refused calls follow: a colour held as int, properties with nothing but the boxes, and
    // kind 3 with properties that are complete for kind 9.
    AnnotationProperties wrong = properties;
    wrong["color"] = 5;
    controller->AddAnnotation(0, 9, wrong);
    controller->AddAnnotation(0, 9, {{"rects", rects}});
    controller->AddAnnotation(0, 3, properties);
    EXPECT_EQ(log.count(google::GLOG_WARNING, "AddAnnotation"), 3);
    // Asked on page 0, where the three calls aimed; page 1 has its highlight back at this point
    // after the undo.
    EXPECT_FALSE(view->GetPage(0)->GetAnnotation(QPointF(50, 160)));
    // The view was given the address of a local object, so it is taken off before that object goes
    // out of scope.
    view->RemoveChangeInformer(&informer);
}

TEST_F(EngineTest, NotesAreNeitherReportedNorRemoved) {
    const std::string path = Path("linked.pdf");
    ASSERT_TRUE(WriteLinkedPdf(path));
    const long long id = OpenOk(path);
    auto page = registry->GetView(id)->GetPage(0);
    const QPointF note(180, 120);
    EXPECT_FALSE(page->GetAnnotation(note));
    EXPECT_FALSE(page->GetAnnotationType(note));
    // The removal has to be a true no-op: no undo step is recorded, and a saved copy describes the
    // same annotations as the source file.
    page->RemoveAnnotation(note);
    EXPECT_FALSE(registry->GetUndoRedoController(id)->CanUndo());
    const std::string after = Path("after.pdf");
    ASSERT_TRUE(registry->GetController(id)->SaveCopy(after));
    EXPECT_EQ(DescribeAnnotations(after), DescribeAnnotations(path));
}

TEST_F(EngineTest, AddedImagesDrawAndReadBackInEveryAcceptedFormat) {
    const long long id = OpenOk(BlankLetter(Path("blank.pdf")));
    auto controller = registry->GetController(id);
    auto page = registry->GetView(id)->GetPage(0);
    // Each bitmap is 10 × 10 in one colour; Mono 0 is black.
    struct Case {
        int format;
        // Bytes per row: 10 pixels take 30 bytes in Bgr and 40 in Bgrx, while Mono packs 8 to a
        // byte and needs 2.
        int stride;
        std::vector<uint8_t> pixel;  // the bytes of one pixel (one byte of 8 pixels for Mono)
        QRgb expected;
    };
    // Colour bytes run blue, green, red, so {0, 0, 255} is red. The fourth byte of the Bgrx case
    // is 0 and the image must still draw solid, so that byte may not be taken for alpha.
    const Case cases[] = {
        {IBitmap::Mono, 2, {0x00}, qRgb(0, 0, 0)},
        {IBitmap::Gray, 10, {0x80}, qRgb(128, 128, 128)},
        {IBitmap::Bgr, 30, {0, 0, 255}, qRgb(255, 0, 0)},
        {IBitmap::Bgrx, 40, {0, 255, 0, 0}, qRgb(0, 255, 0)},
        {IBitmap::Bgra, 40, {255, 0, 0, 255}, qRgb(0, 0, 255)},
    };
    double x = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> pixels;
        // Each stride is a multiple of the pixel's size, so the pattern starts afresh with every
        // row and the modulo never splits a pixel.
        for (int row = 0; row < 10; ++row)
            for (int k = 0; k < c.stride; ++k)
                pixels.push_back(c.pixel[static_cast<size_t>(k) % c.pixel.size()]);
        // The matrix stretches the unit square to 40 × 30 points with its lower left corner at (x,
        // 200). The image covers y 200 to 230, so (x + 20, 215) is its centre and y = 240 lies
        // above it.
        const TransformMatrix matrix{40, 0, 0, 30, x, 200};
        controller->AddImage(0, std::make_unique<Core::Bitmap>(c.format, 10, 10, c.stride, pixels), matrix);
        const QRgb drawn = PixelAt(page, x + 20, 215);
        EXPECT_NEAR(qRed(drawn), qRed(c.expected), 2);
        EXPECT_NEAR(qGreen(drawn), qGreen(c.expected), 2);
        EXPECT_NEAR(qBlue(drawn), qBlue(c.expected), 2);
        EXPECT_TRUE(IsWhite(PixelAt(page, x + 20, 240)));

        auto info = page->GetObjectAt(QPointF(x + 20, 215));
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->HasImage());
        const TransformMatrix read = info->GetImageTransform();
        EXPECT_NEAR(read.m11, 40, 1e-6);
        EXPECT_NEAR(read.m22, 30, 1e-6);
        EXPECT_NEAR(read.dx, x, 1e-6);
        EXPECT_NEAR(read.dy, 200, 1e-6);
        const IBitmap* bitmap = info->GetImageBitmap();
        ASSERT_TRUE(bitmap);
        // Images read back as Bgra whatever format they were added in, which is why the pixel
        // below is found at 4 bytes a column.
        EXPECT_EQ(bitmap->GetFormat(), IBitmap::Bgra);
        EXPECT_EQ(bitmap->GetWidth(), 10);
        EXPECT_EQ(bitmap->GetHeight(), 10);
        // Row 5, column 5; the row offset uses the stride the bitmap reports, which need not be
        // 40.
        const uint8_t* px = bitmap->GetData() + 5 * bitmap->GetStride() + 5 * 4;
        EXPECT_EQ(qRgb(px[2], px[1], px[0]), c.expected);
        EXPECT_EQ(px[3], 255);
        // The images are 40 wide, so a step of 60 leaves a gap of 20 and no sample can hit the
        // image before it.
        x += 60;
    }

    Zarvel::Test::LogCapture log;
    // The buffer matches its stride (3 bytes × 10 rows = 30), so the refusal is not about its
    // size. The place at y = 300 is clear of the images above, which end at 230; (40, 315) would
    // be its centre.
    controller->AddImage(0, std::make_unique<Core::Bitmap>(IBitmap::Gray2, 10, 10, 3, std::vector<uint8_t>(30)),
                         TransformMatrix{40, 0, 0, 30, 20, 300});
    controller->AddImage(0, nullptr, TransformMatrix{});
    EXPECT_EQ(log.count(google::GLOG_WARNING, "AddImage"), 2);
    EXPECT_FALSE(page->GetObjectAt(QPointF(40, 315)));
}

TEST_F(EngineTest, AddedImageKeepsItsAlphaAsASoftMask) {
    const long long id = OpenOk(BlankLetter(Path("blank.pdf")));
    auto page = registry->GetView(id)->GetPage(0);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), {0, 0, 255, uint8_t(i < 2 ? 255 : 0)});  // top row red, bottom clear
    registry->GetController(id)->AddImage(0, std::make_unique<Core::Bitmap>(IBitmap::Bgra, 2, 2, 8, pixels),
                                          TransformMatrix{100, 0, 0, 100, 100, 100});
    // The image covers 100 to 200 in both directions and its first row in memory is the top one: y
    // = 175 is in the opaque half, y = 125 in the clear half, where the white page shows through.
    EXPECT_TRUE(IsRed(PixelAt(page, 150, 175)));
    EXPECT_TRUE(IsWhite(PixelAt(page, 150, 125)));
    auto info = page->GetObjectAt(QPointF(150, 150));
    ASSERT_TRUE(info && info->HasImage());
    const uint8_t* data = info->GetImageBitmap()->GetData();
    EXPECT_EQ(data[3], 255);
    // Alpha of the first pixel in the second row, the bottom one.
    EXPECT_EQ(data[info->GetImageBitmap()->GetStride() + 3], 0);
}

TEST_F(EngineTest, RemovingASharedImageKeepsItOnTheOtherPageAndUndoes) {
    const std::string path = Path("shared.pdf");
    ASSERT_TRUE(WriteSharedImagePdf(path));
    const long long id = OpenOk(path);
    auto view = registry->GetView(id);
    auto first = view->GetPage(0);
    auto second = view->GetPage(1);
    const double* m = kSharedImageMatrix;
    // Elements 4 and 5 are the lower left corner, 0 and 3 the width and height. This holds for a
    // matrix without rotation or skew.
    const QPointF centre(m[4] + m[0] / 2, m[5] + m[3] / 2);

    // An image answers to type 1 and not to 3; for text it is the other way round, as the text
    // test below checks.
    for (int type : {1, 3}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(first->IsInsideObject(centre, type), type == 1);
    }
    const Box bounds = first->GetObjectBounds(centre, 1);
    EXPECT_NEAR(bounds.left, m[4], 1e-3);
    EXPECT_NEAR(bounds.bottom, m[5], 1e-3);
    EXPECT_NEAR(bounds.right, m[4] + m[0], 1e-3);
    EXPECT_NEAR(bounds.top, m[5] + m[3], 1e-3);
    EXPECT_FALSE(first->IsInsideObject(QPointF(m[4] - 5, m[5]), 1));
    // Asking for a type that is not at the point gives a box of no width instead of an error.
    const Box none = first->GetObjectBounds(centre, 2);
    EXPECT_EQ(none.right - none.left, 0);

    // Without red here first, the white expected after the removal would prove nothing.
    ASSERT_TRUE(IsRed(PixelAt(first, centre.x(), centre.y())));
    registry->GetController(id)->RemoveImageObject(0, centre);
    EXPECT_TRUE(IsWhite(PixelAt(first, centre.x(), centre.y())));
    // The removal names page 0 alone, so the image both pages share has to stay usable for the
    // second page.
    EXPECT_TRUE(IsRed(PixelAt(second, centre.x(), centre.y())));
    EXPECT_FALSE(first->GetObjectAt(centre));
    registry->GetUndoRedoController(id)->Undo();
    EXPECT_TRUE(IsRed(PixelAt(first, centre.x(), centre.y())));
}

TEST_F(EngineTest, TextRunsAreFoundAndParsedIntoModels) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(WriteTextPdf(path, {{"Hello world", "Second line"}}));
    auto page = registry->GetView(OpenOk(path))->GetPage(0);
    const QPointF onHello(kTextLeft + 10, kTextTop + 5);
    EXPECT_TRUE(page->IsInsideObject(onHello, 3));
    EXPECT_FALSE(page->IsInsideObject(onHello, 1));
    const TextIds ids = page->GetTextIdsAt(onHello);
    ASSERT_FALSE(ids.empty());
    const auto [bounds, source] = page->GetTextBounds(ids);
    EXPECT_EQ(source, L"Hello world");
    EXPECT_NEAR(bounds.left, kTextLeft, 3);

    auto model = page->GetTextModel(ids);
    ASSERT_TRUE(dynamic_cast<Core::TextModel*>(model.get()));
    // "Hello world" is 5 + 1 + 5 characters, so the space has a glyph too. Valid indices are 0 to
    // 10, and 11 gives null below.
    ASSERT_EQ(model->GetGlyphCount(), 11u);
    EXPECT_EQ(model->GetSrcText(), L"Hello world");
    EXPECT_NEAR(model->GetTransform().dx, kTextLeft, 0.01);
    EXPECT_NEAR(model->GetTransform().dy, kTextTop, 0.01);
    const IGlyphModel* e = model->GetGlyphModel(1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetCharacter(), L'e');
    EXPECT_EQ(e->GetFontStyle(), "Regular");
    EXPECT_DOUBLE_EQ(e->GetFontSize(), kTextSize);
    // Glyph transforms are relative to the model's: the e is moved right past the H and has a dy
    // of 0, while the model itself sits at kTextTop.
    EXPECT_GT(e->GetTransform().dx, 10);
    EXPECT_NEAR(e->GetTransform().dy, 0, 1e-6);
    const Color color = e->GetColor();
    // Packed as 0xRRGGBB to compare with the one constant; alpha is left out.
    EXPECT_EQ((uint32_t(color.red) << 16) | (uint32_t(color.green) << 8) | uint32_t(color.blue), kTextRgb);
    EXPECT_FALSE(model->GetGlyphModel(11));

    auto info = page->GetObjectAt(onHello);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->HasImage());
    EXPECT_TRUE(info->HasText());
    EXPECT_NEAR(info->GetTextFrame().angle, 0, 1e-9);
    EXPECT_NEAR(info->GetTextFrame().width, bounds.right - bounds.left, 0.01);

    // Ids of another state of the page are stale.
    EXPECT_EQ(page->GetTextModel({ids[0], ids[1] + 1})->GetGlyphCount(), 0u);
    // Without ids the result is still a model, one with no glyphs, so callers can use it without a
    // null check.
    EXPECT_EQ(page->GetTextModel({})->GetGlyphCount(), 0u);
    EXPECT_TRUE(page->GetTextIdsAt(QPointF(500, 100)).empty());
    EXPECT_FALSE(page->GetObjectAt(QPointF(500, 100)));
}

// Counts the search reports and ignores what they hold, so that a test can wait until there are as
// many as the document has pages.
class SearchCounter : public RecordingInformer {
public:
    void OnSearchedDataFound(long long, unsigned, const std::vector<SearchResultInfo>&,
                             const std::shared_ptr<ITextObject>&) override {
        ++reports;
    }
    int reports = 0;
};

// A damaged file may fail to open or may open with odd content; both are accepted. What counts is
// that the queries return and the search reports on as many pages as the view has.
TEST_F(EngineTest, PageContentQueriesOnBrokenFilesAreNeutral) {
    const std::string source = Path("source.pdf");
    ASSERT_TRUE(WriteTextPdf(source, {{"Hello world"}, {"two"}}));
    ASSERT_TRUE(WriteLinkKindsPdf(Path("links.pdf")));
    std::vector<std::string> variants = WriteBrokenVariants(source, dir.path().toStdString());
    // The second set of variants gets a directory of its own, so its files cannot overwrite those
    // of the first set.
    ASSERT_TRUE(QDir(dir.path()).mkdir("links"));
    const auto more = WriteBrokenVariants(Path("links.pdf"), Path("links"));
    variants.insert(variants.end(), more.begin(), more.end());
    for (const std::string& path : variants) {
        SCOPED_TRACE(path);
        const auto [id, password] = registry->Open(path);
        if (id < 0)
            continue;
        auto view = registry->GetView(id);
        SearchCounter counter;
        view->AddChangeInformer(&counter);
        // Started before the page queries, so they are made without waiting for the search to end.
        view->StartSearch(0, L"o");
        for (int i = 0; i < view->GetPageCount(); ++i) {
            auto page = view->GetPage(i);
            // The middle of a 612 × 792 page. The results are dropped on purpose: an empty answer
            // is fine, a crash or an exception is not.
            const QPointF centre(306, 396);
            page->GetTextProvider()->GetSymbolCount();
            page->GetLink(centre);
            page->GetAnnotation(centre);
            page->GetObjectAt(centre);
            page->GetTextModel(page->GetTextIdsAt(centre));
        }
        EXPECT_TRUE(WaitFor([&] { return counter.reports == view->GetPageCount(); }));
        // The counter lives for one round of the loop, so it is taken off the view before the
        // document is closed and the counter destroyed.
        view->RemoveChangeInformer(&counter);
        registry->Close(id);
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
