/*
 * Exercises the holders of a page's image, geometry and objects directly, with no document or
 * engine behind them. Signal spies sit where a renderer and a view would be: a test activates a
 * holder, sees it request an image, hands one in through SetImage and checks what is kept and
 * announced. Several reports are deferred to the event loop, so the tests that expect them wait,
 * and one drains them before it starts counting.
 */
#include <Foliandra/BusinessLogic/PageObject.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/Preview.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

namespace Zarvel::PDF::UI {
namespace {

// The page's lookup by type asks GetType, so the test picks the type here. The object reports
// itself unmodified throughout, although it starts as State::New.
class PlainObject : public PageObject {
public:
    explicit PlainObject(Type type_ = None) : PageObject(QMatrix(), State::New), type(type_) {}
    Type GetType() const override { return type; }
    bool IsModified() const override { return false; }
    Type type;
};

QImage Solid(QRgb colour) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(PreviewHolder, ActivationCountsViewers) {
    Preview preview(3, nullptr);
    QSignalSpy requests(&preview, &Preview::RequestPageImage);
    QSignalSpy stops(&preview, &Preview::StopInfoFetching);
    preview.Activate();
    preview.Activate();
    // Two activations make one request, because the second finds the holder already active.
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toInt(), 3);
    preview.SetImage(Solid(qRgb(1, 2, 3)));
    EXPECT_TRUE(preview.IsImageValid());

    // The count goes from 2 to 1, so one viewer is left: the image stays and no stop is sent. Only
    // the step to 0 drops the image and emits StopInfoFetching.
    preview.Deactivate();
    EXPECT_FALSE(preview.GetImage().isNull());
    EXPECT_EQ(stops.count(), 0);
    preview.Deactivate();
    EXPECT_TRUE(preview.GetImage().isNull());
    EXPECT_FALSE(preview.IsImageValid());
    EXPECT_EQ(stops.count(), 1);
    // Were the count to reach -1 here, the next Activate would only bring it back to 0 and the
    // second request would never come.
    preview.Deactivate();
    EXPECT_EQ(stops.count(), 1);
    // The count does not go below zero: one activation is active again.
    preview.Activate();
    EXPECT_EQ(requests.count(), 2);
}

TEST(PreviewHolder, RequestsAndDelivery) {
    // Index -1 names no page, so none of the three calls that make a placed holder ask for an
    // image may do so.
    Preview unplaced(-1, nullptr);
    QSignalSpy unplacedRequests(&unplaced, &Preview::RequestPageImage);
    unplaced.Activate();
    unplaced.GetImage();
    unplaced.MarkImageAsInvalid();
    EXPECT_EQ(unplacedRequests.count(), 0);

    Preview preview(0, nullptr);
    preview.SetImage(Solid(qRgb(9, 9, 9)));  // nobody shows it: dropped
    EXPECT_TRUE(preview.GetImage().isNull());
    preview.SetImage(QImage());
    EXPECT_FALSE(preview.IsImageValid());

    QSignalSpy requests(&preview, &Preview::RequestPageImage);
    preview.Activate();
    preview.SetImage(Solid(qRgb(5, 5, 5)));
    preview.MarkImageAsInvalid();
    EXPECT_EQ(requests.count(), 2);
    // A painter of an invalid image asks every time and gets the old one meanwhile.
    EXPECT_EQ(preview.GetImage().pixel(0, 0), qRgb(5, 5, 5));
    EXPECT_EQ(preview.GetImage().pixel(0, 0), qRgb(5, 5, 5));
    // Activate and MarkImageAsInvalid made 2 requests, and the two GetImage calls add one each.
    // Once a new image is delivered, GetImage asks no more.
    EXPECT_EQ(requests.count(), 4);
    preview.SetImage(Solid(qRgb(6, 6, 6)));
    preview.GetImage();
    EXPECT_EQ(requests.count(), 4);

    preview.SetPageIndex(0);
    // The reset takes the index back to -1, after which the holder compares equal to a fresh
    // unplaced one.
    preview.ResetData();
    EXPECT_EQ(preview.GetPageIndex(), -1);
    EXPECT_TRUE(preview == Preview(-1, nullptr));
    EXPECT_TRUE(preview != Preview(2, nullptr));
}

TEST(PreviewHolder, ThumbnailSizes) {
    struct Row {
        QSize size, view;
    };
    // Orientation alone picks the thumbnail box: 300 × 200 is wider than high and gets 162 × 116,
    // 200 × 300 gets the turned box, and a square page counts as portrait.
    const Row rows[] = {{{300, 200}, {162, 116}}, {{200, 300}, {116, 162}}, {{250, 250}, {116, 162}}};
    for (const Row& row : rows) {
        Preview preview(0, nullptr);
        QSignalSpy viewChanges(&preview, &Preview::ViewSizeChanged);
        preview.SetSize(row.size);
        preview.SetSize(row.size);
        EXPECT_EQ(preview.GetSize(), row.size);
        EXPECT_EQ(preview.GetViewSize(), row.view);
        // wait() succeeds only for a signal emitted while it runs, so the report has to be
        // deferred. The extra turn of the loop shows that setting the same size twice gives one
        // report.
        ASSERT_TRUE(viewChanges.wait(1000));
        QCoreApplication::processEvents();
        EXPECT_EQ(viewChanges.count(), 1);
    }
}

TEST(PageHolder, GeometryAndViewSize) {
    Page page(0, nullptr);
    EXPECT_EQ(page.objectName(), "Page");
    EXPECT_EQ(page.GetSize(), QSize(595, 842));
    EXPECT_EQ(page.GetViewSize(), QSize(595, 842));
    page.UpdatePageData(Rotation90, QRectF(0, 0, 595, 842));
    page.SetPageScale(1.5);
    page.SetDotsPerInchMultiplier(96.0 / 72);
    // GetSize has the quarter turn but no scale. The view size takes both factors: 842 × 1.5 =
    // 1263, then × 4/3 = 1684.
    EXPECT_EQ(page.GetSize(), QSize(842, 595));
    // Rounded after each factor: 893 × 4/3 gives 1191, where one rounding would give 1190.
    EXPECT_EQ(page.GetViewSize(), QSize(1684, 1191));
    EXPECT_EQ(page.GetRotation(), Rotation90);
    EXPECT_EQ(page.GetTransformer(), CoordinatesTransformer(Rotation90, QRectF(0, 0, 595, 842), 1.5, 96.0 / 72));

    // Reports still queued from the setup are delivered before the spies exist, or they would
    // spoil the zero count below.
    QCoreApplication::processEvents();
    page.Activate();
    auto* object = new PlainObject;
    page.AddPageObject(object);
    QSignalSpy requests(&page, &Preview::RequestPageImage);
    QSignalSpy viewChanges(&page, &Preview::ViewSizeChanged);
    QSignalSpy objectChanges(object, &PageObject::objectChanged);
    page.UpdatePageData(Rotation90, QRectF(0, 0, 595, 842));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count() + viewChanges.count() + objectChanges.count(), 0);

    // A real change of geometry makes the active page request an image and notify its object, once
    // each. The rectangle is square, so the quarter turn does not show in the size.
    page.SetPageRect(QRectF(10, 10, 100, 100));
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(objectChanges.count(), 1);
    EXPECT_EQ(page.GetSize(), QSize(100, 100));
}

TEST(PageHolder, PointsInsideTheDrawnPage) {
    Page page(0, nullptr);
    page.UpdatePageData(Rotation0, QRectF(0, 0, 100, 200));
    EXPECT_TRUE(page.PdfCoordinatesInPage(50, 50));
    // The borders count as outside: x = 0, x = 100 and y = 200 fail just as x = 150 does.
    EXPECT_FALSE(page.PdfCoordinatesInPage(0, 50));
    EXPECT_FALSE(page.PdfCoordinatesInPage(100, 50));
    EXPECT_FALSE(page.PdfCoordinatesInPage(50, 200));
    EXPECT_FALSE(page.PdfCoordinatesInPage(150, 50));
}

TEST(PageHolder, ObjectsOnThePage) {
    Page page(4, nullptr);
    // A QPointer turns null when its object is deleted, which lets the test see the page destroy
    // what it owns.
    QPointer<PageObject> first = new PlainObject(PageObject::Image);
    QPointer<PageObject> second = new PlainObject(PageObject::Text);
    QPointer<PageObject> third = new PlainObject(PageObject::Image);
    page.AddPageObject(first);
    page.AddPageObject(second);
    page.AddPageObject(nullptr);
    EXPECT_EQ(first->GetIndex(), 0);
    EXPECT_EQ(second->GetIndex(), 1);
    EXPECT_EQ(first->parent(), &page);

    QSignalSpy removedFromPage(&page, &Page::PageObjectRemoved);
    first->Remove();
    EXPECT_EQ(page.GetPageObject(0), first);  // dropped on the next turn of the loop
    ASSERT_TRUE(removedFromPage.wait(1000));
    EXPECT_EQ(removedFromPage.at(0).at(0).toInt(), 4);
    EXPECT_FALSE(page.GetPageObject(0));
    // The object may outlive the removal signal for a while, so its deletion is awaited
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 1000));

    page.AddPageObject(third);
    // The index 0 freed by the removal is not reused, and the null pointer added above took no
    // index, so the next object gets 2.
    EXPECT_EQ(third->GetIndex(), 2);
    auto* fourth = new PlainObject(PageObject::Image);
    page.AddPageObject(fourth);
    // Two images are left, at 2 and 3, and the lookup returns the lower one.
    EXPECT_EQ(page.GetPageObjectByType(PageObject::Image), third);
    EXPECT_FALSE(page.GetPageObjectByType(PageObject::Highlight));

    std::vector<int> visited;
    Page::ObjectHandler handler([&](QPointer<PageObject> object) { visited.push_back(object ? object->GetIndex() : -1); });
    // An object deleted without Remove leaves its place behind, so the handler gets a null pointer
    // for it and must check. The properly removed one is not visited at all.
    delete second.data();
    page.ForEach(handler);
    EXPECT_EQ(visited, (std::vector<int>{-1, 2, 3}));
    Page::ObjectHandler empty;
    EXPECT_THROW(page.ForEach(empty), std::bad_function_call);
}

TEST(PageHolder, ImageFromAnotherThreadIsAnnouncedOnTheGuiThread) {
    Page page(0, nullptr);
    page.Activate();
    QThread* announcedOn = nullptr;
    // Connected without a context object, the lambda runs in the thread that emits, so it records
    // where ImageChanged was emitted.
    QObject::connect(&page, &Preview::ImageChanged, [&] { announcedOn = QThread::currentThread(); });
    std::thread engine([&] { page.SetImage(Solid(qRgb(0, 200, 0))); });
    engine.join();
    // The image is valid as soon as SetImage has returned on the other thread; only the
    // announcement needs the GUI thread's loop to turn.
    EXPECT_TRUE(page.IsImageValid());
    EXPECT_TRUE(QTest::qWaitFor([&] { return announcedOn != nullptr; }, 1000));
    EXPECT_EQ(announcedOn, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace Zarvel::PDF::UI
