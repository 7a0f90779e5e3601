#include "EngineTestSupport.h"

#include <TestSupport/HostilePdfs.h>
#include <TestSupport/LogCapture.h>

#include "DocumentCore.h"
#include "MuPdf.h"
#include "RenderLane.h"
#include "WorkerPool.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <condition_variable>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::Test::Fixtures;

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsWhite(QRgb c) { return c == qRgb(255, 255, 255); }

TEST_F(EngineTest, RenderImageDrawsTheWholePageAtTheExactSize) {
    const std::string rotated = Path("rotated.pdf");
    const std::string grouped = Path("grouped.pdf");
    ASSERT_TRUE(WriteRotatedPdf(rotated));
    ASSERT_TRUE(WriteRgbGroupPdf(grouped));
    auto plainPage = registry->GetView(OpenOk(Numbered(1)))->GetPage(0);
    auto rotatedPage = registry->GetView(OpenOk(rotated))->GetPage(0);
    auto groupedPage = registry->GetView(OpenOk(grouped))->GetPage(0);

    // Page 0 is 300 × 400 with its mark in the top-left corner; the rotated page shows its
    // crop box turned clockwise, so the mark lands top-right. Pages blending in RGB are drawn
    // in another channel order: red must stay red in every kind of image.
    struct Probe {
        std::string name;
        std::shared_ptr<IPageView> page;
        ViewType type;
        QSize size;
        QPoint mark, blank;
    };
    const Probe probes[] = {
        {"rotation 0", plainPage, ViewType::Page, QSize(200, 300), QPoint(5, 5), QPoint(195, 295)},
        {"rotation 0, print", plainPage, ViewType::Print, QSize(200, 300), QPoint(5, 5), QPoint(5, 295)},
        {"rotation 0, preview", plainPage, ViewType::Preview, QSize(200, 300), QPoint(5, 5), QPoint(195, 295)},
        {"rotation 1", rotatedPage, ViewType::Page, QSize(300, 200), QPoint(295, 5), QPoint(5, 5)},
        // A preview with no list kept is drawn straight from the page, later ones from the list.
        {"RGB group, preview", groupedPage, ViewType::Preview, QSize(200, 300), QPoint(5, 5), QPoint(195, 295)},
        {"RGB group", groupedPage, ViewType::Page, QSize(200, 300), QPoint(5, 5), QPoint(195, 295)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        const QImage image = p.page->RenderImage(QSizeF(p.size), p.type);
        ASSERT_EQ(image.size(), p.size);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(IsRed(image.pixel(p.mark)));
        EXPECT_TRUE(IsWhite(image.pixel(p.blank)));
        EXPECT_TRUE(IsWhite(image.pixel(image.width() / 2, image.height() / 2)));
    }
    // Sides are rounded as QSizeF::toSize rounds them.
    EXPECT_EQ(plainPage->RenderImage(QSizeF(99.6, 150.4)).size(), QSize(100, 150));
}

// Pixels of a and b more than a rounding apart in any channel.
int FarPixels(const QImage& a, const QImage& b) {
    int far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            far += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))}) > 8;
        }
    return far;
}

// A thumbnail drawn straight from a page whose only annotations are links skips MuPDF's page
// object: it must still show what the page view shows, turned the same way, with the page's
// blend modes and its visible annotations, and without the links' appearances.
TEST_F(EngineTest, PreviewsShowWhatThePageViewShows) {
    const std::string path = Path("blended-links.pdf");
    ASSERT_TRUE(WriteBlendedLinksPdf(path));
    auto view = registry->GetView(OpenOk(path));
    auto count = [](const QImage& image, auto is) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += is(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    auto isYellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; };
    auto isBlue = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) > 200; };
    auto isGreen = [](QRgb c) { return qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) < 60; };
    // Half size: page 0 (300 x 400, turned a quarter) is 200 x 150, page 1 (310 x 400) 155 x 200.
    const struct {
        int index;
        QSize size;
        QPoint mark;  // the red mark, top-left of the unturned page
        int green;    // pixels of the Square annotation's 50 x 50
    } pages[] = {{0, QSize(200, 150), QPoint(195, 5), 0}, {1, QSize(155, 200), QPoint(5, 5), 2500}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.index);
        auto page = view->GetPage(p.index);
        // The preview first: once the page view's list is kept, previews are drawn from it.
        const QImage preview = page->RenderImage(QSizeF(p.size), ViewType::Preview);
        const QImage shown = page->RenderImage(QSizeF(p.size), ViewType::Page);
        ASSERT_EQ(preview.size(), p.size);
        ASSERT_EQ(shown.size(), p.size);
        EXPECT_TRUE(IsRed(preview.pixel(p.mark)));
        EXPECT_NEAR(count(preview, isYellow), 2500, 200);
        EXPECT_EQ(count(preview, isBlue), 0);
        EXPECT_NEAR(count(preview, isGreen), p.green, 200);
        EXPECT_EQ(FarPixels(preview, shown), 0);
    }
}

// MuPDF's own drawing of the file's first page (the page loaded, its transparency group opened)
// at size over white, in the channel order of the engine's images.
QImage DrawnByMuPdf(const std::string& path, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const bool ok = WithPdf(path, [&](fz_context* ctx, pdf_document* doc) {
        fz_page* page = fz_load_page(ctx, &doc->super, 0);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const fz_matrix ctm = fz_scale(size.width() / (bounds.x1 - bounds.x0), size.height() / (bounds.y1 - bounds.y0));
        fz_pixmap* pixmap = fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), size.width(), size.height(), nullptr, 1,
                                                    image.bytesPerLine(), image.bits());
        fz_device* device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, page, device, ctm, nullptr);
        fz_close_device(ctx, device);
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    });
    return ok ? image : QImage();
}

// A page's transparency group is left out where it changes nothing (device RGB, content that
// neither blends nor masks) and kept where it does: every page draws what MuPDF's page draws,
// in the list drawn for the page view and straight from the page for a preview.
TEST_F(EngineTest, PagesWithTransparencyGroupsDrawWhatMuPdfDraws) {
    // A red square, a half-transparent blue one over it and a line of black text.
    const std::string content =
        "1 0 0 rg 20 20 100 100 re f /Half gs 0 0 1 rg 60 60 100 100 re f "
        "BT /F 24 Tf 0 g 20 170 Td (Grouped) Tj ET";
    const struct {
        const char* name;
        const char* group;  // the page's /Group, or none
        const char* state;  // the /Half graphics state
        bool grey;          // MuPDF blends the colours away
    } cases[] = {
        {"device RGB group", "/Group << /S /Transparency /CS /DeviceRGB >>", "<< /ca 0.5 >>", false},
        {"group without colours", "/Group << /S /Transparency >>", "<< /ca 0.5 >>", false},
        {"grey group", "/Group << /S /Transparency /CS /DeviceGray >>", "<< /ca 0.5 >>", true},
        {"device RGB group, multiplied", "/Group << /S /Transparency /CS /DeviceRGB >>", "<< /ca 0.5 /BM /Multiply >>",
         false},
        {"no group", "", "<< /ca 0.5 >>", false},
    };
    const QSize size(200, 200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string(c.name) + ".pdf");
        ASSERT_TRUE(WriteBytes(path, RawPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] ") + c.group +
                " /Resources << /Font << /F 5 0 R >> /ExtGState << /Half " + c.state + " >> >> /Contents 4 0 R >>",
            RawStream("", content),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        })));
        const QImage expected = DrawnByMuPdf(path, size);
        ASSERT_FALSE(expected.isNull());
        // The red square's corner (the page's bottom left, away from the blue square).
        EXPECT_EQ(IsRed(expected.pixel(30, 170)), !c.grey);
        auto page = registry->GetView(OpenOk(path))->GetPage(0);
        for (ViewType type : {ViewType::Preview, ViewType::Page}) {
            SCOPED_TRACE(static_cast<int>(type));
            const QImage image = page->RenderImage(QSizeF(size), type);
            ASSERT_EQ(image.size(), size);
            EXPECT_EQ(FarPixels(image, expected), 0);
        }
    }
}

TEST_F(EngineTest, PrintRendersWhatIsFlaggedForPrinting) {
    const std::string path = Path("screen-and-print.pdf");
    ASSERT_TRUE(WriteScreenAndPrintPdf(path));
    auto page = registry->GetView(OpenOk(path))->GetPage(0);
    auto isBlue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; };
    // The page is 300 × 400 drawn at 300 × 400 pixels: the squares are the bottom corners.
    const QPoint screenOnly(10, 390), printOnly(290, 390);
    for (ViewType type : {ViewType::Page, ViewType::Preview, ViewType::Print}) {
        SCOPED_TRACE(static_cast<int>(type));
        const QImage image = page->RenderImage(QSize(300, 400), type);
        const bool print = type == ViewType::Print;
        EXPECT_EQ(isBlue(image.pixel(screenOnly)), !print);
        EXPECT_EQ(isBlue(image.pixel(printOnly)), print);
    }
}

TEST_F(EngineTest, RenderSizesOutsideTheLimitsAreBounded) {
    auto page = registry->GetView(OpenOk(Numbered(1)))->GetPage(0);
    EXPECT_TRUE(page->RenderImage(QSize(0, 0)).isNull());
    EXPECT_TRUE(page->RenderImage(QSizeF(100, 0)).isNull());
    EXPECT_TRUE(page->RenderImage(QSizeF(qInf(), 100)).isNull());
    EXPECT_TRUE(page->RenderImage(QSizeF(qQNaN(), 100)).isNull());

    const QImage wide = page->RenderImage(QSize(60000, 30));
    EXPECT_LE(wide.width(), 32767);
    EXPECT_NEAR(double(wide.width()) / wide.height(), 2000, 70);
    const QImage big = page->RenderImage(QSize(20000, 20000));
    EXPECT_LE(qint64(big.width()) * big.height(), qint64(1) << 26);
    EXPECT_EQ(big.width(), big.height());
    EXPECT_GT(big.width(), 8000);

    Zarvel::Test::LogCapture log;
    RecordingInformer informer;
    registry->GetView(1)->AddChangeInformer(&informer);
    page->RequestImage(QSize(0, 10), ViewType::Page);
    Settle();
    EXPECT_TRUE(informer.events.empty());
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "RequestImage"));
}

TEST_F(EngineTest, AnswersArrivePostedOnTheGuiThread) {
    const long long id = OpenOk(Numbered(3));
    auto view = registry->GetView(id);
    RecordingInformer first, second;
    view->AddChangeInformer(&first);
    view->AddChangeInformer(&second);
    {
        EngineCall call;
        view->GetPage(1)->RequestImage(QSizeF(116, 162), ViewType::Preview);
        view->GetPage(2)->RequestPageInfo();
        view->GetPage(0)->RequestImage(QSizeF(50, 60), ViewType::Print);
    }
    ASSERT_TRUE(WaitFor([&] { return second.events.size() == 3; }));
    for (RecordingInformer* informer : {&first, &second}) {
        std::vector<std::string> sorted = informer->events;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"image 0 2 50x60", "image 1 1 116x162", "info 2"}));
        EXPECT_FALSE(informer->wrongThread);
        EXPECT_FALSE(informer->insideCall);
    }
    EXPECT_TRUE(view->GetPage(2)->GetPageInfo());
    EXPECT_EQ(first.images.front().format(), QImage::Format_ARGB32_Premultiplied);
}

// A view asks for its page image at every repaint until the image comes. Asked for the same image
// while it is drawn, the engine goes on with that drawing: started again each time, it would never
// reach a view that asks again before each answer is handed over. Another size, or the page
// changed, is drawn anew.
TEST_F(EngineTest, APageAskedForAgainWhileItIsDrawnStillArrives) {
    const long long id = OpenOk(Numbered(2));
    auto view = registry->GetView(id);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    const auto ask = [&](int page, QSizeF size) {
        EngineCall call;
        view->GetPage(page)->RequestImage(size, ViewType::Page);
    };
    ask(0, QSizeF(600, 800));
    // Each turn of the wait asks again just before the posted answers are handed over.
    EXPECT_TRUE(WaitFor([&] {
        if (!informer.images.empty())
            return true;
        ask(0, QSizeF(600, 800));
        return false;
    })) << "the drawing started over at every question";

    // A question for another size while the first is drawn is the one answered.
    informer.events.clear();
    ask(1, QSizeF(300, 400));
    ask(1, QSizeF(150, 200));
    ASSERT_TRUE(WaitFor([&] { return !informer.events.empty(); }));
    Settle();
    EXPECT_EQ(informer.events, (std::vector<std::string>{"image 1 0 150x200"}));
}

// A fitted image is drawn on the pool and handed over later on the GUI thread, as the calling
// thread would draw it; a document closed meanwhile hands over nothing.
TEST_F(EngineTest, FittedImagesArePostedLaterAndGoWithTheirDocument) {
    const long long id = OpenOk(Numbered(2));
    auto view = registry->GetView(id);
    QImage fitted;
    bool answered = false, wrongThread = false;
    view->GetPage(0)->RequestFittedImage(100, [&](QImage image) {
        answered = true;
        wrongThread = QThread::currentThread() != qApp->thread();
        fitted = image;
    });
    EXPECT_FALSE(answered) << "never inside the call";
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    EXPECT_FALSE(wrongThread);
    const auto info = view->GetPage(0)->GeneratePageInfo();
    const double scale = 100 / std::max(info.width, info.height);
    const QSizeF size(info.width * scale, info.height * scale);
    EXPECT_EQ(fitted.size(), size.toSize());
    EXPECT_TRUE(fitted == view->GetPage(0)->RenderImage(size));

    bool late = false;
    registry->GetView(id)->GetPage(1)->RequestFittedImage(100, [&](QImage) { late = true; });
    registry->Close(id);
    Settle();
    EXPECT_FALSE(late);
}

// Large pages drawn by a pool wait for one another's delivery (their memory is budgeted); every
// answer still comes, in the same pixels as drawing on the calling thread.
TEST_F(EngineTest, PooledAnswersEqualImagesDrawnOnTheCallingThread) {
    const std::string coded = Path("coded.pdf");
    ASSERT_TRUE(WriteNumberCodedPdf(coded, std::vector<PageSpec>(12, PageSpec{300, 400, 0})));
    Core::RegistryOptions options;
    options.renderThreads = 3;
    Core::DocumentRegistry pooled(nullptr, options);
    auto view = pooled.GetView(pooled.Open(coded).first);
    ASSERT_TRUE(view);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    const QSizeF size(1200, 1600);  // 7.3 MiB each
    for (int i = 0; i < view->GetPageCount(); ++i)
        view->GetPage(i)->RequestImage(size, ViewType::Page);
    ASSERT_TRUE(WaitFor([&] { return informer.images.size() == 12; }, 30000));
    for (size_t k = 0; k < informer.events.size(); ++k) {
        const int index = std::stoi(informer.events[k].substr(std::string("image ").size()));
        SCOPED_TRACE(index);
        EXPECT_EQ(ReadPageNumber(informer.images[k]), index);
        EXPECT_TRUE(informer.images[k] == view->GetPage(index)->RenderImage(size));
    }
    view->RemoveChangeInformer(&informer);
}

// On a pool of one thread a page's first image is drawn straight from the page, and its list is
// recorded only when it is drawn again: the second image, from the list, and a third at
// another size must show what the first did and what a wider pool draws, a page refused
// whole included (white, with its notice).
TEST_F(EngineTest, OnOneThreadAPageDrawnAgainShowsWhatItShowedFirst) {
    const std::string rotated = Path("rotated.pdf");
    const std::string grouped = Path("grouped.pdf");
    const std::string links = Path("blended-links.pdf");
    const std::string hostile = Path("hostile.pdf");
    ASSERT_TRUE(WriteRotatedPdf(rotated));
    ASSERT_TRUE(WriteRgbGroupPdf(grouped));
    ASSERT_TRUE(WriteBlendedLinksPdf(links));
    std::string refused;
    for (const HostilePdf& row : HostilePdfs(dir.path().toStdString()))
        if (row.fileName == "shading-untyped.pdf")
            refused = row.bytes();
    ASSERT_TRUE(!refused.empty() && WriteBytes(hostile, refused));
    Core::RegistryOptions options;
    options.renderThreads = 1;
    Core::DocumentRegistry single(nullptr, options);
    options.renderThreads = 3;
    Core::DocumentRegistry pooled(nullptr, options);
    const struct {
        std::string path;
        int index;
    } pages[] = {{Numbered(2), 1}, {rotated, 0}, {grouped, 0}, {links, 0}, {links, 1}, {hostile, 0}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.path + " page " + std::to_string(p.index));
        auto page = single.GetView(single.Open(p.path).first)->GetPage(p.index);
        auto wider = pooled.GetView(pooled.Open(p.path).first)->GetPage(p.index);
        ASSERT_TRUE(page && wider);
        const auto info = page->GeneratePageInfo();
        for (const double scale : {1.0, 0.5}) {
            const QSizeF size(info.width * scale, info.height * scale);
            const QImage first = page->RenderImage(size, ViewType::Page);
            const QImage again = page->RenderImage(size, ViewType::Page);
            const QImage expected = wider->RenderImage(size, ViewType::Page);
            ASSERT_EQ(first.size(), size.toSize());
            ASSERT_EQ(again.size(), first.size());
            ASSERT_EQ(expected.size(), first.size());
            EXPECT_EQ(FarPixels(first, again), 0);
            EXPECT_EQ(FarPixels(first, expected), 0);
            if (p.path == hostile) {
                int marked = 0;
                for (int y = 0; y < first.height(); ++y)
                    for (int x = 0; x < first.width(); ++x)
                        marked += !IsWhite(first.pixel(x, y));
                EXPECT_GT(marked, 0) << "a refused page shows its notice";
            }
        }
    }
}

// The lane starts on one worker, tries them all once pages were timed alone, and keeps them only
// where a page drawn beside others costs clearly less time per page than one drawn alone, and
// adds less processor time than it saves; the trial is run again after a while, as the
// machine's load may have changed.
TEST(WidthGaugeTest, KeepsTheWorkersOnlyWhereTheyPayAndTriesAgainLater) {
    using Core::WidthGauge;
    struct Trial {
        double alone;       // seconds a page, drawn alone, all of them on the processor
        unsigned together;  // pages drawn side by side afterwards
        double beside;      // seconds each of those took
        double cpu;         // processor seconds each of those took
    };
    // Runs one trial and answers the width chosen.
    auto run = [](WidthGauge& gauge, unsigned widest, const Trial& t) {
        EXPECT_EQ(gauge.Width(), 1u);
        for (int i = 0; i < WidthGauge::kAloneSamples; ++i)
            gauge.Record(1, t.alone, t.alone);
        EXPECT_EQ(gauge.Width(), widest);
        for (int i = 0; i < WidthGauge::kBesideSamples; ++i)
            gauge.Record(t.together, t.beside, t.cpu);
        return gauge.Width();
    };
    const Trial gains{0.010, 3, 0.010, 0.010}, serialised{0.010, 3, 0.030, 0.010};
    struct Case {
        const char* name;
        unsigned widest;
        Trial first;
        unsigned expected;
        Trial later;
        unsigned expectedLater;
    };
    const Case cases[] = {
        {"three workers, each page as fast as alone", 3, gains, 3, serialised, 1},
        {"three workers, pages serialised by a lock", 3, serialised, 1, gains, 3},
        {"three workers, contention worse than a lock", 3, {0.010, 3, 0.045, 0.010}, 1, serialised, 1},
        {"two workers, just under the margin", 2, {0.010, 2, 0.0185, 0.010}, 1, {0.010, 2, 0.014, 0.010}, 2},
        {"two workers, a clear gain", 2, {0.010, 2, 0.014, 0.010}, 2, {0.010, 2, 0.014, 0.010}, 2},
        // Waiting threads that spin, or threads beyond the cores, cost processor time.
        {"two workers, faster at more processor time than they save", 2, {0.010, 2, 0.014, 0.016}, 1, gains, 2},
        {"three workers, more processor time but more saved", 3, {0.010, 3, 0.012, 0.018}, 3, gains, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidthGauge gauge(c.widest);
        EXPECT_EQ(run(gauge, c.widest, c.first), c.expected);
        // The choice holds for a while, whatever the pages cost meanwhile.
        for (int i = 0; i + 1 < WidthGauge::kTrialEvery; ++i)
            gauge.Record(c.expected, 1.0, 1.0);
        EXPECT_EQ(gauge.Width(), c.expected);
        gauge.Record(c.expected, 1.0, 1.0);
        EXPECT_EQ(run(gauge, c.widest, c.later), c.expectedLater);
    }
    WidthGauge single(1);
    single.Record(1, 0.010, 0.010);
    EXPECT_EQ(single.Width(), 1u);

    // Pages drawn on page workers of their own share no lock: the lane widens at once and stays
    // so; the next page timed on the shared context (after an edit) starts a trial.
    WidthGauge apart(3);
    for (int i = 0; i < 2 * WidthGauge::kTrialEvery; ++i)
        apart.RecordApart();
    EXPECT_EQ(apart.Width(), 3u);
    apart.Record(1, 0.010, 0.010);
    EXPECT_EQ(apart.Width(), 1u);
}

// Workers of a pool read the pages of an unchanged document from documents of their own on the
// file as it was opened, even once another file took its name; after an edit they read the
// edited document.
TEST_F(EngineTest, PooledWorkersReadTheDocumentAsOpenedUntilItChanges) {
    const std::string coded = Path("replaced.pdf");
    const std::string other = Path("other.pdf");
    ASSERT_TRUE(WriteNumberCodedPdf(coded, std::vector<PageSpec>(8, PageSpec{300, 400, 0})));
    Core::RegistryOptions options;
    options.renderThreads = 3;
    Core::DocumentRegistry pooled(nullptr, options);
    const long long id = pooled.Open(coded).first;
    auto view = pooled.GetView(id);
    ASSERT_TRUE(view);
    ASSERT_TRUE(WriteNumberCodedPdf(other, std::vector<PageSpec>(2, PageSpec{200, 200, 0})));
    ASSERT_EQ(std::rename(other.c_str(), coded.c_str()), 0);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);

    // Page index → the number it must show; -1 for the blank page.
    auto expectPooled = [&](const std::vector<int>& expected) {
        Settle();  // the reports of an edit come first
        informer.images.clear();
        informer.events.clear();
        for (size_t i = 0; i < expected.size(); ++i)
            for (ViewType type : {ViewType::Page, ViewType::Preview})
                view->GetPage(static_cast<int>(i))->RequestImage(QSizeF(150, 200), type);
        ASSERT_TRUE(WaitFor([&] { return informer.images.size() == 2 * expected.size(); }, 30000));
        ASSERT_EQ(informer.events.size(), informer.images.size());
        for (size_t k = 0; k < informer.events.size(); ++k) {
            const int index = std::stoi(informer.events[k].substr(std::string("image ").size()));
            SCOPED_TRACE(informer.events[k]);
            EXPECT_EQ(ReadPageNumber(informer.images[k]), expected[static_cast<size_t>(index)]);
        }
    };
    expectPooled({0, 1, 2, 3, 4, 5, 6, 7});
    pooled.GetController(id)->InsertBlankPage(0, QSizeF(300, 400));
    expectPooled({-1, 0, 1, 2, 3, 4, 5, 6, 7});
    view->RemoveChangeInformer(&informer);
}

TEST_F(EngineTest, CancelledAndSupersededRequestsGetNoAnswer) {
    auto view = registry->GetView(OpenOk(Numbered(2)));
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    auto page = view->GetPage(0);
    {
        EngineCall call;
        page->RequestImage(QSize(40, 40), ViewType::Page);
        page->RequestImage(QSize(80, 80), ViewType::Page);  // supersedes the first
        page->RequestImage(QSize(30, 30), ViewType::Preview);
        page->CancelImageRequest(ViewType::Preview);
        page->RequestPageInfo();
        page->CancelPageInfoRequest();
    }
    ASSERT_TRUE(WaitFor([&] { return !informer.events.empty(); }));
    Settle(200);
    EXPECT_EQ(informer.events, std::vector<std::string>{"image 0 0 80x80"});
    EXPECT_FALSE(informer.insideCall);
}

TEST_F(EngineTest, NoCallbackAfterRemovalOrClose) {
    const std::string path = Numbered(4);
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "remove informer");
        const long long id = OpenOk(path);
        auto view = registry->GetView(id);
        RecordingInformer informer, other;
        view->AddChangeInformer(&informer);
        view->AddChangeInformer(&other);
        for (int i = 0; i < 50; ++i)
            view->GetPage(i % 4)->RequestImage(QSize(200 + i, 300), static_cast<ViewType>(i % 3));
        if (close)
            registry->Close(id);
        else
            view->RemoveChangeInformer(&informer);
        if (!close) {
            ASSERT_TRUE(WaitFor([&] { return other.events.size() >= 12; }));
        }
        Settle(200);
        EXPECT_TRUE(informer.events.empty());
        if (close) {
            EXPECT_TRUE(other.events.empty());
        }
    }
}

TEST_F(EngineTest, AnswersFollowTheirPage) {
    const long long id = OpenOk(Numbered(5));
    auto view = registry->GetView(id);
    auto controller = registry->GetController(id);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    auto moved = view->GetPage(3);
    auto deleted = view->GetPage(1);
    moved->RequestImage(QSize(31, 41), ViewType::Page);
    deleted->RequestImage(QSize(32, 42), ViewType::Page);
    controller->MovePages({3}, 0);   // page 3 is now at 0, the old page 1 at 2
    controller->DeletePages({2});
    ASSERT_TRUE(WaitFor([&] {
        return std::count_if(informer.events.begin(), informer.events.end(),
                             [](const std::string& e) { return e.rfind("image", 0) == 0; }) > 0;
    }));
    Settle(200);
    std::vector<std::string> images;
    for (const auto& e : informer.events)
        if (e.rfind("image", 0) == 0)
            images.push_back(e);
    EXPECT_EQ(images, std::vector<std::string>{"image 0 0 31x41"});
    // The views follow too: the deleted page is inert, the moved one reports its new width.
    EXPECT_TRUE(deleted->RenderImage(QSize(10, 10)).isNull());
    EXPECT_DOUBLE_EQ(moved->GeneratePageInfo().width, NumberedPageWidth(3));
}

TEST_F(EngineTest, AnswerNeverShowsAPageAsItWasBeforeAChange) {
    const long long id = OpenOk(Numbered(2));
    auto view = registry->GetView(id);
    RecordingInformer informer;
    view->AddChangeInformer(&informer);
    for (int round = 0; round < 5; ++round) {
        view->GetPage(0)->RequestImage(QSize(300 + round, 400), ViewType::Page);
        registry->GetController(id)->RotatePage(0, Rotation90);
        registry->GetController(id)->RotatePage(0, Rotation270);  // back upright, a new version
        registry->GetController(id)->RotatePage(0, Rotation90);
    }
    Settle(300);
    // Whatever arrives was drawn after the last change: the mark is top-right, turned.
    for (const QImage& image : informer.images) {
        EXPECT_TRUE(IsRed(image.pixel(image.width() - 5, 5)));
        EXPECT_TRUE(IsWhite(image.pixel(5, 5)));
    }
}

// MuPDF's store and glyph cache are shared by every document; nothing of a closed document's
// fonts, images and glyphs may stay in them once no document is open.
TEST_F(EngineTest, ClosingTheLastDocumentEmptiesMuPdfsCaches) {
    const std::string path = Path("text.pdf");
    ASSERT_TRUE(WriteBenchmarkPdf(path, 6));
    auto useOnce = [&] {
        const long long id = OpenOk(path);
        auto view = registry->GetView(id);
        for (int i = 0; i < view->GetPageCount(); ++i) {
            auto page = view->GetPage(i);
            EXPECT_FALSE(page->RenderImage(QSizeF(612, 792)).isNull());
            EXPECT_FALSE(page->RenderImage(QSizeF(116, 162), ViewType::Preview).isNull());
            EXPECT_GT(page->GetTextProvider()->GetSymbolCount(), 0);
        }
        return id;
    };
    // A closed document is freed by a pool job; with one pool thread, the MuPDF context it makes
    // for itself is there before the idle figure is taken.
    Core::RegistryOptions options;
    options.renderThreads = 1;
    registry = std::make_unique<Core::DocumentRegistry>(nullptr, options);
    const auto freed = [] { return WaitFor([] { return Core::DocumentsBeingFreed() == 0; }); };
    registry->Close(useOnce());  // MuPDF's own lazily made tables stay for the process
    ASSERT_TRUE(freed());
    const size_t idle = Core::Mu::AllocatedBytes();

    const long long first = useOnce();
    const long long second = useOnce();
    const size_t inUse = Core::Mu::AllocatedBytes();
    registry->Close(first);
    ASSERT_TRUE(freed());
    EXPECT_GT(Core::Mu::AllocatedBytes(), idle + 64 * 1024) << "the open document keeps its cached glyphs";
    registry->Close(second);
    ASSERT_TRUE(freed());
    EXPECT_GT(inUse, idle + 64 * 1024);
    EXPECT_LE(Core::Mu::AllocatedBytes(), idle + 4096);
}

// Closing returns before MuPDF's document is freed: a pool job frees it, after the jobs queued
// before it (here a search keeping the one pool thread busy).
TEST_F(EngineTest, AClosedDocumentIsFreedByThePool) {
    Core::RegistryOptions options;
    options.renderThreads = 1;
    registry = std::make_unique<Core::DocumentRegistry>(nullptr, options);
    const std::string searched = Path("searched.pdf");
    ASSERT_TRUE(WriteTextPdf(searched, std::vector<std::vector<std::string>>(200, {"a word on every page"})));
    auto view = registry->GetView(OpenOk(searched));
    const long long closed = OpenOk(Numbered(3));
    view->StartSearch(0, L"word");
    registry->Close(closed);
    EXPECT_EQ(Core::DocumentsBeingFreed(), 1);
    EXPECT_TRUE(WaitFor([] { return Core::DocumentsBeingFreed() == 0; }));
}

// Thumbnails are background work: a page image asked for after them is still drawn first.
TEST(WorkerPoolTest, BackgroundJobsWaitForEveryOtherJob) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::string> order;
    {
        Core::WorkerPool pool(1);
        pool.Submit([&] {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return released; });
        });
        const auto note = [&](std::string name) {
            return [&, name] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(name);
                changed.notify_all();
            };
        };
        pool.Submit(note("thumbnail 1"), Core::WorkerPool::Priority::Background);
        pool.Submit(note("page 1"));
        pool.Submit(note("thumbnail 2"), Core::WorkerPool::Priority::Background);
        pool.Submit(note("page 2"));
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return order.size() == 4; });
    }
    EXPECT_EQ(order, (std::vector<std::string>{"page 1", "page 2", "thumbnail 1", "thumbnail 2"}));
}

// Every thread of the pool takes jobs: as many jobs as threads, each waiting until all are
// running, all finish. A pool taken down at once, while its threads are still being made, ends.
TEST(WorkerPoolTest, AllThreadsTakeJobsAndAPoolEndsAtAnyMoment) {
    constexpr unsigned kThreads = 4;
    std::mutex mutex;
    std::condition_variable changed;
    unsigned running = 0;
    unsigned together = 0;
    unsigned ended = 0;
    {
        Core::WorkerPool pool(kThreads);
        EXPECT_EQ(pool.Size(), kThreads);
        for (unsigned i = 0; i < kThreads; ++i)
            pool.Submit([&] {
                std::unique_lock<std::mutex> lock(mutex);
                ++running;
                changed.notify_all();
                if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == kThreads; }))
                    ++together;
                ++ended;
                changed.notify_all();
            });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return ended == kThreads; });
    }
    EXPECT_EQ(together, kThreads) << "jobs waiting for each other ran one after another";
    for (int round = 0; round < 50; ++round) {
        Core::WorkerPool gone(kThreads);
    }
}

// Delayed jobs are taken by whichever thread wakes first, while the others wait for the same
// time: each runs once, and a waiting thread never reads the entry of a job another took (the
// address sanitizer saw that read in the fuzz target).
TEST(WorkerPoolTest, DelayedJobsRunOnceWhicheverThreadTakesThem) {
    constexpr int kJobs = 200;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> runs(kJobs, 0);
    int done = 0;
    {
        Core::WorkerPool pool(3);
        for (int i = 0; i < kJobs; ++i)
            pool.SubmitAfter(std::chrono::milliseconds(1 + i % 7), [&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                ++runs[static_cast<size_t>(i)];
                ++done;
                changed.notify_all();
            });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done == kJobs; });
    }
    EXPECT_EQ(runs, std::vector<int>(kJobs, 1));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
