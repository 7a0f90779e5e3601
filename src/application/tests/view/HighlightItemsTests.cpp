/*
 * Checks the items that draw highlights over a page, by painting them into an image and reading
 * pixels, and by sending mouse events and following the objects behind them. Page coordinates run
 * upwards and item coordinates downwards, so on a page 800 high a page y of 710 lies at 90 in the
 * item. The items follow their object's change signals, and those tied to an object or page that
 * ends delete themselves later, which Settle brings about.
 */
#include "ViewTestSupport.h"

#include <Foliandra/BusinessLogic/HighlightPageObject.h>
#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>
#include <Foliandra/View/HighlightItem.h>
#include <Foliandra/View/ItemObjectNames.h>
#include <Foliandra/View/PageItem.h>
#include <Foliandra/View/TextHighlightItem.h>

#include <Pagiron/ITextObject.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QSignalSpy>

#include <cmath>

namespace Zarvel::PDF::Testing {
namespace {

using namespace Zarvel::PDF::QML;

// Queued reports may post further ones: run them all, then the deferred deletions.
void Settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Deferred deletions are not handled by processEvents outside a running event loop, so they
    // are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The menu stand-in among the item's children.
QObject* MenuOf(const QObject& item) {
    for (QObject* child : item.findChildren<QObject*>()) {
        // The menu is recognised by a property of its own, since it is created from QML and has no
        // C++ type to search for.
        if (child->metaObject()->indexOfProperty("popupCount") >= 0) {
            return child;
        }
    }
    return nullptr;
}

// Painting half-transparent colours rounds the channels, so a small difference in each is
// accepted.
bool Near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

class MenuTest : public ::testing::Test {
protected:
    QmlParent scene;
    // References into the scene, which is declared first and so outlives the page below.
    Zarvel::Test::QmlTestEngine& engine = scene.engine;
    std::unique_ptr<QQuickItem>& parent = scene.parent;
    std::unique_ptr<UI::Page> page = MakePage(600, 800);
};

class HighlightItemTest : public MenuTest {
protected:
    HighlightItemTest() {
        // The boxes lie at y 700 to 710 and 680 to 690, counted upwards from the bottom of the
        // page. Together they span x 100 to 210.
        highlight = new HighlightPageObject({QRectF(100, 700, 50, 10), QRectF(150, 700, 60, 10), QRectF(100, 680, 80, 10)},
                                            Qt::yellow, QMatrix());
        page->AddPageObject(highlight.data());
    }
    std::unique_ptr<HighlightItem> Make() {
        return std::make_unique<HighlightItem>(QPointer<HighlightPageObject>(highlight), QPointer<UI::Page>(page.get()),
                                               parent.get());
    }
    void Press(QQuickItem& item, Qt::MouseButton button, QMouseEvent* out = nullptr) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&item, &event);
        if (out) {
            *out = event;
        }
    }
    // Turns null when the object is deleted, as one test does on purpose.
    QPointer<HighlightPageObject> highlight;
};

TEST_F(HighlightItemTest, CoversTheMappedRectanglesAndPaintsThemDashed) {
    auto item = Make();
    EXPECT_EQ(item->objectName(), ObjectNames::kHighlightAnnotation);
    EXPECT_EQ(item->id(), 0);
    // The union is x 100 to 210 and y 680 to 710. Turned over on the 800 high page it starts at 90
    // and is 30 high; a margin of 1 on each side gives 99, 89, 112 and 32.
    EXPECT_EQ(QRectF(item->position(), item->size()), QRectF(99, 89, 112, 32));
    EXPECT_TRUE(item->isVisible());

    const QImage image = Paint(*item);
    const QColor fill(255, 255, 0, 102);
    // Image points are relative to the item at (99, 89). The first, (20, 6), is page point (119,
    // 705) in the first box; the others lie in the second and third.
    for (QPoint inside : {QPoint(20, 6), QPoint(90, 6), QPoint(40, 26)}) {
        EXPECT_TRUE(Near(image.pixelColor(inside), fill)) << inside.x() << "," << inside.y();
    }
    // This is page point (199, 685): inside the union, but to the right of the lower box, which
    // ends at 180.
    EXPECT_EQ(qAlpha(image.pixel(100, 26)), 0) << "between the rectangles nothing is painted";
    int dashes = 0;
    int gaps = 0;
    // Row 1 is the upper edge of the first box. The range stays clear of its corners at 1 and 51,
    // where other lines would disturb the count.
    for (int x = 3; x < 49; ++x) {
        const QColor pixel = image.pixelColor(x, 1);
        (Near(pixel, QColor("#1396fe"), 10) ? dashes : gaps)++;
    }
    EXPECT_GT(dashes, 5);
    EXPECT_GT(gaps, 5);
}

TEST_F(HighlightItemTest, ColourRemoveAndSelect) {
    auto item = Make();
    item->setColor(QColor(255, 0, 0));
    // The given colour was opaque; the item keeps its hue but sets the alpha to 102.
    EXPECT_EQ(item->getColor(), QColor(255, 0, 0, 102));
    EXPECT_TRUE(Near(Paint(*item).pixelColor(20, 6), QColor(255, 0, 0, 102)));

    item->remove();
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(highlight->GetState(), PageObject::State::Removed);
    // Selecting brings a removed highlight back, as a changed object rather than a new one.
    item->select();
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(highlight->GetState(), PageObject::State::Changed);
}

TEST_F(HighlightItemTest, RightPressOpensTheMenuWhoseRemoveRemoves) {
    auto item = Make();
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item.get(), &left);
    EXPECT_FALSE(left.isAccepted()) << "a left press goes on to the items below";
    EXPECT_EQ(MenuOf(*item), nullptr) << "made at the first right press";

    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item.get(), &right);
    EXPECT_TRUE(right.isAccepted());
    QObject* menu = MenuOf(*item);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->property("popupCount").toInt(), 1);

    // Invoking a signal emits it, just as choosing the entry in the menu would.
    QMetaObject::invokeMethod(menu, "removeRequested");
    EXPECT_EQ(highlight->GetState(), PageObject::State::Removed);
    EXPECT_FALSE(item->isVisible());
}

TEST_F(HighlightItemTest, FollowsTheObjectAndGoesWithIt) {
    auto item = Make();
    highlight->Scale(2, 1, 0);
    highlight->Translate(10, -20);
    // Sent by hand after both changes, so the item takes up the final geometry.
    emit highlight->objectChanged();
    // x from 2·100 + 10 to 2·210 + 10, y (down) from 800 - 710 + 20 to 800 - 680 + 20.
    EXPECT_EQ(QRectF(item->position(), item->size()), QRectF(209, 109, 222, 32));

    // The item deletes itself once its object is gone, so the unique_ptr has to give it up first
    // or it would be deleted twice.
    QPointer<HighlightItem> guarded = item.release();
    delete highlight.data();
    // The item outlives its object for a moment. Until the deferred deletion runs, calls on it
    // must find no object and do nothing.
    EXPECT_EQ(guarded->id(), -1);
    EXPECT_FALSE(guarded->getColor().isValid());
    guarded->remove();
    Settle();
    EXPECT_TRUE(guarded.isNull());
}

TEST_F(HighlightItemTest, BrokenMenuFileLeavesNoMenu) {
    // Redirected before the first right press, since that is when the menu would be loaded.
    engine.redirect("HighlightItemContextMenu.qml", QUrl("qrc:/viewtests/Broken.qml"));
    auto item = Make();
    EXPECT_EQ(MenuOf(*item), nullptr);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item.get(), &right);
    // Both ways to the menu are tried, the mouse press and the direct call; neither may crash
    // without one.
    item->showContextMenu();
    EXPECT_TRUE(item->isVisible());
}

TEST(HighlightItemWithoutObject, BehavesAsForADestroyedHighlight) {
    HighlightItem item;
    item.setSize({20, 20});
    EXPECT_EQ(item.id(), -1);
    EXPECT_FALSE(item.getColor().isValid());
    item.setColor(Qt::red);
    item.remove();
    item.select();
    item.showContextMenu();
    EXPECT_EQ(qAlpha(Paint(item).pixel(10, 10)), 0);
}

// Symbols one unit box each, in a row on the baseline y.
class SymbolRow : public ITextObject {
public:
    explicit SymbolRow(std::vector<Box> boxes) : boxes(std::move(boxes)) {}
    TransformMatrix GetTransform() const override { return {}; }
    int GetSymbolCount() const override { return static_cast<int>(boxes.size()); }
    SymbolDesc GetSymbol(int index) const override {
        // Uses at(), so an index outside the row throws instead of reading past the end.
        const Box& box = boxes.at(static_cast<size_t>(index));
        return SymbolDesc{index, 'a', box.bottom, box};
    }
    std::wstring GetText(int, int) const override { return L""; }
    std::vector<Box> boxes;
};

// Tells how many connections the selection's change signal has.
class CountedSelection : public HighlightTextPageObject {
public:
    CountedSelection() : HighlightTextPageObject(State::New, TextSelection) {}
    // receivers() is protected in QObject, which is why counting needs a subclass.
    int ChangeReceivers() const { return receivers(SIGNAL(highlightChanged())); }
};

class TextHighlightItemTest : public MenuTest {
protected:
    TextHighlightItemTest() {
        selection = new CountedSelection();
        // Three boxes side by side, 20 wide: x 100 to 160 and page y 700 to 710, so y 90 to 100 in
        // the item at scale 1.
        selection->SetTextProvider(std::make_shared<SymbolRow>(std::vector<Box>{
            {100, 710, 120, 700}, {120, 710, 140, 700}, {140, 710, 160, 700}}));
        page->AddPageObject(selection.data());
    }
    QPointer<CountedSelection> selection;
};

TEST_F(TextHighlightItemTest, OverlapKeepsTheColourAndFollowsZoom) {
    TextHighlightItem item(page.get(), PageObject::TextSelection, parent.get());
    EXPECT_EQ(item.objectName(), ObjectNames::kTextSelection);
    EXPECT_EQ(item.size(), QSizeF(600, 800));
    const QColor color(0, 0, 255, 102);
    // Symbols 0 and 1 cover x 100 to 140, symbols 1 and 2 cover 120 to 160. They share the middle
    // box, so the pixel at 130 belongs to both.
    selection->AddHighlight(0, 1, color);
    selection->AddHighlight(1, 2, color);
    QImage image = Paint(item);
    EXPECT_TRUE(Near(image.pixelColor(110, 95), color));
    // Painting the two one over the other would raise the alpha from 102 to about 163.
    EXPECT_EQ(image.pixelColor(130, 95), image.pixelColor(110, 95)) << "the overlap is not darker";
    EXPECT_TRUE(Near(image.pixelColor(150, 95), color));
    EXPECT_EQ(qAlpha(image.pixel(170, 95)), 0);

    page->SetPageScale(2);
    parent->setSize({1200, 1600});
    EXPECT_EQ(item.size(), QSizeF(1200, 1600));
    image = Paint(item);
    // At scale 2 this is the point (150, 95) of before, in the last box. The old point (130, 95)
    // now falls at (65, 47.5), left of the row.
    EXPECT_TRUE(Near(image.pixelColor(300, 190), color));
    EXPECT_EQ(qAlpha(image.pixel(130, 95)), 0);
}

TEST_F(TextHighlightItemTest, PaintsNothingWithoutRectanglesOrRecords) {
    TextHighlightItem item(page.get(), PageObject::TextSelection, parent.get());
    EXPECT_EQ(Paint(item).pixelColor(130, 95).alpha(), 0) << "no records";
    // A record without symbols is still counted but has no rectangle, so the painter must cope
    // with an empty one.
    selection->AddHighlight(-1, -1, Qt::blue);
    ASSERT_EQ(selection->GetHighlightCount(), 1);
    const QImage image = Paint(item);
    // Samples the whole item in steps of 7, finer than a symbol box of 20 by 10, so a stray box
    // would be hit.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
        }
    }
}

TEST_F(TextHighlightItemTest, PageWritesAndThePagesEnd) {
    // A plain pointer, because the item deletes itself when the page ends.
    auto* item = new TextHighlightItem(page.get(), PageObject::TextSelection, parent.get());
    QPointer<TextHighlightItem> guarded(item);
    // A value that holds no page is ignored, and the item keeps the one it has.
    item->setPage(QVariant(5));
    EXPECT_EQ(item->page().value<QPointer<UI::Page>>(), page.get());

    // Every zoom re-announces the rows: the connection to the object must not pile up.
    for (int i = 0; i < 10; ++i) {
        item->setPage(QVariant::fromValue(QPointer<UI::Page>(page.get())));
    }
    EXPECT_EQ(selection->ChangeReceivers(), 1);

    page.reset();
    // The deletion is deferred, so the item is gone only after the events have run.
    Settle();
    EXPECT_TRUE(guarded.isNull());
}

TEST(TextHighlightItemMadeByQml, HasNoTypeAndPaintsNothing) {
    QQuickItem parent;
    parent.setSize({50, 50});
    TextHighlightItem item(&parent);
    auto page = MakePage(50, 50);
    page->AddPageObject(new HighlightTextPageObject(PageObject::State::New, PageObject::SearchResults));
    // The page does hold a highlight object, but an item made without a type has nothing to match
    // it with and stays empty.
    item.setPage(QVariant::fromValue(QPointer<UI::Page>(page.get())));
    EXPECT_TRUE(item.objectName().isEmpty());
    EXPECT_EQ(qAlpha(Paint(item, {50, 50}).pixel(25, 25)), 0);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
