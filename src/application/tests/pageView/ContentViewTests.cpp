#include "DocumentHarness.h"

#include <AppUtils/StartupTrace.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

namespace Zarvel::PDF::QML::Testing {
namespace {

using Zarvel::Test::Fixtures::kAllPermissions;
namespace Permission = Zarvel::Test::Fixtures;

// These values cross into QML as plain integers, so they have to agree with the numbers used
// there. Inside the fixture the method PreviewMode() hides the name of this enum, but the
// enumerators stay usable.
enum PreviewMode { Original = 0, Fsp = 1, NoPreview = 2 };
enum SideBar { Disabled = 0, TextSideBar = 1, SearchSideBar = 2, HighlightSideBar = 3 };

// Opens a short text document for each test. Derived fixtures override SetUp to show another
// document, or none when the test has to choose it itself.
class ContentViewTest : public ::testing::Test {
protected:
    // Has no return value because the ASSERT macros need a void function. A failed one leaves only
    // Show; called from SetUp, it also keeps the test body from running.
    void Show(const QString& path) {
        view = tab.ShowContentView(path);
        ASSERT_NE(view, nullptr);
        content = tab.Object("contentView");
        pages = tab.Find("pagesView");
        thumbnails = tab.Find("thumbnailList");
        // The pages view can exist before its model has filled it, so the page count is awaited
        // before events are settled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->property("pagesCount").toInt() > 0; }, 3000));
        DocumentHarness::Settle();
    }
    void SetUp() override { Show(tab.TextPdf("text.pdf")); }
    int PreviewMode() const { return tab.State("previewMode").toInt(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(tab.window(), key, modifiers);
    }
    QObject* Flickable() { return DocumentHarness::Call(pages, "getFlickable").value<QObject*>(); }

    // Owns the engine, the scene and the documents. The pointers below lead into its scene and are
    // valid only while it lives.
    DocumentHarness tab;
    QQuickItem* view = nullptr;
    QObject* content = nullptr;
    QQuickItem* pages = nullptr;
    QQuickItem* thumbnails = nullptr;
};

// The page-view document: a link, a text field and a highlight on page 0, a landscape page.
class LoadingTest : public ContentViewTest {
protected:
    void SetUp() override { Show(tab.PageViewPdf("pageview.pdf")); }
    // Every thumbnail and page item made has its image, and each page item paints its own
    // number; false until the views that the preview mode shows hold some.
    bool ImagesShown(int mode) const {
        int previews = 0, painted = 0;
        for (int row = 0; row < Zarvel::Test::Fixtures::kPageViewPages; ++row) {
            // Only rows that have a delegate at the moment are found; the others are skipped, not
            // counted as missing.
            if (QQuickItem* preview = tab.Find(QString("previewItem%1").arg(row).toLatin1().constData())) {
                if (!preview->property("imageReady").toBool())
                    return false;
                ++previews;
            }
        }
        QObject* list = DocumentHarness::Call(pages, "getFlickable").value<QObject*>();
        // In the Fsp mode the pages view is transparent and disabled, so its pages are not
        // examined.
        for (int row = 0; mode != Fsp && row < Zarvel::Test::Fixtures::kPageViewPages; ++row) {
            QQuickItem* delegate = nullptr;
            // The list gives null for a row it has not instantiated, which is normal for pages out
            // of view.
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, row));
            auto* page = delegate ? delegate->findChild<QQuickItem*>("page") : nullptr;
            if (!page)
                continue;
            // The item shows its holder's image over the whole item.
            const auto holder = page->property("page").value<QPointer<UI::Page>>();
            // The holder is watched by a QPointer, so one already deleted gives an empty image and
            // the check fails for now; the caller asks again until its time is up.
            const QImage image = holder ? holder->GetImage() : QImage();
            // The image is scaled to the item's size before the number is read, because that is
            // how it appears on screen. The number counts from zero like the row: the delegate of
            // row 3 must read 3, so a page painted into the wrong delegate is caught.
            if (image.isNull() ||
                Zarvel::Test::Fixtures::ReadPageNumber(image.scaled(page->size().toSize())) != row)
                return false;
            ++painted;
        }
        // The counters keep an empty view from passing: with no delegates, both loops would find
        // nothing wrong. NoPreview needs no thumbnails and Fsp no pages, while Original needs at
        // least one of each.
        return (mode == NoPreview || previews > 0) && (mode == Fsp || painted > 0);
    }
};

TEST_F(LoadingTest, LoadsInEveryPreviewModeAndSideBarState) {
    // Three modes with four side bar states give twelve combinations. Original comes last, because
    // the view starts in it and the first step should already be a change.
    for (const int mode : {Fsp, NoPreview, Original}) {
        for (const int state : {TextSideBar, SearchSideBar, HighlightSideBar, Disabled}) {
            DocumentHarness::Call(content, "setPreviewState", {mode});
            DocumentHarness::Call(content, "setSideBarState", {state});
            DocumentHarness::Settle();
            EXPECT_EQ(content->property("sideBarState").toInt(), state);
            // The view also reports its side bar state to the tab around it, and the two must not
            // drift apart.
            EXPECT_EQ(tab.standIn("tabPageContent")->property("sideBarState").toInt(), state);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ImagesShown(mode); }, 5000)) << "mode " << mode << ", side bar " << state;
        }
        EXPECT_EQ(PreviewMode(), mode);
    }
    EXPECT_TRUE(tab.qml.messages.unexpected().isEmpty());
}

// The process's start-up trace ends with the first page on screen (in this test or an earlier
// one of the same process): the page drawn, then the frame that shows it. A later test's
// document may open before that frame, so its steps can come between.
TEST_F(ContentViewTest, TheFirstShownPageEndsTheStartupTrace) {
    ASSERT_TRUE(QTest::qWaitFor([] { return App::IsStartupTraceFinished(); }, 5000));
    const auto steps = App::StartupTraceSteps();
    // The step is searched by name and compared by time, since other steps may lie between it and
    // the last one.
    const auto drawn =
        std::find_if(steps.begin(), steps.end(), [](const auto& step) { return step.first == "first page drawn"; });
    ASSERT_NE(drawn, steps.end());
    EXPECT_EQ(steps.back().first, "first page painted");
    EXPECT_LE(drawn->second, steps.back().second);
}

// The tests' software scene draws no glow: a page shown has its outline in its place.
TEST_F(ContentViewTest, PagesAreOutlinedWhereNoGlowIsDrawn) {
    // Delegates are items of the list, not its QObject children.
    const std::function<bool(QQuickItem*)> outlined = [&outlined](QQuickItem* item) {
        // Searches the item tree depth first and stops at the first visible outline. The lambda
        // calls itself through the std::function, captured by reference because it is still empty
        // when the lambda is created.
        if (item->objectName() == "shadowOutline" && item->isVisible())
            return true;
        const auto children = item->childItems();
        return std::any_of(children.begin(), children.end(), outlined);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return outlined(pages); }, 5000));
}

TEST_F(ContentViewTest, FspAnimatesToFullWidthThenReturnsToThePreviousMode) {
    // The view is known here only as a QObject, so its signal has to be named by a string.
    QSignalSpy modeChanged(content, SIGNAL(viewModeChanged()));
    QElapsedTimer clock;
    clock.start();
    DocumentHarness::Call(content, "setPreviewState", {Fsp});
    ASSERT_TRUE(modeChanged.wait(3000));
    // The signal marks the end of the animation, not its start. A change that jumped to the final
    // width would arrive too early and fail here.
    EXPECT_GE(clock.elapsed(), 250);
    QQuickItem* fspBar = tab.Find("fspSideBar");
    // The thumbnails take what the other parts leave: in a view 1000 wide with a bar of 60, 1000 -
    // 42 - 60 = 898.
    EXPECT_EQ(thumbnails->width(), view->width() - 42 - fspBar->width());
    EXPECT_EQ(pages->opacity(), 0);
    EXPECT_FALSE(pages->isEnabled());

    DocumentHarness::Call(content, "toggleFsp");
    // The mode changes at once, while the widths are final only after the signal; hence the mode
    // is read before the wait and the width after it.
    EXPECT_EQ(PreviewMode(), Original);
    ASSERT_TRUE(modeChanged.wait(3000));
    EXPECT_EQ(thumbnails->width(), 205);

    DocumentHarness::Call(content, "setPreviewState", {NoPreview});
    ASSERT_TRUE(modeChanged.wait(3000));
    EXPECT_EQ(thumbnails->width(), 0);
    DocumentHarness::Call(content, "setPreviewState", {Fsp});
    // Toggled without waiting for the signal, so the mode to return to must already be remembered
    // when the change to Fsp begins. This time it is NoPreview, which shows that the way back is
    // not fixed to Original.
    DocumentHarness::Call(content, "toggleFsp");
    EXPECT_EQ(PreviewMode(), NoPreview);
}

// The tool bars of the edit and annotation modes are made when their mode first shows them,
// and the pages then start below them; the side bar's tools when it first shows.
TEST_F(ContentViewTest, PartsNotShownAtFirstAreMadeWhenFirstShown) {
    // Both mode properties use the same numbers here, so one pair of names serves for the two.
    enum { Edit = 0, None = 2 };
    EXPECT_EQ(tab.Find("fontColorTable"), nullptr);
    DocumentHarness::Call(content, "setSideBarState", {TextSideBar});
    DocumentHarness::Settle();
    const QQuickItem* colours = tab.Find("fontColorTable");
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(colours->isVisible());
    DocumentHarness::Call(content, "setSideBarState", {Disabled});

    const QQuickItem* toolbar = tab.Find("mainToolbar");
    ASSERT_NE(toolbar, nullptr);
    // The lower edge of the main tool bar is where the pages start while no second bar is shown.
    const qreal below = toolbar->y() + toolbar->height();
    struct Mode {
        const char* property;
        const char* toolBar;
    };
    for (const Mode mode : {Mode{"editMode", "subToolbar"}, Mode{"annotationMode", "annotationSubToolbar"}}) {
        SCOPED_TRACE(mode.toolBar);
        EXPECT_EQ(tab.Find(mode.toolBar), nullptr);
        tab.SetState(mode.property, Edit);
        DocumentHarness::Settle();
        const QQuickItem* bar = tab.Find(mode.toolBar);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        // The second bar pushes the pages down by its own height: with the main bar ending at 50
        // and a second one of 40, they start at 90. Leaving the mode hides that bar but keeps it,
        // so the same pointer is read again below.
        EXPECT_EQ(pages->y(), below + bar->height());
        tab.SetState(mode.property, None);
        DocumentHarness::Settle();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(pages->y(), below);
    }
    EXPECT_TRUE(tab.qml.messages.unexpected().isEmpty());
}

TEST_F(ContentViewTest, SearchSideBarHoldsAgainstDisablingAndLeavesAddText) {
    tab.SetState("editMode", 1);
    DocumentHarness::Call(content, "setSideBarState", {SearchSideBar});
    EXPECT_EQ(tab.State("editMode").toInt(), 0) << "adding text falls back to editing";
    // This request comes from the surrounding layout, not from the view itself. Disabled is
    // ignored while the search is open, but a change to another side bar goes through.
    QMetaObject::invokeMethod(tab.standIn("rootLayout"), "changeSideBarState", Q_ARG(QVariant, Disabled));
    EXPECT_EQ(content->property("sideBarState").toInt(), SearchSideBar);
    QMetaObject::invokeMethod(tab.standIn("rootLayout"), "changeSideBarState", Q_ARG(QVariant, TextSideBar));
    EXPECT_EQ(content->property("sideBarState").toInt(), TextSideBar);

    tab.SetState("isActiveView", false);
    DocumentHarness::Call(content, "setSideBarState", {Disabled});
    EXPECT_EQ(content->property("sideBarState").toInt(), TextSideBar) << "only the active view changes";
}

// The text and highlight side bars open at the first click of their modes: the page keeps its
// zoom and its place on screen, so the next click lands on what the mouse is over.
TEST_F(ContentViewTest, OpeningASideBarAtAClickKeepsThePageInPlace) {
    QQuickItem* zoom = tab.Find("zoomItem");
    ASSERT_NE(zoom, nullptr);
    // Asked anew at each use, since the layout changes between the calls and an item kept from
    // before might no longer be the current one.
    const auto page = [&] { return DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>(); };
    const struct {
        const char* what;
        std::function<void()> zoomIn;
    } cases[] = {
        {"fit to width", [&] { tab.SetState("zoomMode", 1); }},
        {"a page narrower than the view", [&] { zoom->setProperty("zoomValue", 40); }},
        {"a page wider than the view", [&] { zoom->setProperty("zoomValue", 300); }},
    };
    for (const auto& c : cases) {
        for (const int state : {TextSideBar, HighlightSideBar}) {
            SCOPED_TRACE(std::string(c.what) + (state == TextSideBar ? ", text" : ", highlight"));
            c.zoomIn();
            DocumentHarness::Settle();
            const int before = zoom->property("zoomValue").toInt();
            // The point is fixed on the page, turned into a scene position, and turned back after
            // the side bar has opened. On a page 600 wide it is (300, 40); if the page had slid by
            // 20, the same scene position would come back 20 off, well outside the tolerance of 1.
            const QPointF onPage(page()->width() / 2, 40);
            const QPointF mouse = page()->mapToScene(onPage);
            const double width = pages->width();
            DocumentHarness::Call(content, "setSideBarState", {state});
            DocumentHarness::Settle();
            ASSERT_LT(pages->width(), width) << "the side bar takes room from the view";
            EXPECT_EQ(zoom->property("zoomValue").toInt(), before);
            const QPointF under = page()->mapFromScene(mouse);
            EXPECT_NEAR(under.x(), onPage.x(), 1);
            EXPECT_NEAR(under.y(), onPage.y(), 1);
            // Closed again so that the next round also starts from the full width.
            DocumentHarness::Call(content, "setSideBarState", {Disabled});
            DocumentHarness::Settle();
        }
    }
    EXPECT_TRUE(tab.qml.messages.unexpected().isEmpty());
}

TEST_F(ContentViewTest, NavigationKeys) {
    DocumentHarness::Call(pages, "setFocus");
    const int last = pages->property("pagesCount").toInt() - 1;
    // Starts on the last page, where Page Down has nowhere to go and must neither wrap round nor
    // leave the range. From the first page the same key moves on by one.
    DocumentHarness::Call(pages, "gotoPage", {last});
    Key(Qt::Key_PageDown);
    EXPECT_EQ(pages->property("currentIndex").toInt(), last);
    Key(Qt::Key_Home);
    EXPECT_EQ(pages->property("currentIndex").toInt(), 0);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(pages->property("currentIndex").toInt(), 1);
    Key(Qt::Key_End);
    EXPECT_EQ(pages->property("currentIndex").toInt(), last);

    // Small enough for a page to fit: Up still scrolls by 60 in the continuous view.
    tab.Find("zoomItem")->setProperty("zoomValue", 25);
    const auto pageHeight = [&] {
        return DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>()->height();
    };
    // The new zoom reaches the page item only after a while, so its height is awaited before the
    // test relies on the page fitting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageHeight() < 300; }, 3000)) << pageHeight();
    ASSERT_FALSE(DocumentHarness::Call(pages, "contentHeightExceeded").toBool());
    // A page further down leaves room above it; at the top of the document Up could not scroll the
    // full 60.
    DocumentHarness::Call(pages, "gotoPage", {5});
    DocumentHarness::Settle();
    QObject* flickable = Flickable();
    const double before = flickable->property("contentY").toDouble();
    Key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(flickable->property("contentY").toDouble(), before - 60);
}

class EditableContentViewTest : public ContentViewTest {
protected:
    void SetUp() override { Show(tab.PageViewPdf("pages.pdf")); }
};

// Delete takes the selected picture off the page in the edit mode only.
TEST_F(EditableContentViewTest, DeleteRemovesTheSelectedPictureOnlyInAnEditMode) {
    // The position of the picture is found by probing the page in steps of 8, row by row, until
    // the model reports an object. Starting at 4 matters: a QPoint of (0, 0) counts as null, which
    // here means that nothing was found yet.
    PagesModel* model = tab.model();
    auto* page = DocumentHarness::Call(pages, "getCurrentPageItemInstance").value<QQuickItem*>();
    QPoint picture;
    for (int y = 4; y < page->height() && picture.isNull(); y += 8)
        for (int x = 4; x < page->width() && picture.isNull(); x += 8)
            if (model->isInsideObject(0, x, y, 1))
                picture = QPoint(x, y);
    ASSERT_FALSE(picture.isNull());
    // Selects the picture as a user would, by a click in the edit mode. The page is scrolled
    // first, because the click needs a spot inside the window, and the point is mapped to the
    // scene only after that, when the page has its final place.
    const auto selectPicture = [&] {
        tab.SetState("editMode", 0);
        DocumentHarness::Settle();
        DocumentHarness::Call(pages, "showDestination", {0, 0, picture.y() - 100, 0});
        DocumentHarness::Settle();
        QTest::mouseClick(tab.window(), Qt::LeftButton, {}, page->mapToScene(picture).toPoint());
        return DocumentHarness::Call(pages, "isImageTransformItemSelected").toBool();
    };
    // Pending changes are written to the document before the lookup, so the answer reflects a
    // deletion already carried out.
    const auto pictureOnPage = [&] {
        model->applyChangesToPdf();
        return model->isInsideObject(0, picture.x(), picture.y(), 1);
    };

    ASSERT_TRUE(selectPicture());
    tab.SetState("editMode", 2);
    ASSERT_EQ(tab.State("annotationMode").toInt(), 2);
    // The selected object is remembered before the key press, so that the test can tell the same
    // selection from a new one.
    QObject* control = pages->property("selectedPageObject").value<QObject*>();
    Key(Qt::Key_Delete);
    EXPECT_EQ(pages->property("selectedPageObject").value<QObject*>(), control) << "the selection stays";
    EXPECT_TRUE(pictureOnPage()) << "nothing deleted outside the edit modes";

    // The picture is selected again because the mode was left in between; selectPicture goes back
    // to the edit mode first.
    ASSERT_TRUE(selectPicture());
    Key(Qt::Key_Delete);
    EXPECT_EQ(pages->property("selectedPageObject").value<QObject*>(), nullptr);
    EXPECT_FALSE(pictureOnPage());
}

TEST_F(ContentViewTest, WindowZoomReachesOnlyTheActiveTab) {
    DocumentHarness other;
    ASSERT_NE(other.ShowContentView(other.TextPdf("other.pdf")), nullptr);
    QQuickItem* zoom = tab.Find("zoomItem");
    QQuickItem* otherZoom = other.Find("zoomItem");
    ASSERT_TRUE(zoom && otherZoom);
    // Read from the first tab but used for both: the two documents are generated alike and open at
    // the same zoom.
    const int start = zoom->property("zoomValue").toInt();
    other.SetState("isActiveView", false);
    QMetaObject::invokeMethod(tab.standIn("applicationWindow"), "zoomIn");
    QMetaObject::invokeMethod(other.standIn("applicationWindow"), "zoomIn");
    EXPECT_GT(zoom->property("zoomValue").toInt(), start);
    EXPECT_EQ(otherZoom->property("zoomValue").toInt(), start);
}

// Shows nothing in SetUp, because the test needs a document with restricted permissions and opens
// it itself.
class ProtectedContentViewTest : public ContentViewTest {
protected:
    void SetUp() override {}
};

TEST_F(ProtectedContentViewTest, CtrlEOnAnEditProtectedDocumentSaysSo) {
    // Clears the one permission to modify and leaves all the others, so the refusal can only come
    // from that one.
    Show(tab.ProtectedPdf("locked.pdf", kAllPermissions & ~Permission::Modify));
    DocumentHarness::Call(pages, "setFocus");
    Key(Qt::Key_E, Qt::ControlModifier);
    QObject* error = tab.Object("ErrorDialogStandIn");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->property("descriptionText").toString(), "File is protected");
    EXPECT_TRUE(error->property("opened").toBool());
    // The outer list holds the recorded calls and each inner list the arguments of one call:
    // exactly one call, with the argument 1.
    EXPECT_EQ(tab.Calls("statisticsController", "trackOperationWithProtectedFileNotification"),
              (QVariantList{QVariantList{1}}));
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing
