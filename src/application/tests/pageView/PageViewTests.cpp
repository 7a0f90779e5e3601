/*
 * These GoogleTest cases drive the page view of a document tab as a user would, through synthetic
 * mouse, wheel and key events, and check the result in the QML items, the pages model, the
 * clipboard or a saved PDF. The fixtures keep a harness holding the tab. Show opens a PDF and
 * looks up the view and its list, so it has to run before the helpers that use them. Points go
 * from PDF points to page item coordinates to scene coordinates before an event is sent. Since the
 * view updates partly through the event loop, many checks follow a Settle or a timed wait.
 */
#include "DocumentHarness.h"

#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <SaveAnswer.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <QWheelEvent>

using Zarvel::PDF::Testing::WaitSaveAs;

namespace Zarvel::PDF::QML::Testing {
namespace {

class PageViewTest : public ::testing::Test {
protected:
    // The assertions need a void function, and a fatal one returns from Show alone. The pages
    // arrive after the tab is made, so the list is fetched once the view reports a count above
    // zero.
    void Show(const QString& path) {
        ASSERT_NE(tab.ShowContentView(path), nullptr);
        pages = tab.Find("pagesView");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() > 0; }, 3000));
        list = DocumentHarness::Call(pages, "getFlickable").value<QQuickItem*>();
        DocumentHarness::Settle();
    }
    int Current() const { return pages->property("currentIndex").toInt(); }
    QQuickItem* Page() const { return DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>(); }
    // The row whose delegate lies at this height of the view.
    int RowAt(double y) const {
        // The height is measured from the view's top, while indexAt wants content coordinates,
        // hence the added contentY: with contentY 500, height 2 asks for 502. The row stays -1 if
        // the call fails, and indexAt gives -1 where no delegate lies.
        int row = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 0),
                                  Q_ARG(qreal, list->property("contentY").toDouble() + y));
        return row;
    }
    // A delta of 120 is one notch, and a negative one scrolls down or zooms out. The event is
    // delivered before sendEvent returns, but a scroll it starts may still need the event loop to
    // run.
    void Wheel(const QPoint& at, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, tab.window()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tab.window(), &event);
    }
    // A point of the current page item where the model's test holds, in scene coordinates.
    template <typename Test>
    std::optional<QPoint> Find(Test test) {
        // The page is probed on a grid of 6 pixels in reading order, so the topmost match wins,
        // and the leftmost within its row. An object thinner than 6 pixels can slip between the
        // probes, in which case the result is empty.
        QQuickItem* page = Page();
        for (int y = 4; y < page->height(); y += 6)
            for (int x = 4; x < page->width(); x += 6)
                if (test(x, y))
                    return page->mapToScene(QPointF(x, y)).toPoint();
        return std::nullopt;
    }

    // Both pointers below are borrowed from this tab's scene and are null until Show has run.
    DocumentHarness tab;
    QQuickItem* pages = nullptr;
    QQuickItem* list = nullptr;
};

TEST_F(PageViewTest, DestinationsAndPageClamping) {
    Show(tab.PageViewPdf("pages.pdf"));
    QMetaObject::invokeMethod(tab.model(), "showDestination", Q_ARG(int, 5), Q_ARG(double, 0), Q_ARG(double, 0));
    EXPECT_EQ(Current(), 5);
    // Looking 2 pixels below the view's top keeps a rounding error at the page's edge from giving
    // the row above.
    EXPECT_EQ(RowAt(2), 5) << "page 5 at the top";

    // A zoom keeps page 5 current, and the place at the view's top scales with the page;
    // nothing moves once the delegates and the scroll bars have settled.
    QQuickItem* zoom = tab.Find("zoomItem");
    const auto contentY = [&] { return list->property("contentY").toDouble(); };
    // The distance the view's top has gone into the current page, taken from the y of the page
    // item's parent. It looks the page up again on each call because a zoom may replace or move
    // it.
    const auto offset = [&] { return contentY() - Page()->parentItem()->y(); };
    // The name, how far page 5 is scrolled beforehand, and the change. The order matters: a row
    // starts from the zoom the row before it left, and its change has to give a different page
    // height.
    const std::tuple<const char*, double, std::function<void()>> changes[] = {
        {"zoom in", 0, [&] { DocumentHarness::Call(zoom, "zoomIn"); }},
        {"zoom in inside the page", 300, [&] { DocumentHarness::Call(zoom, "zoomIn"); }},
        {"zoom out inside the page", 300, [&] { DocumentHarness::Call(zoom, "zoomOut"); }},
        {"zoom out far", 0, [&] { zoom->setProperty("zoomValue", 25); }},
        {"fit width", 0, [&] { DocumentHarness::Call(zoom, "fitToWidth"); }},
    };
    for (const auto& [what, scrolled, change] : changes) {
        DocumentHarness::Call(pages, "showDestination", {5, 0, scrolled, 0});
        DocumentHarness::Settle();
        const double height = Page()->height();
        // The place is kept as a share of the height: 300 pixels into a page 1000 high is 0.3, so
        // at a height of 1250 the offset should be 375.
        const double fraction = offset() / height;
        EXPECT_NEAR(offset(), scrolled, 1) << what;
        change();
        DocumentHarness::Settle();
        ASSERT_EQ(Current(), 5) << what;
        // Without a real resize the check of the scaled offset below would hold trivially.
        EXPECT_NE(Page()->height(), height) << what << ": the pages were resized";
        EXPECT_NEAR(offset(), fraction * Page()->height(), 2) << what;
        const double settled = contentY();
        // A second round of events catches a late correction by a delegate or scroll bar, which
        // would move the view after it seemed at rest.
        DocumentHarness::Settle();
        EXPECT_EQ(contentY(), settled) << what << ": no drift";
        // The wheel goes to the middle of the view. The scroll may come later, so the test waits
        // for movement first and measures its size after settling.
        Wheel(pages->mapToScene({pages->width() / 2, pages->height() / 2}).toPoint(), -120, Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return contentY() > settled; }, 3000)) << what;
        DocumentHarness::Settle();
        // 60 is also the scroll step checked below, so a notch may move at most as far as one
        // step, whatever the zoom.
        EXPECT_LE(contentY(), settled + 60) << what << ": a wheel notch scrolls a little";
        const double wheeled = contentY();
        DocumentHarness::Call(pages, "contentScrollDown");
        DocumentHarness::Settle();
        EXPECT_EQ(contentY(), wheeled + 60) << what << ": a scroll step moves by its step only";
    }

    // The document's last index is 9, so -3 is brought up to 0 and 15 down to 9.
    DocumentHarness::Call(pages, "gotoPage", {-3});
    EXPECT_EQ(Current(), 0);
    DocumentHarness::Call(pages, "gotoPage", {15});
    EXPECT_EQ(Current(), 9);
}

TEST_F(PageViewTest, ScrollingMakesThePageInTheMiddleCurrent) {
    Show(tab.TextPdf("text.pdf"));
    // Mode 1 is ListView.Center. This moves the list without naming a current page, so the view,
    // the model and the thumbnails have to derive 7 from the position.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 7), Q_ARG(int, 1));
    DocumentHarness::Settle();
    EXPECT_EQ(Current(), 7);
    EXPECT_EQ(tab.model()->GetCurrentPageIndex(), 7);
    EXPECT_EQ(tab.Find("thumbnailList")->property("currentIndex").toInt(), 7);
}

// A tab asks for its first page once the zoom it opens with is applied, at that zoom's scale
// only: never at 100 % first and again at the fit. The zoom mode stays the one it opened with.
TEST(PageViewOpeningTest, TheFirstPageIsAskedForOnlyAtTheZoomItOpensWith) {
    enum { ActualSize = 0, FitToWidth = 1, FitToHeight = 2 };
    for (const int mode : {FitToWidth, FitToHeight, ActualSize}) {
        DocumentHarness tab;
        // A guarded pointer, so the wait below can test it both before the hook has set it and
        // after the page is gone.
        QPointer<UI::Page> first;
        std::set<double> scales;
        // The hook is set before the tab is shown, so that the mode is in place and the connection
        // made before the first request. A failed assertion in it leaves the lambda alone, and the
        // test goes on to the wait, which then times out on the null pointer.
        tab.onOpened = [&] {
            tab.SetState("zoomMode", mode);
            first = tab.model()->data(tab.model()->index(0), PagesModel::PageDataRole).value<QPointer<UI::Page>>();
            ASSERT_NE(first, nullptr);
            // A set keeps distinct scales, so repeated requests at one scale pass, while 100 %
            // followed by the fit leaves two entries and fails.
            QObject::connect(first, &UI::Preview::RequestPageImage,
                             [&](int) { scales.insert(first->GetPageScale()); });
        };
        ASSERT_NE(tab.ShowContentView(tab.TextPdf("text.pdf")), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first && first->IsImageValid(); }, 10000)) << mode;
        DocumentHarness::Settle();

        const int zoom = tab.Find("zoomItem")->property("zoomValue").toInt();
        EXPECT_EQ(tab.State("zoomMode").toInt(), mode);
        if (mode != ActualSize) {
            // This guards the test itself: were the fit 100 %, a first request at the wrong zoom
            // would look the same as the right one.
            EXPECT_NE(zoom, 100) << mode << ": the view of the test is not one where the fit is 100 %";
        }
        // The zoom is a whole percentage and the scale a factor, so a zoom of 80 allows the single
        // entry 0.8. An empty set fails too, which shows that a request was really seen.
        EXPECT_EQ(scales, std::set<double>{zoom / 100.0}) << mode;
    }
}

// Beside the pages, a tab that opens makes the thumbnails after the first row, and asks for their
// images, once its first page is on screen: they would come before it.
TEST(PageViewOpeningTest, TheOtherThumbnailsWaitForTheFirstPageOnScreen) {
    DocumentHarness tab;
    std::vector<std::pair<int, bool>> asks;  // the row, and whether a page was on screen
    tab.onOpened = [&] {
        // The rows are connected while the tab opens, before the view asks for images, so that an
        // early request is recorded instead of missed.
        for (int row = 0; row < tab.model()->rowCount(); ++row) {
            const auto thumbnail = tab.model()
                                       ->data(tab.model()->index(row), PagesModel::PreviewDataRole)
                                       .value<QPointer<UI::Preview>>();
            ASSERT_NE(thumbnail, nullptr);
            // The row is captured by value because the loop variable is gone when the signal
            // comes. The vector and the tab outlive the loop and are captured by reference.
            QObject::connect(thumbnail, &UI::Preview::RequestPageImage, [&, row](int) {
                const QQuickItem* pages = tab.Find("pagesView");
                // The view may not exist yet at an early request, and that counts as no page on
                // screen.
                asks.emplace_back(row, pages && pages->property("pageShown").toBool());
            });
        }
    };
    ASSERT_NE(tab.ShowContentView(tab.TextPdf("text.pdf", 12)), nullptr);
    // With one or two requests the loop below might meet row 0 alone, which it skips, and prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asks.size() > 2; }, 10000)) << "the column shows its thumbnails";
    for (const auto& [row, onScreen] : asks) {
        // Row 0 is exempt, since the first thumbnail may be made before the page is shown.
        if (row > 0) {
            EXPECT_TRUE(onScreen) << "thumbnail " << row << " was asked for before a page was on screen";
        }
    }
}

// A page turn moves the view at once, onto a page drawn ahead; the pages in view ask for their
// images before those drawn ahead, and a page turned back to is not drawn again.
TEST_F(PageViewTest, PageTurnsMoveAtOnceOntoPagesDrawnAhead) {
    Show(tab.TextPdf("text.pdf", 12));
    std::vector<UI::Page*> holders;
    // The rows in the order of their requests, to check priority. The counts below tell whether a
    // page was requested again.
    std::vector<int> asked;
    std::vector<int> asks(12, 0);
    for (int row = 0; row < 12; ++row) {
        // The connections are made after the first page is shown, so the requests recorded here
        // are those that come from now on.
        const QVariant value = tab.model()->data(tab.model()->index(row), PagesModel::PageDataRole);
        holders.push_back(value.value<QPointer<UI::Page>>().data());
        ASSERT_NE(holders.back(), nullptr);
        QObject::connect(holders.back(), &UI::Preview::RequestPageImage, [&, row](int) {
            asked.push_back(row);
            ++asks[row];
        });
    }
    const auto drawn = [&](int row) { return holders[row]->IsImageValid(); };

    DocumentHarness::Call(pages, "gotoPage", {6});
    // One pixel inside the view at either end, so that an edge shared with a neighbouring page
    // does not count as in view.
    const int top = RowAt(1), bottom = RowAt(list->height() - 1);
    ASSERT_EQ(top, 6);
    ASSERT_FALSE(asked.empty());
    // As many requests as there are pages in view must come first, in either order among
    // themselves. With pages 6 and 7 in view, the first two requests must be for 6 or 7, and page
    // 8 may follow.
    for (size_t i = 0; i <= size_t(bottom - top) && i < asked.size(); ++i)
        EXPECT_TRUE(asked[i] >= top && asked[i] <= bottom) << "ask " << i << " is for page " << asked[i];
    // The view made the page below, where it last moved, ahead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(bottom) && drawn(bottom + 1); }, 10000));
    DocumentHarness::Settle();

    const double before = list->property("contentY").toDouble();
    // Sending the event directly runs its handlers before sendEvent returns. The checks up to the
    // release therefore see the view before posted events or animation steps get a turn, so a page
    // turn that scrolled gradually would fail them.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.window(), &press);
    EXPECT_GT(list->property("contentY").toDouble(), before);
    EXPECT_EQ(RowAt(1), 7) << "the next page at the top before any event ran";
    EXPECT_TRUE(drawn(RowAt(1)) && drawn(RowAt(list->height() - 1))) << "the pages now in view were drawn ahead";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.window(), &release);
    DocumentHarness::Settle();

    // The count is taken after page 6 was drawn. Going to page 11 takes it out of view, and a
    // dropped image would raise the count on the way back.
    const int asksOfSix = asks[6];
    DocumentHarness::Call(pages, "gotoPage", {11});
    DocumentHarness::Settle();
    DocumentHarness::Call(pages, "gotoPage", {6});
    // Checked before settling, so the image must be valid at the moment of the turn and not drawn
    // again shortly after.
    EXPECT_TRUE(drawn(6));
    DocumentHarness::Settle();
    EXPECT_EQ(asks[6], asksOfSix) << "page 6 is shown from its kept image";
}

TEST_F(PageViewTest, CtrlWheelZoomsAndThePlainWheelScrolls) {
    Show(tab.TextPdf("text.pdf"));
    QQuickItem* zoom = tab.Find("zoomItem");
    const QPoint middle = pages->mapToScene({pages->width() / 2, pages->height() / 2}).toPoint();
    const int before = zoom->property("zoomValue").toInt();
    Wheel(middle, 120, Qt::ControlModifier);
    EXPECT_GT(zoom->property("zoomValue").toInt(), before);
    // The first notch out roughly undoes the notch in, and the second takes the zoom below where
    // it began.
    Wheel(middle, -120, Qt::ControlModifier);
    Wheel(middle, -120, Qt::ControlModifier);
    EXPECT_LT(zoom->property("zoomValue").toInt(), before);

    const double y = list->property("contentY").toDouble();
    Wheel(middle, -120, Qt::NoModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toDouble() > y; }, 3000));
}

// A placed image has one control: asked for again (the tool bar selects the new image after the
// page has made its controls), it is the same one, so after a resize the only frame, and the
// only rotation knob, is the image's new size.
TEST_F(PageViewTest, AnImageHasOneControlWhoseFrameFollowsAResize) {
    Show(tab.TextPdf("text.pdf", 1));
    // 0 is the mode that a later test names Edit.
    tab.SetState("editMode", 0);
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = tab.dir.filePath("picture.png");
    ASSERT_TRUE(picture.save(png, "PNG"));
    // The id is passed on to ask for the image's control, and a negative one means that nothing
    // was added.
    const int id = tab.model()->addImage(0, QUrl::fromLocalFile(png), 300, 300);
    ASSERT_GE(id, 0);
    DocumentHarness::Settle();
    auto* page = DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    const auto control = [&] {
        return DocumentHarness::Call(pages, "createImageControlComponent", {QVariant::fromValue(page), id})
            .value<QQuickItem*>();
    };
    QQuickItem* first = control();
    ASSERT_NE(first, nullptr);
    // Comparing the pointers shows that the second request returned the existing control and did
    // not stack a new one on it.
    EXPECT_EQ(control(), first) << "a second control over the same image";
    // The control is a child of the image item, so a search below the image also finds a second
    // control left there.
    QQuickItem* image = first->parentItem();
    ASSERT_NE(image, nullptr);
    DocumentHarness::Call(first, "select");

    auto* handle = first->findChild<QQuickItem*>("rightBottomHandler");
    ASSERT_NE(handle, nullptr);
    const QPoint from = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
    QTest::mousePress(tab.window(), Qt::LeftButton, {}, from);
    // The fourth step is (40, 32), the very point of the release, so letting go adds no further
    // movement.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(tab.window(), from + QPoint(10 * step, 8 * step));
    QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, from + QPoint(40, 32));
    DocumentHarness::Settle();

    QList<QQuickItem*> frames, knobs;
    // The search goes through all levels below the image and counts visible items alone, so a
    // hidden frame or knob does no harm while a stale one that still shows does.
    for (QQuickItem* item : image->findChildren<QQuickItem*>()) {
        if (item->isVisible() && item->objectName() == "imageFrame")
            frames << item;
        if (item->isVisible() && item->objectName() == "rotateHandler")
            knobs << item;
    }
    ASSERT_EQ(frames.size(), 1) << "a stale frame stayed over the image";
    EXPECT_EQ(knobs.size(), 1);
    QSize shown;
    ASSERT_TRUE(QMetaObject::invokeMethod(image, "getVisibleSize", Q_RETURN_ARG(QSize, shown)));
    // The frame is 2 wider and 2 higher than the picture in total. The tolerance of 1 takes up the
    // whole-number size that getVisibleSize returns.
    EXPECT_NEAR(frames[0]->width(), shown.width() + 2, 1);
    EXPECT_NEAR(frames[0]->height(), shown.height() + 2, 1);
}

TEST_F(PageViewTest, EditModePressesSelectAndDeselectThePicture) {
    const QString path = tab.EditingPdf("editing.pdf");
    Show(path);
    tab.SetState("editMode", 0);
    PagesModel* model = tab.model();
    // The last argument picks the kind of object: 1 finds the picture here, and 3 finds lines of
    // text in the tests of the Text tool.
    const auto picture = Find([&](int x, int y) { return model->isInsideObject(0, x, y, 1); });
    const auto empty = Find([&](int x, int y) {
        // An empty point must miss both kinds, and the limit of 20 keeps it off the page's top
        // edge.
        return !model->isInsideObject(0, x, y, 1) && !model->isInsideObject(0, x, y, 3) && y > 20;
    });
    ASSERT_TRUE(picture && empty);
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, *picture);
    QObject* selected = pages->property("selectedPageObject").value<QObject*>();
    ASSERT_NE(selected, nullptr) << "the picture's control";
    EXPECT_TRUE(selected->property("selected").toBool());
    EXPECT_TRUE(DocumentHarness::Call(pages, "isImageTransformItemSelected").toBool());

    // Moved 250 points down, the picture's top half reaches this point of the page (in points
    // from the top left); the document shows it there once the edit is written.
    namespace F = Zarvel::Test::Fixtures;
    const double* m = F::kEditingImageMatrix;
    // m[4] and m[5] are the picture's left and bottom, m[0] and m[3] its width and height. Three
    // quarters up is the middle of the top half, and 792 minus that turns the height to count from
    // the top. For a picture 200 by 100 at (72, 600), x is 72 + 100 = 172 and y is 792 - (600 -
    // 250 + 75) = 367.
    const QPoint moved(int(m[4] + m[0] / 2), int(792 - (m[5] - 250 + m[3] * 3 / 4)));
    const auto showsPictureThere = [&] {
        // Rendered at 612 by 792 the page has one pixel per point, so the point computed above
        // serves as a pixel position. The three channel differences are summed, and a total below
        // 30 allows for small changes of colour in rendering.
        const QColor seen = model->RenderPageImage(0, {612, 792}).pixelColor(moved);
        const QColor top(QRgb(F::kEditingImageTopRgb));
        return std::abs(seen.red() - top.red()) + std::abs(seen.green() - top.green()) +
                   std::abs(seen.blue() - top.blue()) < 30;
    };
    // The colour must be absent before the drag, or finding it afterwards would say nothing about
    // the move.
    EXPECT_FALSE(showsPictureThere());
    auto* control = qobject_cast<QQuickItem*>(selected);
    const QPoint from = control->mapToScene({control->width() / 2, control->height() / 2}).toPoint();
    // Turns 250 points into pixels at the present zoom: on a page item 918 wide the factor is 1.5,
    // so the drag is 375 pixels.
    const int down = int(250 * Page()->width() / 612);
    QTest::mousePress(tab.window(), Qt::LeftButton, {}, from);
    // The loop stops short of the full distance, and the move after it lands on it exactly: for
    // 375 it ends at 370, then 375 follows.
    for (int dy = 10; dy < down; dy += 10)
        QTest::mouseMove(tab.window(), from + QPoint(0, dy));
    QTest::mouseMove(tab.window(), from + QPoint(0, down));
    QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, from + QPoint(0, down));
    EXPECT_FALSE(showsPictureThere()) << "not written while selected";

    // The press on an empty place deselects the picture, and that is what writes the pending move
    // into the page.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, *empty);
    EXPECT_EQ(pages->property("selectedPageObject").value<QObject*>(), nullptr);
    EXPECT_TRUE(showsPictureThere());
}

TEST_F(PageViewTest, AddTextCreatesThenAppliesOnTheNextPress) {
    const QString path = tab.EditingPdf("editing.pdf");
    Show(path);
    tab.SetState("editMode", 1);
    PagesModel* model = tab.model();
    const auto empty = Find([&](int x, int y) {
        return !model->isInsideObject(0, x, y, 1) && !model->isInsideObject(0, x, y, 3) && y > 300;
    });
    ASSERT_TRUE(empty);
    QObject* colours = tab.Find("sideBar")->property("fontColorTable").value<QObject*>();
    const QVariant colour = Plain(colours->property("predefinedColorsModel")).toList().value(2);
    // The colour is chosen before the press, because the new text takes it when it is created.
    ASSERT_TRUE(DocumentHarness::Call(colours, "selectButtonByColor", {colour}).toBool());
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, *empty);
    QObject* control = pages->property("selectedPageObject").value<QObject*>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), "textPageObjectControl");
    EXPECT_TRUE(control->property("inputEnabled").toBool());
    auto* text = control->property("textObject").value<QQuickItem*>();
    ASSERT_NE(text, nullptr);
    // The click was in scene coordinates, while the text object's x and y belong to the page. The
    // rectangle is widened by 2 pixels because the scene point was rounded to whole pixels.
    const QPointF point = Page()->mapFromScene(*empty);
    EXPECT_TRUE(QRectF(text->x(), text->y(), text->width(), text->height()).adjusted(-2, -2, 2, 2).contains(point))
        << "at " << point.x() << ", " << point.y();
    EXPECT_EQ(text->property("fontColor").value<QColor>(), colour.value<QColor>());
    // The keys go to the window and reach the item with the focus, so they arrive in the text only
    // because the press has already enabled its input.
    for (const char letter : {'H', 'i'})
        QTest::keyClick(tab.window(), letter);
    // With a text open, a press on another empty place applies that text and does not start a new
    // one, so no object is selected afterwards.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, *empty + QPoint(0, 40));
    EXPECT_EQ(pages->property("selectedPageObject").value<QObject*>(), nullptr);
    // The typed text is in the page's text now.
    model->selectAllTextInPage(0);
    model->copySelectedTextToClipboard();
    const QString pageText = QGuiApplication::clipboard()->text();
    // The page's text is compared line by line, so the typed word must form a line of its own; the
    // same two letters inside a longer line do not count.
    EXPECT_TRUE(pageText.split('\n').contains("Hi")) << pageText.toStdString();
}

// The Text tool pressed on a line of the page takes that line at once: what is typed next goes
// into it, where the press fell.
TEST_F(PageViewTest, AddTextTypesIntoALineAtTheFirstPress) {
    Show(tab.EditingPdf("editing.pdf"));
    tab.SetState("editMode", 1);
    PagesModel* model = tab.model();
    // The search runs from the top, so the point falls on the first line of the page. That is why
    // the result is compared with the first fixture line at the end.
    const auto onLine = Find([&](int x, int y) { return model->isInsideObject(0, x, y, 3); });
    const auto empty = Find([&](int x, int y) {
        return !model->isInsideObject(0, x, y, 1) && !model->isInsideObject(0, x, y, 3) && y > 300;
    });
    ASSERT_TRUE(onLine && empty);
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, *onLine);
    QObject* control = pages->property("selectedPageObject").value<QObject*>();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->property("inputEnabled").toBool());
    for (const char letter : {'Z', 'q'})
        QTest::keyClick(tab.window(), letter);
    // The press beside the line ends the typing and writes the line to the page, which has to
    // happen before the text is copied.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, *empty);
    model->selectAllTextInPage(0);
    model->copySelectedTextToClipboard();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    const auto edited = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains("Zq"); });
    ASSERT_NE(edited, lines.end()) << lines.join(" | ").toStdString();
    // Taking the typed letters out must give back the original line. With Abc, a result of AZqbc
    // passes wherever the caret stood, but a lost letter or letters typed apart would fail.
    EXPECT_EQ(QString(*edited).remove("Zq"), Zarvel::Test::Fixtures::kEditingLines[0]);
}

namespace F = Zarvel::Test::Fixtures;

// The page-view document, whose page objects sit at known points.
class PageViewDocumentTest : public PageViewTest {
protected:
    // Show runs from SetUp here, so a fatal failure in it keeps the test body from running.
    void SetUp() override { Show(tab.PageViewPdf("pageview.pdf")); }
    // The page item of a row whose delegate exists.
    QQuickItem* PageAt(int row) const {
        // The list makes delegates only near the view, so a row far away gives null and callers
        // have to bring it close first.
        QQuickItem* delegate = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, row));
        return delegate ? delegate->findChild<QQuickItem*>("page") : nullptr;
    }
    // A point of a portrait page in points from its bottom left: in the page item's coordinates,
    // and in the scene's.
    QPointF InPage(int row, double x, double y) const {
        // The scale comes from the item's present size, so the result is right for the zoom of the
        // moment and stale after a change. On an item 306 by 396, the point (100, 692) becomes
        // (50, 50), as the y axis is turned over. The constants fit a portrait page of 612 by 792
        // alone.
        QQuickItem* page = PageAt(row);
        EXPECT_NE(page, nullptr) << row;
        return page ? QPointF(x * page->width() / 612, (792 - y) * page->height() / 792) : QPointF();
    }
    // The point may lie outside the window when that part of the page is scrolled away, which is
    // why several tests zoom out before they click.
    QPoint InScene(int row, double x, double y) const {
        QQuickItem* page = PageAt(row);
        return page ? page->mapToScene(InPage(row, x, y)).toPoint() : QPoint();
    }
    // A box is left, bottom, right, top, in points from the page's bottom left, so the centre can
    // go straight to InPage or InScene.
    static QPointF Centre(const double* box) { return {(box[0] + box[2]) / 2, (box[1] + box[3]) / 2}; }
};

TEST_F(PageViewDocumentTest, AClickOnTheLinkShowsItsPage) {
    const QPointF link = Centre(F::kPageViewLinkBox);
    const QPointF local = InPage(0, link.x(), link.y());
    // The model takes page item coordinates and the click scene coordinates. Asking the model
    // first tells a misplaced point apart from a link that does not respond.
    ASSERT_TRUE(tab.model()->isInsideLinkArea(0, local.x(), local.y()));
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, InScene(0, link.x(), link.y()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Current() == F::kPageViewLinkTarget; }, 3000)) << Current();
    EXPECT_EQ(RowAt(2), F::kPageViewLinkTarget) << "the linked page at the top";
}

TEST_F(PageViewDocumentTest, TypingIntoTheTextFieldReachesTheDocument) {
    const QPointF field = Centre(F::kPageViewFieldBox);
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, InScene(0, field.x(), field.y()));
    ASSERT_TRUE(pages->property("formFieldFocused").toBool());
    // Ab1 followed by Backspace leaves Ab, so the saved value shows that deleting reaches the
    // field as well as typing.
    for (const char letter : {'A', 'b', '1'})
        QTest::keyClick(tab.window(), letter);
    QTest::keyClick(tab.window(), Qt::Key_Backspace);
    DocumentHarness::Settle();
    // The typed value is applied to the document before saving, and it is then read from the
    // written file, so a value held by the view alone would not pass.
    tab.model()->applyChangesToPdf();
    const QString saved = tab.dir.filePath("filled.pdf");
    ASSERT_TRUE(WaitSaveAs(*tab.model(), saved));
    EXPECT_EQ(F::ReadFieldValue(saved.toStdString(), F::kPageViewFieldName), "Ab");
}

// The choice fields of a form with the mouse: a click on a combo box opens its options and a
// click on one chooses it; a click on a list box option chooses that option.
class PageViewFormTest : public PageViewDocumentTest {
protected:
    // This replaces the base fixture's SetUp and does not call it, so the form is the one document
    // opened.
    void SetUp() override {
        const QString path = tab.dir.filePath("form.pdf");
        ASSERT_TRUE(F::WriteFormPdf(path.toStdString()));
        Show(path);
        tab.Find("zoomItem")->setProperty("zoomValue", 50);
        // The zoom takes effect through the event loop. Clicking before the page has shrunk would
        // use points worked out from the old size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->height() < 600; }, 3000)) << "the fields in view";
        DocumentHarness::Settle();
    }
    // The offsets are in points from the widget's centre, with dy counting upwards as in InScene.
    // An unknown name gives the scene's origin and reports nothing.
    QPoint At(const char* widget, double dx = 0, double dy = 0) const {
        for (const auto& w : F::FormPageWidgets())
            if (std::string(widget) == w.name)
                return InScene(0, (w.left + w.right) / 2 + dx, (w.bottom + w.top) / 2 + dy);
        return {};
    }
    // The choice is read back from a saved copy and not from the view. Later calls in a test write
    // to the same file name, so the value belongs to the latest save.
    std::string Saved(const char* field) {
        const QString saved = tab.dir.filePath("chosen.pdf");
        EXPECT_TRUE(WaitSaveAs(*tab.model(), saved));
        return F::ReadFieldValue(saved.toStdString(), field);
    }
};

TEST_F(PageViewFormTest, AComboBoxOpensItsOptionsAndAClickChoosesOne) {
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, At("color"));
    ASSERT_TRUE(pages->property("formFieldFocused").toBool());
    QQuickItem* options = tab.Find("formChoiceList");
    ASSERT_NE(options, nullptr) << "the click opens the list";
    EXPECT_EQ(options->property("options").toStringList(), QStringList({"Red", "Green", "Blue"}));
    // Options count from 0, so 1 means the list opens with Green marked, and formChoice2 below is
    // Blue.
    EXPECT_EQ(options->property("chosen").toInt(), 1);
    QQuickItem* blue = tab.Find("formChoice2");
    ASSERT_NE(blue, nullptr);
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, blue->mapToScene({20, 12}).toPoint());
    DocumentHarness::Settle();
    EXPECT_EQ(tab.Find("formChoiceList"), nullptr) << "a pick closes the list";
    EXPECT_EQ(Saved("color"), "Blue");

    // A press elsewhere closes the list without a choice.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, At("color"));
    ASSERT_NE(tab.Find("formChoiceList"), nullptr);
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, InScene(0, 400, 300));
    DocumentHarness::Settle();
    EXPECT_EQ(tab.Find("formChoiceList"), nullptr);
    // Blue is the earlier pick, so closing the list without choosing must neither clear the value
    // nor put Green back.
    EXPECT_EQ(Saved("color"), "Blue");
    EXPECT_TRUE(tab.qml.messages.unexpected().isEmpty());
}

TEST_F(PageViewFormTest, AClickOnAListBoxOptionChoosesIt) {
    // The middle of an option's line: Helvetica 12 as MuPDF lays out the options, from the top
    // inside the border, the line's band reaching a quarter line below its base line.
    const double line = 12 * 1.116;
    // Works down from 30 points above the widget's centre, less 2 for the border. The band of
    // option n runs from n + 0.25 to n + 1.25 lines, hence n + 0.75 for its middle. A line is
    // 13.392 points, so option 1 is at 28 - 23.4, about 4.6 above the centre, and option 2 at 28 -
    // 36.8, about 8.8 below it.
    const auto option = [&](int n) { return At("size", 0, 30 - 2 - (n + 0.75) * line); };
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, option(2));
    DocumentHarness::Settle();
    EXPECT_EQ(Saved("size"), "Large");
    // The second choice goes back up the list and must replace the first, not join it.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, option(1));
    DocumentHarness::Settle();
    EXPECT_EQ(Saved("size"), "Medium");
    EXPECT_EQ(tab.Find("formChoiceList"), nullptr) << "a list box shows its own options";
}

TEST_F(PageViewDocumentTest, ACornerHandleScalesThePictureAboutTheOppositeCorner) {
    tab.SetState("editMode", 0);
    tab.Find("zoomItem")->setProperty("zoomValue", 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->height() < 600; }, 3000)) << "the picture in view";
    DocumentHarness::Settle();
    const double* m = F::kPageViewImageMatrix;
    // The matrix gives the left and bottom in m[4] and m[5] and the size in m[0] and m[3], so half
    // the size added gives the centre, away from the corners.
    QTest::mouseClick(tab.window(), Qt::LeftButton, {}, InScene(0, m[4] + m[0] / 2, m[5] + m[3] / 2));
    auto* control = pages->property("selectedPageObject").value<QQuickItem*>();
    ASSERT_NE(control, nullptr);
    auto* image = control->property("image").value<QQuickItem*>();
    ASSERT_NE(image, nullptr);
    const auto corner = [&](int sx, int sy) {  // -1 left or top, 1 right or bottom
        return QPointF(image->x() + (sx > 0 ? image->width() : 0), image->y() + (sy > 0 ? image->height() : 0));
    };
    const struct {
        const char* handle;
        int sx, sy;  // the dragged corner
    } cases[] = {{"rightBottomHandler", 1, 1}, {"leftTopHandler", -1, -1}, {"rightTopHandler", 1, -1},
                 {"leftBottomHandler", -1, 1}};
    // The cases resize one picture in turn, so the fixed corner, the width and the handle's place
    // are read anew in each pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        QQuickItem* handle = control->findChild<QQuickItem*>(c.handle);
        ASSERT_NE(handle, nullptr);
        // Negating both signs names the opposite corner: for the left top handle (-1, -1) the
        // corner that must stay is (1, 1), the right bottom.
        const QPointF fixed = corner(-c.sx, -c.sy);
        const double width = image->width();
        const QPoint at = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
        QTest::mousePress(tab.window(), Qt::LeftButton, {}, at);
        // The signs point the drag away from the picture at each corner, so the four cases all
        // enlarge it.
        QTest::mouseMove(tab.window(), at + QPoint(c.sx * 8, c.sy * 8));
        QTest::mouseMove(tab.window(), at + QPoint(c.sx * 16, c.sy * 16));
        QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, at + QPoint(c.sx * 16, c.sy * 16));
        // The drag covers 16 pixels, but the test asks only for more than 4, as the exact growth
        // depends on how the handle treats the proportions.
        EXPECT_GT(image->width(), width + 4);
        EXPECT_NEAR(corner(-c.sx, -c.sy).x(), fixed.x(), 1.5);
        EXPECT_NEAR(corner(-c.sx, -c.sy).y(), fixed.y(), 1.5);
    }
}

// A drag selects from the press to the mouse whichever way it goes: down or up, in small steps
// or a move a page, and after the mouse went past a page and came back.
TEST_F(PageViewDocumentTest, ADragAcrossPagesSelectsFromThePressToTheMouse) {
    // At this zoom several pages fit in the view, so a drag can cross them without scrolling.
    tab.Find("zoomItem")->setProperty("zoomValue", 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->height() < 300; }, 3000));
    DocumentHarness::Settle();
    DocumentHarness::Call(pages, "gotoPage", {2});
    DocumentHarness::Settle();
    // Page 1's last line in view too.
    list->setProperty("contentY", list->property("contentY").toDouble() - 0.9 * Page()->height() - 10);
    // InScene needs the delegates of these rows, and without one it would quietly give the scene's
    // origin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PageAt(1) != nullptr && PageAt(4) != nullptr; }, 3000));
    DocumentHarness::Settle();
    // The middle of page 2's second line and of page 4's first; page 3's second line and page 1's
    // third on the way.
    const double x = F::kTextLeft + 60;
    // Lines go down by the leading from the text's top, and 6 points up from the base line falls
    // within the letters.
    const QPoint a = InScene(2, x, F::kTextTop - F::kTextLeading + 6);
    const QPoint b = InScene(4, x, F::kTextTop + 6);
    const QPoint page3 = InScene(3, x, F::kTextTop - F::kTextLeading + 6);
    const QPoint page1 = InScene(1, x, F::kTextTop - 2 * F::kTextLeading + 6);
    const QRectF view(pages->mapToScene({0, 0}), QSizeF(pages->width(), pages->height()));
    // At one x, page1 is the highest of the four points and b the lowest, so with these two in
    // view the others are as well.
    ASSERT_TRUE(view.contains(page1) && view.contains(b)) << page1.y() << " " << b.y();
    // From y 100 to 107 this gives 102, 104 and 106; from 107 to 100 it gives 105, 103 and 101.
    // Multiplying by the step's sign lets one condition end both directions. The x stays that of
    // the start.
    const auto steps = [](QPoint from, QPoint to) {  // 2 px apart, without the ends
        std::vector<QPoint> points;
        const int step = to.y() > from.y() ? 2 : -2;
        for (int y = from.y() + step; (to.y() - y) * step > 0; y += step)
            points.push_back({from.x(), y});
        return points;
    };
    const auto join = [](std::vector<QPoint> first, const std::vector<QPoint>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const struct {
        const char* name;
        QPoint press;
        std::vector<QPoint> moves;
        QPoint release;
    } cases[] = {
        {"down in steps", a, steps(a, b), b},
        {"down a move a page", a, {page3}, b},
        {"up in steps", b, steps(b, a), a},
        {"up a move a page", b, {page3}, a},
        {"up past the press, then down over it", a, join(steps(a, page1), steps(page1, b)), b},
        {"up past the release page and back", b, join(steps(b, page1), steps(page1, a)), a},
    };
    // Holds the text of the first case, against which the others are compared, so a plain downward
    // drag must stay first in the table.
    QString down;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mousePress(tab.window(), Qt::LeftButton, {}, c.press);
        for (const QPoint& point : c.moves)
            QTest::mouseMove(tab.window(), point);
        // The mouse is moved to the release point first, so that the selection has followed it
        // there before the button goes up.
        QTest::mouseMove(tab.window(), c.release);
        QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, c.release);

        // Emptied first, so that a copy that does nothing gives no text instead of passing with
        // that of the case before.
        QGuiApplication::clipboard()->clear();
        tab.model()->copySelectedTextToClipboard();
        const QString text = QGuiApplication::clipboard()->text();
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6) << text.toStdString();
        // A full line has 13 characters, so a shorter one shows that the selection was cut at the
        // mouse and did not take the whole line.
        EXPECT_TRUE(lines[0].size() < 13 && QString("Page 3 line 2").endsWith(lines[0])) << lines[0].toStdString();
        EXPECT_EQ(lines.mid(1, 4), (QStringList{"Page 3 line 3", "Page 4 line 1", "Page 4 line 2", "Page 4 line 3"}));
        EXPECT_TRUE(lines[5].size() < 13 && QString("Page 5 line 1").startsWith(lines[5])) << lines[5].toStdString();
        // Both ends are the same symbols whichever end the press was.
        if (down.isEmpty())
            down = text;
        EXPECT_EQ(text, down);
    }
}

// Leaving a mode writes its pending edits; the control of an object already written goes too.
TEST_F(PageViewDocumentTest, LeavingAModeDeselectsTheWrittenObject) {
    // Edit and Annotation share the value 0 because they belong to two separate states, editMode
    // and annotationMode.
    enum { Edit = 0, Annotation = 0, None = 2 };
    const double* m = F::kPageViewImageMatrix;
    const QPointF highlight = Centre(F::kEditingHighlightBox);
    const struct {
        const char* what;
        const char* mode;  // the mode in which the object is selected
        QPointF at;
        const char* leave;  // the mode set to leave it
        int to;
    } cases[] = {
        {"Edit to None", "editMode", {m[4] + m[0] / 2, m[5] + m[3] / 2}, "editMode", None},
        {"Edit to Annotation", "editMode", {m[4] + m[0] / 2, m[5] + m[3] / 2}, "annotationMode", Annotation},
        {"Annotation to None", "annotationMode", highlight, "annotationMode", None},
        {"Annotation to Edit", "annotationMode", highlight, "editMode", Edit},
    };
    tab.Find("zoomItem")->setProperty("zoomValue", 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->height() < 600; }, 3000)) << "page 0 in view";
    DocumentHarness::Settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both states return to None first, so no mode or selection from the case before can help
        // or hide the present one.
        tab.SetState("editMode", None);
        tab.SetState("annotationMode", None);
        tab.SetState(c.mode, 0);
        QTest::mouseClick(tab.window(), Qt::LeftButton, {}, InScene(0, c.at.x(), c.at.y()));
        // Leaving the mode may destroy the control. The guarded pointer then turns null and the
        // last check is skipped, as a control that is gone cannot show.
        QPointer<QObject> control = pages->property("selectedPageObject").value<QObject*>();
        ASSERT_FALSE(control.isNull()) << "selected";
        tab.SetState(c.leave, c.to);
        DocumentHarness::Settle();
        EXPECT_EQ(pages->property("selectedPageObject").value<QObject*>(), nullptr);
        // -1 stands for no object. A missing key would read as 0, so it fails here and is not
        // taken for an empty selection.
        EXPECT_EQ(Plain(pages->property("selectedPageObjectIndex")).toMap().value("objectIndex").toInt(), -1);
        if (control) {
            EXPECT_FALSE(control->property("selected").toBool()) << "no control left showing";
        }
    }
}

// The list's top margin shows only at its beginning; its coming and going moves nothing.
TEST_F(PageViewDocumentTest, TheTopMarginShowsOnlyAtTheBeginning) {
    const auto contentY = [&] { return list->property("contentY").toDouble(); };
    const auto margin = [&] { return list->property("topMargin").toDouble(); };
    const QPoint middle = pages->mapToScene({pages->width() / 2, pages->height() / 2}).toPoint();
    // Three steps are more than the margin's height, so the view must stop at its upper limit.
    // With a top margin of 28, the list's beginning is at a contentY of -28.
    for (int step = 0; step < 3; ++step)
        DocumentHarness::Call(pages, "contentScrollUp");
    DocumentHarness::Settle();
    EXPECT_EQ(contentY(), -28) << "the margin above the first page";
    EXPECT_EQ(margin(), 28);
    // Steps from the first page's top off the beginning, across the margin's going, and back up
    // across its coming: each moves by its own amount, and the view stays where it was put.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"scroll steps", [&] { DocumentHarness::Call(pages, "contentScrollDown"); }},
        {"wheel notches", [&] { Wheel(middle, -120, Qt::NoModifier); }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        DocumentHarness::Call(pages, "gotoPage", {0});
        DocumentHarness::Settle();
        std::vector<double> seen;
        // The first step leaves the beginning and so includes the margin's removal. If that
        // shifted the view, the first distance would differ from the three after it.
        for (int i = 0; i < 4; ++i) {
            const double before = contentY();
            step();
            DocumentHarness::Settle();
            seen.push_back(contentY() - before);
            const double settled = contentY();
            DocumentHarness::Settle();
            EXPECT_EQ(contentY(), settled) << "no drift";
        }
        for (double moved : seen)
            EXPECT_EQ(moved, seen.front());
        EXPECT_GT(seen.front(), 0);
        EXPECT_EQ(margin(), 0) << "off the beginning";
        // The count of 20 ends the loop if the view gets stuck. From 240, steps of 60 give 180,
        // 120, 60 and 0, and the next stops at -28 instead of -60.
        for (int i = 0; i < 20 && contentY() > -28; ++i) {
            const double before = contentY();
            DocumentHarness::Call(pages, "contentScrollUp");
            DocumentHarness::Settle();
            EXPECT_EQ(contentY(), std::max(-28.0, before - 60));
        }
        EXPECT_EQ(contentY(), -28) << "back at the beginning";
        EXPECT_EQ(margin(), 28);
    }
}

// Resizing the page the user has scrolled into keeps the view where it is, long after opening.
TEST_F(PageViewDocumentTest, ResizingTheCurrentPageKeepsTheScrolledPlace) {
    const auto contentY = [&] { return list->property("contentY").toDouble(); };
    // One page starts landscape and the other portrait, so a quarter turn makes one taller and the
    // other lower.
    for (const int row : {F::kPageViewLandscapePage, 0}) {
        SCOPED_TRACE(row);
        DocumentHarness::Call(pages, "gotoPage", {row});
        // Two steps take the view's top off the page's top, so that a jump back there would show
        // in the last check.
        DocumentHarness::Call(pages, "contentScrollDown");
        DocumentHarness::Call(pages, "contentScrollDown");
        DocumentHarness::Settle();
        const double scrolled = contentY();
        const double height = Page()->height();
        tab.controller().rotatePages(tab.documentId(), {row}, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->height() != height; }, 3000)) << "turned";
        DocumentHarness::Settle();
        EXPECT_EQ(Current(), row);
        // Unlike a zoom, which keeps the place as a share of the page's height, turning a page
        // keeps contentY itself unchanged.
        EXPECT_EQ(contentY(), scrolled) << "not back at the page's top";
    }
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
