// The print run's page images over the real engine, watched through the engine tap, and the
// sizing rule of every printed page.
#include <Foliandra/Model/Preview.h>
#include <Foliandra/Workers/PrintPageData.h>

#include "PrintTestSupport.h"

#include <Pagiron/IPageView.h>
#include <TestSupport/EngineTap.h>
#include <TestSupport/LogCapture.h>

#include <QCoreApplication>
#include <QTest>

#include <thread>

namespace Zarvel::PDF::Testing {
namespace {

namespace F = ::Zarvel::Test::Fixtures;

// A printable area of 500 × 800 points at 2 pixels a point.
const QRect kPoints(0, 0, 500, 800);
const QRect kPixels(0, 0, 1000, 1600);

// The aggregate starts with the orientation, while callers give the mode first, so that a case can
// leave out the orientation and the custom scale when they don't matter.
PagePlacement Placement(PageScaleType mode, PrintOrientation orientation = PrintOrientation::Auto, float custom = 1.0f) {
    return {orientation, mode, custom};
}

TEST(ComputeTargetSizeTest, EveryScaleModeAndOrientation) {
    using O = PrintOrientation;
    using S = PageScaleType;
    struct Case {
        const char* what;
        QSizeF page;
        PagePlacement placement;
        QSize size;
    };
    // The area gives 2 pixels a point, and results are cut to whole pixels. Fitting takes the
    // smaller factor: 250 x 300 allows 500/250 = 2 and 800/300 = 2.67, so it becomes 1000 x 1200.
    // Fitting to the printable area only shrinks: 250 x 400 stays at 500 x 800 pixels, while 600 x
    // 400 becomes 1000 x 666. Auto turns a landscape page for the portrait area, so 842 x 595 is
    // sized as 595 x 842, giving 1000 x 1415; kept unturned it gets 1000 x 706.
    const Case cases[] = {
        {"area-sized actual", {500, 800}, Placement(S::ActualSize), {1000, 1600}},
        {"area-sized printable", {500, 800}, Placement(S::FitToPrintableArea), {1000, 1600}},
        {"area-sized custom 2", {500, 800}, Placement(S::Custom, O::Auto, 2.0f), {2000, 3200}},
        {"area-sized fit", {500, 800}, Placement(S::FitToPage), {1000, 1600}},
        {"small actual", {250, 400}, Placement(S::ActualSize), {500, 800}},
        {"small fit enlarges", {250, 300}, Placement(S::FitToPage), {1000, 1200}},
        {"small printable keeps", {250, 400}, Placement(S::FitToPrintableArea), {500, 800}},
        {"wider printable fits", {600, 400}, Placement(S::FitToPrintableArea, O::Portrait), {1000, 666}},
        {"landscape auto turns", {842, 595}, Placement(S::FitToPage), {1000, 1415}},
        {"landscape kept portrait", {842, 595}, Placement(S::FitToPage, O::Portrait), {1000, 706}},
        {"landscape kept landscape", {842, 595}, Placement(S::FitToPage, O::Landscape), {1000, 706}},
        {"landscape auto actual", {600, 400}, Placement(S::ActualSize), {800, 1200}},
        {"landscape portrait actual", {600, 400}, Placement(S::ActualSize, O::Portrait), {1200, 800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTargetSize(c.page, kPoints, kPixels, c.placement), c.size) << c.what;
    // A landscape page against a portrait area, the same pairing that Auto turns in the cases
    // above.
    EXPECT_TRUE(OrientationsDiffer({842, 595}, {500, 800}));
    EXPECT_FALSE(OrientationsDiffer({400, 400}, {500, 800}));  // square counts as portrait
}

TEST(ResampleToLowResolutionTest, KeepsTheSizeAndDropsFinerDetail) {
    // One-pixel stripes: finer than 150 dpi at 300 dpi, not at 150 dpi.
    QImage stripes(40, 20, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    struct Case {
        int dpi;
        bool stripesKept;
    };
    // At 300 and 600 dpi a stripe one pixel wide is finer than 150 dpi can hold and blurs to grey.
    // At 150 and 72 dpi there is nothing to reduce, so the stripes must come through.
    for (const Case& c : {Case{300, false}, Case{600, false}, Case{150, true}, Case{72, true}}) {
        const QImage result = ResampleToLowResolution(stripes, c.dpi);
        EXPECT_EQ(result.size(), stripes.size()) << c.dpi;
        // Columns 20 and 21 are white and black in the source, a contrast of 255 if untouched and
        // close to 0 once averaged. They lie in the middle, away from any effect of the edges.
        const int contrast = std::abs(qGray(result.pixel(20, 10)) - qGray(result.pixel(21, 10)));
        EXPECT_EQ(contrast > 200, c.stripesKept) << c.dpi << " dpi, contrast " << contrast;
    }
}

class PageDataTest : public PrintTest {
protected:
    // Must come first in each test, since the other helpers use what it creates. Pages of 250 x
    // 400 points are half the area each way, so fitting gives 1000 x 1600 pixels and actual size
    // 500 x 800, which tells the two placements apart.
    void Open(int pages) {
        std::vector<F::PageSpec> specs(static_cast<size_t>(pages), F::PageSpec{250, 400, 0});
        tap = std::make_unique<::Zarvel::Test::EngineTap>(OpenCoded(specs));
        data = std::make_unique<PrintWorker::PageData>(tap->View(), &placement);
    }
    void Prepare(int index) { data->PreparePage(index, kPoints, kPixels, Placement(PageScaleType::FitToPage)); }
    UI::Preview* Page(int index) { return data->GetPage(index).data(); }
    // Lets a test hand in engine notices itself, through the interface the page data implements.
    IDocumentChangeInformer& Informer() { return *data; }

    // The page data gets the address of this placement and the tap's view. Members are destroyed
    // in reverse order, so both have to stay declared before it.
    PagePlacement placement;
    std::unique_ptr<::Zarvel::Test::EngineTap> tap;
    std::unique_ptr<PrintWorker::PageData> data;
};

TEST_F(PageDataTest, TenthPageEvictsTheFirstWhichComesBackLater) {
    Open(12);
    for (int i = 0; i < 10; ++i)
        Prepare(i);
    // Nine pages are kept, so preparing the tenth, index 9, drops the oldest and cancels its
    // request. Exactly one page goes, hence no cancel for page 1.
    EXPECT_EQ(tap->Count("CancelImageRequest 0 Print"), 1);
    EXPECT_EQ(tap->Count("CancelImageRequest 1 Print"), 0);
    ASSERT_TRUE(WaitFor([&] { return Page(9)->IsImageValid(); }));
    EXPECT_FALSE(Page(0)->IsImageValid());
    EXPECT_EQ(Page(9)->GetImage().size(), QSize(1000, 1600));

    Prepare(0);
    ASSERT_TRUE(WaitFor([&] { return Page(0)->IsImageValid(); }));
    // The number is read out of the picture itself, which shows that the new image belongs to page
    // 0 and is not another page's left in its place.
    EXPECT_EQ(F::ReadPageNumber(Page(0)->GetImage()), 0);
    EXPECT_FALSE(Page(1)->IsImageValid());  // the oldest one left in its place
}

TEST_F(PageDataTest, AValidImageAsksTheEngineNothing) {
    Open(3);
    Prepare(1);
    ASSERT_TRUE(WaitFor([&] { return Page(1)->IsImageValid(); }));
    // Forgets the calls of the first preparation, so the counts below see only the second.
    tap->ClearCalls();
    Prepare(1);
    EXPECT_EQ(tap->Count("RequestImage"), 0) << ::testing::PrintToString(tap->Calls());
    EXPECT_EQ(tap->Count("RequestPageInfo"), 0);
    // Another placement needs another image.
    data->PreparePage(1, kPoints, kPixels, Placement(PageScaleType::ActualSize));
    // The held image is 1000 x 1600 while actual size needs 500 x 800, so it cannot be reused and
    // exactly one request goes out.
    EXPECT_EQ(tap->Count("RequestImage 1 Print 500x800"), 1) << ::testing::PrintToString(tap->Calls());
}

TEST_F(PageDataTest, AtMostNinePagesHoldImages) {
    Open(15);
    // Two rounds over 15 pages, more than the nine kept, so the second round asks again for
    // dropped pages. Preparing each page twice must not make it count twice.
    for (int i = 0; i < 30; ++i) {
        Prepare(i % 15);
        Prepare(i % 15);  // a refresh before the image came
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitFor([&] { return Page(14)->IsImageValid(); }));
    // Gives late images time to arrive, since one for a page already dropped would push the number
    // above nine.
    QTest::qWait(50);
    int holding = 0;
    for (int i = 0; i < 15; ++i)
        holding += Page(i)->IsImageValid() ? 1 : 0;
    EXPECT_LE(holding, 9);
    // Without a lower limit, a run that holds no image at all would pass.
    EXPECT_GE(holding, 1);
}

TEST_F(PageDataTest, CallbacksFromAnotherThreadAreHandledOnTheGuiThread) {
    Open(3);
    tap->HoldCallbacks();
    Prepare(2);
    ASSERT_TRUE(WaitFor([&] { return tap->QueuedCallbackCount() > 0; }));
    ::Zarvel::Test::LogCapture log;
    // The held callbacks are released from a second thread, so they reach the page data outside
    // the GUI thread.
    std::thread engine([this] { tap->ReleaseCallbacks(); });
    // The GUI thread is blocked here and runs no events. A callback that waited for it would never
    // return, so the handover has to be posted and handled in the wait below.
    engine.join();
    ASSERT_TRUE(WaitFor([&] { return Page(2)->IsImageValid(); }));
    EXPECT_EQ(Page(2)->GetSize(), QSize(1000, 1600));
    EXPECT_EQ(F::ReadPageNumber(Page(2)->GetImage()), 2);
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << log.dump();
}

TEST_F(PageDataTest, OnlyPrintImagesAreTaken) {
    Open(2);
    // Keeps the engine's own image back, so that only the images handed in below can make the page
    // valid.
    tap->HoldCallbacks();
    Prepare(0);
    // The size is the one requested, so a refusal can only come from the view type.
    QImage image(1000, 1600, QImage::Format_RGB32);
    image.fill(Qt::white);
    Informer().OnPageImageRendered(0, ViewType::Page, image);
    Informer().OnPageImageRendered(0, ViewType::Preview, image);
    EXPECT_FALSE(Page(0)->IsImageValid());
    ::Zarvel::Test::LogCapture log;
    Informer().OnPageImageRendered(7, ViewType::Print, image);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "OnPageImageRendered: Index in invalid range: 7"));
    // The same image is taken once it comes as a print image, which confirms why the first two
    // were refused.
    Informer().OnPageImageRendered(0, ViewType::Print, image);
    EXPECT_TRUE(Page(0)->IsImageValid());
}

TEST_F(PageDataTest, RenderPageGeneratesMissingGeometry) {
    Open(2);
    // With the page information held back, RenderPage() finds no geometry and has to have it
    // generated before it can work out a size. It returns the finished image directly, so nothing
    // is waited for here.
    tap->HoldPageInfo();
    const QImage image = data->RenderPage(1, kPoints, kPixels, Placement(PageScaleType::ActualSize));
    EXPECT_EQ(tap->Count("GeneratePageInfo 1"), 1);
    EXPECT_EQ(image.size(), QSize(500, 800));
    EXPECT_EQ(F::ReadPageNumber(image), 1);
}

TEST_F(PageDataTest, IndexesOutsideTheDocumentAreLogged) {
    Open(2);
    ::Zarvel::Test::LogCapture log;
    // With two pages, 2 is the first index past the end and -1 the last before the start.
    // GetPage() answers such an index with null, which callers have to expect.
    Prepare(2);
    EXPECT_EQ(data->GetPage(-1), nullptr);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "PreparePage: Index in invalid range: 2"));
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "GetPage: Index in invalid range: -1"));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
