/*
 * Checks how a page item follows the page it is given: which child controls it makes for the
 * page's objects, when it keeps, hides or replaces them, what it paints, and when it gives the
 * page back. Pages reach the item as a QPointer inside a QVariant through setPage. Setting one
 * activates the page, and the tests watch StopInfoFetching to see that this activation is returned
 * exactly once. Some effects arrive through queued events or deferred deletion, so tests call
 * Settle before checking them. Painting is checked by placing the item in a window and grabbing
 * it.
 */
#include "ViewTestSupport.h"

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/BusinessLogic/ImagePageObject.h>
#include <Foliandra/View/HighlightItem.h>
#include <Foliandra/View/ImageTransformItem.h>
#include <Foliandra/View/ItemObjectNames.h>
#include <Foliandra/View/PageItem.h>
#include <Foliandra/View/TextHighlightItem.h>
#include <Foliandra/View/TextTransformItem.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::PDF::QML;

// Type 0: an object no control shows.
class PlainObject : public PageObject {
public:
    PlainObject() : PageObject(QMatrix(), State::New) {}
    bool IsModified() const override { return false; }
};

// Queued reports may post further ones: run them all, then the deferred deletions.
void Settle() {
    // A fixed number of passes lets handlers post follow-up events without risking an endless
    // loop.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The passes above do not deliver DeferredDelete events, so objects given to deleteLater()
    // would linger without this explicit call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QVariant Value(UI::Page* page) { return QVariant::fromValue(QPointer<UI::Page>(page)); }

// A window whose scene shows the item as the page view's scene does. An offscreen window gives
// no grab of its own: the item grabs itself.
class Scene {
public:
    explicit Scene(PageItem& item) : item_(item) {
        window_.resize(400, 500);
        item_.setParentItem(window_.contentItem());
        window_.show();
    }
    // The item belongs to the caller and must outlive the scene. It leaves the window's scene
    // here, before window_ is destroyed.
    ~Scene() { item_.setParentItem(nullptr); }

    QImage Shown() {
        // The grab finishes asynchronously, so the result has to be kept until its ready signal
        // arrives. A null result means that no grab could be started, and the empty image then
        // fails the caller's colour check.
        const QSharedPointer<QQuickItemGrabResult> grab = item_.grabToImage();
        if (!grab)
            return {};
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        EXPECT_TRUE(ready.wait(5000));
        return grab->image();
    }

private:
    PageItem& item_;
    QQuickWindow window_;
};

// Page objects of every type, indexes 0 to 5: plain, image, selection, text, search, highlight.
std::unique_ptr<UI::Page> FullPage(std::shared_ptr<IFontProvider> fonts, int index = 0) {
    auto page = MakePage(300, 400, Rotation0, index);
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    // The order of these calls fixes the indexes that the tests rely on, such as GetPageObject(1)
    // for the image and 3 for the text. A new object belongs at the end.
    page->AddPageObject(new PlainObject());
    page->AddPageObject(new ImagePageObject(nullptr, picture, QMatrix(40, 0, 0, 20, 50, 300)));
    page->AddPageObject(new HighlightTextPageObject(PageObject::State::New, PageObject::TextSelection));
    page->AddPageObject(new TextPageObject(fonts, MakeTextModel(L"abc", 50, 200), nullptr));
    page->AddPageObject(new HighlightTextPageObject(PageObject::State::New, PageObject::SearchResults));
    page->AddPageObject(new HighlightPageObject({QRectF(60, 100, 50, 10)}, Qt::yellow, QMatrix()));
    return page;
}

// Child items by object name, with their ids (-1 for those without).
std::multimap<QString, int> Controls(const QQuickItem& item) {
    // A multimap, because several highlights on one page share an object name.
    std::multimap<QString, int> controls;
    for (QQuickItem* child : item.childItems()) {
        const QVariant id = child->property("id");
        controls.emplace(child->objectName(), id.isValid() ? id.toInt() : -1);
    }
    return controls;
}

// Whether the holder had exactly one activation: one Deactivate gives it back.
bool HadOneActivation(UI::Page& page) {
    // Were two activations outstanding, a single Deactivate would not stop the fetching and the
    // spy would stay empty. The call takes the holder's activation away, so it belongs at the end
    // of a test.
    QSignalSpy stopped(&page, &UI::Preview::StopInfoFetching);
    page.Deactivate();
    return stopped.count() == 1;
}

class PageItemTest : public ::testing::Test {
protected:
    std::shared_ptr<FixedFontProvider> fonts = std::make_shared<FixedFontProvider>();
    // Must stay declared after fonts: members are initialised in order, and FullPage hands the
    // provider to the text object.
    std::unique_ptr<UI::Page> page = FullPage(fonts);
};

TEST_F(PageItemTest, FirstPageMakesOneControlPerEditableObject) {
    PageItem item;
    QSignalSpy created(&item, &PageItem::createControls);
    item.setPage(Value(page.get()));

    // The plain object at index 0 gets no control. Selection and search items carry no id and show
    // as -1; the others carry the index of their object.
    const std::multimap<QString, int> expected = {
        {ObjectNames::kImageTransform, 1}, {ObjectNames::kTextSelection, -1}, {ObjectNames::kTextTransform, 3},
        {ObjectNames::kSearchResults, -1}, {ObjectNames::kHighlightAnnotation, 5}};
    EXPECT_EQ(Controls(item), expected);
    EXPECT_NE(qobject_cast<HighlightItem*>(item.findChild<QObject*>(ObjectNames::kHighlightAnnotation)), nullptr);
    EXPECT_NE(qobject_cast<TextHighlightItem*>(item.findChild<QObject*>(ObjectNames::kSearchResults)), nullptr);
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(item.size(), QSizeF(300, 400));
    EXPECT_EQ(item.page().value<QPointer<UI::Page>>(), page.get());
    EXPECT_TRUE(HadOneActivation(*page));
}

TEST_F(PageItemTest, SamePageAgainKeepsControlsAndHidesAppliedAndRemovedOnes) {
    PageItem item;
    item.setPage(Value(page.get()));
    // Kept as pointers, so the comparison below also fails if the controls are rebuilt as equal
    // ones.
    const QList<QQuickItem*> before = item.childItems();

    page->GetPageObject(1)->ApplyToPage();
    page->GetPageObject(3)->Remove();
    item.setPage(Value(page.get()));

    EXPECT_EQ(item.childItems(), before);
    EXPECT_FALSE(item.findChild<ImageTransformItem*>()->isVisible());
    EXPECT_FALSE(item.findChild<TextTransformItem*>()->isVisible());
    EXPECT_TRUE(item.findChild<HighlightItem*>()->isVisible());
    // Setting the same page twice must not activate it twice.
    EXPECT_TRUE(HadOneActivation(*page));
}

TEST_F(PageItemTest, PageOfAnotherIndexReplacesTheChildren) {
    PageItem item;
    item.setPage(Value(page.get()));
    // QPointers turn null on deletion, which is how the end of the old children is seen after
    // Settle.
    std::map<QString, QPointer<QQuickItem>> old;
    for (QQuickItem* child : item.childItems()) {
        old[child->objectName()] = child;
    }
    // Index 1 instead of 0 is what makes this a different page to the item.
    auto other = MakePage(200, 100, Rotation0, 1);
    QImage picture(4, 4, QImage::Format_ARGB32);
    other->AddPageObject(new ImagePageObject(nullptr, picture, QMatrix(10, 0, 0, 10, 5, 5)));
    QSignalSpy oldStopped(page.get(), &UI::Preview::StopInfoFetching);

    item.setPage(Value(other.get()));

    // Checked before Settle on purpose: these controls lose their parent item during setPage
    // itself, while the two below remain children until the deferred deletion runs.
    for (const char* gone : {ObjectNames::kImageTransform, ObjectNames::kTextTransform, ObjectNames::kSearchResults}) {
        EXPECT_EQ(old[gone]->parentItem(), nullptr) << gone << " leaves the scene at once";
    }
    for (const char* later : {ObjectNames::kTextSelection, ObjectNames::kHighlightAnnotation}) {
        EXPECT_EQ(old[later]->parentItem(), &item) << later << " stays until its deletion";
    }
    // The old page gets its activation back during setPage, without waiting for queued events.
    EXPECT_EQ(oldStopped.count(), 1);
    Settle();
    for (const auto& entry : old) {
        EXPECT_TRUE(entry.second.isNull()) << entry.first.toStdString();
    }
    EXPECT_EQ(Controls(item), (std::multimap<QString, int>{{ObjectNames::kImageTransform, 0}}));
    EXPECT_EQ(item.size(), QSizeF(200, 100));
}

TEST_F(PageItemTest, ObjectWithANewIndexAppearsOnTheNextSet) {
    PageItem item;
    item.setPage(Value(page.get()));
    page->AddPageObject(new HighlightPageObject({QRectF(10, 10, 5, 5)}, Qt::red, QMatrix()));
    // Adding an object does not create a control by itself; the next setPage does.
    EXPECT_EQ(Controls(item).count(ObjectNames::kHighlightAnnotation), 1u);
    item.setPage(Value(page.get()));
    const auto controls = Controls(item);
    const auto highlights = controls.equal_range(ObjectNames::kHighlightAnnotation);
    std::vector<int> ids;
    // Entries with equal keys keep their insertion order, so the ids come out in the order of the
    // child items.
    for (auto it = highlights.first; it != highlights.second; ++it) {
        ids.push_back(it->second);
    }
    EXPECT_EQ(ids, (std::vector<int>{5, 6}));
    EXPECT_EQ(controls.count(ObjectNames::kTextSelection), 1u) << "no second selection item";
}

TEST_F(PageItemTest, ViewSizeReports) {
    PageItem item;
    item.setPage(Value(page.get()));
    // Lets the reports queued by the first setPage run before the spy starts counting.
    Settle();
    QSignalSpy resized(&item, &PageItem::sizeChanged);

    emit page->ViewSizeChanged();
    Settle();
    EXPECT_EQ(resized.count(), 0) << "same size";

    // The new box is 0 wide and 300 high: the width stays 300, the height drops from 400 to 300,
    // and one signal reports the change.
    page->UpdatePageData(Rotation0, QRectF(0, 0, 0, 300));
    Settle();
    EXPECT_EQ(item.size(), QSizeF(300, 300)) << "a width of 0 is left alone";
    EXPECT_EQ(resized.count(), 1);
}

TEST_F(PageItemTest, ShowsTheImageOrWhiteAndIgnoresValuesWithoutAPage) {
    PageItem item;
    // With no page to take a size from, the item needs one of its own before it can be grabbed.
    item.setSize({10, 10});
    Scene scene(item);
    // The item is opaque: what it leaves undrawn would show what an earlier frame left there.
    EXPECT_EQ(scene.Shown().pixelColor(5, 5), QColor(Qt::white)) << "no page: blank";
    item.setPage(Value(page.get()));
    EXPECT_EQ(scene.Shown().pixelColor(150, 200), QColor(Qt::white));

    for (const QColor& color : {QColor(Qt::green), QColor(Qt::red)}) {
        QImage image(30, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        page->SetImage(image);
        // The image is 30 × 40 and the item 300 × 400, so a point this near the far corner has the
        // colour only if the image is stretched.
        EXPECT_EQ(scene.Shown().pixelColor(290, 390), color) << "stretched over the item; a new image replaces the last";
    }

    // A value of another type, an empty value and a null page pointer: each leaves the current
    // page in place.
    for (const QVariant& value : {QVariant(5), QVariant(), QVariant::fromValue(QPointer<UI::Page>())}) {
        item.setPage(value);
        EXPECT_EQ(item.page().value<QPointer<UI::Page>>(), page.get());
    }
    auto unnumbered = MakePage(10, 10, Rotation0, -1);
    item.setPage(Value(unnumbered.get()));
    EXPECT_EQ(item.page().value<QPointer<UI::Page>>(), page.get()) << "a page of index -1 is refused";
}

TEST_F(PageItemTest, DestroyingOrReleasingGivesThePageBack) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "release" : "destroy");
        auto item = std::make_unique<PageItem>();
        item->setPage(Value(page.get()));
        QImage image(30, 40, QImage::Format_ARGB32);
        image.fill(Qt::green);
        page->SetImage(image);
        QSignalSpy stopped(page.get(), &UI::Preview::StopInfoFetching);
        if (release) {
            // The scene lives in this inner block so that the item is detached from the window
            // before it is destroyed below.
            Scene scene(*item);
            EXPECT_EQ(scene.Shown().pixelColor(150, 200), QColor(Qt::green));
            item->release();
            Settle();
            EXPECT_TRUE(item->childItems().isEmpty());
            EXPECT_FALSE(item->page().isValid());
            EXPECT_EQ(scene.Shown().pixelColor(150, 200), QColor(Qt::white)) << "no stale page";
        }
        item.reset();
        Settle();
        // After release() the destructor must not give the page back a second time, so the count
        // is 1 on both paths.
        EXPECT_EQ(stopped.count(), 1);
    }
}

TEST_F(PageItemTest, PageDestroyedBeforeQueuedReports) {
    PageItem item;
    item.setPage(Value(page.get()));
    // Both reports are still queued when the page is destroyed, so their handlers run in Settle
    // with the page already gone.
    emit page->ViewSizeChanged();
    emit page->ImageChanged();
    page.reset();
    Settle();
    EXPECT_FALSE(item.page().isValid());
    Scene scene(item);
    EXPECT_EQ(scene.Shown().pixelColor(5, 5), QColor(Qt::white));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
