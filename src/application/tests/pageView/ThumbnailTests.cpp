/*
 * Drives the page thumbnails of a document tab, shown as one column or as a grid, with mouse and
 * key events and checks the QML properties and controller calls that result. Tests on
 * ThumbnailTest call Show first, since it loads the document and fills the pointers the other
 * helpers use. The tests on long documents measure work instead: they count model reads or cells
 * made during a mode change and compare them with what a few screens need. Mode changes are
 * awaited through viewModeChanged, with the spy set up before the change starts. A model class
 * with Q_OBJECT is declared here, hence the .moc include at the end.
 */
#include "DocumentHarness.h"

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QQmlListReference>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>

namespace Zarvel::PDF::QML::Testing {
namespace {

// Shared ground for the tests on short documents. The helpers address pages by row, counted from
// 0, and work in scene coordinates, which is what QTest's mouse functions take for a window.
class ThumbnailTest : public ::testing::Test {
protected:
    // Opens the document and, when fsp is set, switches on to the grid. Setting realController has
    // to come before this call, as the tests that need recorded calls do. It returns void because
    // gtest's ASSERT macros leave the function with a plain return.
    void Show(const QString& path, bool fsp) {
        ASSERT_NE(tab.ShowContentView(path), nullptr);
        thumbnails = tab.Find("thumbnailList");
        grid = tab.Find("previewList");
        // The cells depend on the model's rows, so the mode is not switched until the grid has
        // some.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->property("count").toInt() > 0; }, 3000));
        if (fsp) {
            // The spy must exist before the call that starts the change. wait() looks for an
            // emission from then on, so the signal is expected after setPreviewState has returned.
            QSignalSpy modeChanged(tab.Object("contentView"), SIGNAL(viewModeChanged()));
            DocumentHarness::Call(tab.Object("contentView"), "setPreviewState", {1});
            ASSERT_TRUE(modeChanged.wait(3000));
        }
        DocumentHarness::Settle();
    }
    // The byte array from toLatin1() lives until the whole return expression is done, so the
    // pointer stays valid for the lookup and no longer.
    QQuickItem* Thumb(int row) const {
        return tab.Find(QString("previewItem%1").arg(row).toLatin1().constData());
    }
    // The middle of a thumbnail. A function that returns a value cannot use ASSERT, so a missing
    // item is recorded as a failure and the caller goes on with the point (0, 0).
    QPoint At(int row) const {
        QQuickItem* item = Thumb(row);
        EXPECT_NE(item, nullptr) << row;
        return item ? item->mapToScene({item->width() / 2, item->height() / 2}).toPoint() : QPoint();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(tab.window(), button, modifiers, At(row));
    }
    QVariantList Selection() const { return Plain(thumbnails->property("selectedItems")).toList(); }
    // Presses, moves in twenty steps and releases. A single jump would not resemble a drag: Qt's
    // pointer handling starts one after movement beyond a threshold, and the later moves then
    // carry it to the target.
    void Drag(const QPoint& from, const QPoint& to) {
        QTest::mousePress(tab.window(), Qt::LeftButton, {}, from);
        const int steps = 20;
        // Multiplying before dividing keeps rounding from adding up, as QPoint rounds to whole
        // pixels. Over 50 pixels the first step is 2.5, rounded to 3, and step 20 lands exactly on
        // the target; dividing first would give 3 per step and end at 60.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(tab.window(), from + (to - from) * i / steps);
        QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, to);
    }
    // The scene point of the gap after a cell of the FSP grid.
    QPoint GapAfter(int row) const {
        // With 4 columns and cells 200 wide, row 6 is in column 2 of the second line: x is 15 +
        // 600 - 100 + 2 = 517 and y is one and a half cell heights. The point is relative to the
        // grid's visible area and ignores contentY, so it fits a grid that is not scrolled.
        const int columns = grid->property("columns").toInt();
        const double cellWidth = grid->property("cellWidth").toDouble();
        const double cellHeight = grid->property("cellHeight").toDouble();
        const QPointF inGrid(15 + (row % columns + 1) * cellWidth - cellWidth / 2 + 2,
                             (row / columns) * cellHeight + cellHeight / 2);
        return grid->mapToScene(inGrid).toPoint();
    }

    DocumentHarness tab;
    // Both are null until Show has run. They point into the scene held by tab and must not be
    // deleted here.
    QQuickItem* thumbnails = nullptr;
    QQuickItem* grid = nullptr;
};

// The pages of a long document as the grid reads them: every read counted, no thumbnails drawn.
class ManyPagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ManyPagesModel(int pages) : pages_(pages) {}
    // A flat list has to report no rows below a valid index, or a view could take each page for a
    // parent.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : pages_; }
    // A null object stands for the thumbnail, so no image is rendered and the count reflects the
    // cells' reads alone.
    QVariant data(const QModelIndex&, int) const override {
        ++reads;
        return QVariant::fromValue<QObject*>(nullptr);
    }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "previewData"}}; }
    // These calls answer what the QML asks of thisModel; Q_INVOKABLE is what lets QML reach them
    // by name.
    Q_INVOKABLE int getDocumentId() const { return 1; }
    Q_INVOKABLE bool isEditContentProtected() const { return false; }
    Q_INVOKABLE bool isEditPagesProtected() const { return false; }
    Q_INVOKABLE bool isExtractingPagesProtected() const { return false; }

    // Mutable because data() is const. The test sets it to 0 just before the step it measures.
    mutable int reads = 0;

private:
    int pages_;
};

// Going back from the page grid of a long document to the thumbnail column beside the pages: the
// column count falls step by step while the width shrinks. Each step may make the cells of one
// screen again, never the cells between the top and the current page.
TEST(PageGridTest, GoingBackFromTheGridOfALongDocumentMakesOnlyTheCellsOnScreen) {
    // Declared before the harness and so destroyed after it: the QML engine holds a bare pointer
    // to this model.
    ManyPagesModel pages(100000);
    QmlHarness qml;
    const QSize size(1200, 800);
    // A small substitute for the tab's content view. layoutWidth jumps at once between the full
    // width and 205, while width follows in a 300 ms animation, and viewModeChanged is emitted
    // when that animation stops. Waiting for the signal therefore covers every intermediate width.
    ASSERT_NE(qml.Show("Item {\n"
                       "    id: contentView\n"
                       "    objectName: \"contentView\"\n"
                       "    anchors.fill: parent\n"
                       "    signal viewModeChanged()\n"
                       "    PreviewArea {\n"
                       "        id: thumbnailList\n"
                       "        height: parent.height\n"
                       "        layoutWidth: tabPageState.previewMode === 1 ? parent.width : 205\n"
                       "        width: layoutWidth\n"
                       "        Behavior on width { NumberAnimation { duration: 300\n"
                       "            onRunningChanged: if (!running) contentView.viewModeChanged() } }\n"
                       "    }\n"
                       "}",
                       size, {{"thisModel", QVariant::fromValue<QObject*>(&pages)}, {"documentId", 1}}),
              nullptr);
    QObject* contentView = qml.Find("contentView");
    QQuickItem* grid = qml.Find("previewList");
    QObject* thumbnails = qml.Find("thumbnailList");
    ASSERT_TRUE(contentView && grid && thumbnails);
    QObject* state = qml.engine.standIn("tabPageState");
    // Changes the mode and waits for the animation's end. The mode has to differ from the present
    // one, since an unchanged width starts no animation and the wait would time out.
    const auto switchTo = [&](int previewMode) {
        QSignalSpy settled(contentView, SIGNAL(viewModeChanged()));
        state->setProperty("previewMode", previewMode);
        ASSERT_TRUE(settled.wait(5000)) << previewMode;
        DocumentHarness::Settle();
    };
    switchTo(1);
    const int gridColumns = grid->property("columns").toInt();
    // With few columns there would hardly be any steps on the way down to one, and the measurement
    // would prove little.
    ASSERT_GT(gridColumns, 3);
    // Far enough from the top that making every cell up to this page would break the limit below.
    const int current = 1251;
    thumbnails->setProperty("currentIndex", current);
    DocumentHarness::Settle();

    // Reset after the grid has been filled and moved to the current page, so that the way back
    // alone is counted.
    pages.reads = 0;
    QSignalSpy columnsChanged(grid, SIGNAL(columnsChanged()));
    switchTo(0);
    EXPECT_EQ(grid->property("columns").toInt(), 1);
    EXPECT_EQ(thumbnails->property("currentIndex").toInt(), current);
    // The cell height is that of the single column, while the columns are those of the grid before
    // the change. For a height of 200 and 5 columns this gives 800 / 200 + 1 = 5 rows and 25
    // cells; 4 column changes then allow 2 * 25 * 5 = 250 reads, far below the 1251 cells above
    // the current page.
    const int rowsOnScreen = static_cast<int>(std::ceil(size.height() / grid->property("cellHeight").toDouble())) + 1;
    const int screen = rowsOnScreen * gridColumns;
    EXPECT_LE(pages.reads, 2 * screen * (columnsChanged.count() + 1))
        << "cells made for " << columnsChanged.count() << " column changes";

    // The current page stays in view.
    QQuickItem* cell = nullptr;
    // itemAtIndex gives null for a cell that has not been made, so a result shows that the page's
    // cell exists. Its y is in content coordinates and is therefore compared with contentY;
    // touching the visible area is enough here.
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, current));
    ASSERT_NE(cell, nullptr);
    const double top = grid->property("contentY").toDouble();
    EXPECT_GE(cell->y() + cell->height(), top);
    EXPECT_LE(cell->y(), top + grid->height());
}

// Counts the cells a grid makes: each delegate that joins its content item once.
class CellsMade {
public:
    // Cells already present at construction are remembered and not counted, so an instance
    // measures what happens during its own lifetime.
    explicit CellsMade(QQuickItem* grid) : content_(grid->property("contentItem").value<QQuickItem*>()) {
        known_ = content_->childItems();
        // childrenChanged tells neither what changed nor whether it came or went, so the whole
        // list is compared with the last one.
        link_ = QObject::connect(content_, &QQuickItem::childrenChanged, content_, [this] {
            const QList<QQuickItem*> now = content_->childItems();
            for (QQuickItem* child : now)
                if (!known_.contains(child) && child->property("thumbnail").isValid())
                    ++count;
            // Removed children are forgotten too. A later cell that gets the same address is then
            // counted as new.
            known_ = now;
        });
    }
    // The lambda holds a pointer to this object, while the content item lives on, so the
    // connection must end here.
    ~CellsMade() { QObject::disconnect(link_); }
    int count = 0;

private:
    QQuickItem* content_;
    QList<QQuickItem*> known_;
    QMetaObject::Connection link_;
};

// A road into the page grid of a long document and out of it.
struct GridRoad {
    enum class Leave { Back, ThumbnailsIcon };
    // Becomes part of the test's name, so it must be unique and hold just letters, digits or
    // underscores.
    const char* name;
    int page;  // the current page, from 0
    bool endInTheGrid;  // Home and End in the grid before leaving it
    Leave leave;
};

// gtest finds this through the namespace of GridRoad and prints the name in messages instead of
// the struct's raw bytes.
void PrintTo(const GridRoad& road, std::ostream* out) { *out << road.name; }

class PageGridRoadTest : public ::testing::TestWithParam<GridRoad> {};

// The page grid of a long document in the tab's own content view, at the program's default
// window size. Entering the grid and leaving it, by "Back" or by the thumbnails' icon, lays the
// cells out once for the new mode: the view makes at most the cells of two of its screens (the
// fresh layout's first screen and the current page's), whatever the page. A screen of cells is
// the rows in view and one beyond either edge. The pages under the grid keep their width all the
// while, so their zoom and images stay as they are.
TEST_P(PageGridRoadTest, EnteringAndLeavingTheGridMakesTheCellsOfTwoScreensAtMostAndLeavesThePages) {
    const GridRoad& road = GetParam();
    // Must exceed every page index in the list of roads; 1299 is the last valid one.
    const int pageCount = 1300;
    DocumentHarness tab;
    ASSERT_NE(tab.ShowContentView(tab.TextPdf("long.pdf", pageCount), {1238, 590}), nullptr);
    QQuickItem* grid = tab.Find("previewList");
    QObject* contentView = tab.Object("contentView");
    QQuickItem* pages = tab.Find("pagesView");
    QQuickItem* thumbnailsIcon = tab.Find("previewButton");
    ASSERT_TRUE(grid && contentView && pages && thumbnailsIcon);
    // gotoPage needs its target page to exist, so all rows have to be there first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->property("count").toInt() == pageCount; }, 10000));
    DocumentHarness::Call(pages, "gotoPage", {road.page});
    DocumentHarness::Settle();
    // Reads the grid anew at each call, because columns and cell height differ between the modes.
    // A height of 500 with cells of 200 gives 3 + 2 = 5 rows: 25 cells in 5 columns, but 5 in the
    // single column, so the limit after leaving is much tighter.
    const auto screenOfCells = [&] {
        const double cellHeight = grid->property("cellHeight").toDouble();
        return (static_cast<int>(std::ceil(grid->height() / cellHeight)) + 2) * grid->property("columns").toInt();
    };
    const double pagesWidth = pages->width();
    // Sets up the three watchers before running the action, and settles after the signal so that
    // late cells count as well. Counting widthChanged also catches a width that changes for a
    // moment and returns to its old value.
    const auto cellsMadeBy = [&](const std::function<void()>& act) {
        CellsMade made(grid);
        QSignalSpy settled(contentView, SIGNAL(viewModeChanged()));
        QSignalSpy pagesResized(pages, SIGNAL(widthChanged()));
        act();
        EXPECT_TRUE(settled.wait(5000));
        DocumentHarness::Settle();
        EXPECT_EQ(pagesResized.count(), 0) << "the pages' width went from " << pagesWidth << " to " << pages->width();
        return made.count;
    };

    const int entering = cellsMadeBy([&] { DocumentHarness::Call(contentView, "toggleFsp"); });
    ASSERT_GT(grid->property("columns").toInt(), 3);
    EXPECT_LE(entering, 2 * screenOfCells()) << "entering the grid";
    if (road.endInTheGrid) {
        // The grid scrolls to its end; the current page stays.
        CellsMade made(grid);
        QTest::keyClick(tab.window(), Qt::Key_Home);
        QTest::keyClick(tab.window(), Qt::Key_End);
        DocumentHarness::Settle();
        // originY is added because a Qt item view may place the start of its content somewhere
        // other than 0.
        const double bottom = grid->property("contentY").toDouble() + grid->height();
        EXPECT_NEAR(bottom, grid->property("originY").toDouble() + grid->property("contentHeight").toDouble(), 1);
        EXPECT_LE(made.count, 2 * screenOfCells()) << "Home and End";
    }

    const int leaving = cellsMadeBy([&] {
        if (road.leave == GridRoad::Leave::Back) {
            DocumentHarness::Call(contentView, "toggleFsp");
            return;
        }
        QTest::mouseClick(tab.window(), Qt::LeftButton, {},
                          thumbnailsIcon->mapToScene({thumbnailsIcon->width() / 2, thumbnailsIcon->height() / 2}).toPoint());
    });
    ASSERT_EQ(grid->property("columns").toInt(), 1);
    EXPECT_LE(leaving, 2 * screenOfCells()) << "leaving the grid";
    // Scrolling the grid with Home and End must not have changed the page either.
    EXPECT_EQ(pages->property("currentIndex").toInt(), road.page);
    QQuickItem* cell = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, road.page));
    ASSERT_NE(cell, nullptr) << "the current page's cell is not made";
    // Stricter than the overlap test above: the whole cell has to be in view, with one pixel
    // allowed for rounding.
    const double top = grid->property("contentY").toDouble();
    EXPECT_GE(cell->y(), top - 1);
    EXPECT_LE(cell->y() + cell->height(), top + grid->height() + 1);
}

// The roads cover a page in the middle, one near the end and the very last one after the grid was
// scrolled. Pages count from 0, so page 600 in the name is index 599. The closing lambda gives the
// tests these names in place of numbers.
INSTANTIATE_TEST_SUITE_P(Roads, PageGridRoadTest,
                         ::testing::Values(GridRoad{"BackAtPage600", 599, false, GridRoad::Leave::Back},
                                           GridRoad{"BackAtPage1251", 1250, false, GridRoad::Leave::Back},
                                           GridRoad{"ThumbnailsIconAfterHomeAndEndInTheGrid", 1299, true,
                                                    GridRoad::Leave::ThumbnailsIcon}),
                         [](const ::testing::TestParamInfo<GridRoad>& info) { return std::string(info.param.name); });

TEST_F(ThumbnailTest, CtrlAndShiftSelection) {
    Show(tab.TextPdf("text.pdf"), true);
    Click(3, Qt::ControlModifier);
    Click(1, Qt::ControlModifier);
    Click(5, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (QVariantList{1, 3, 5}));
    Click(3, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (QVariantList{1, 5}));
    // The range starts at 5, which is still selected, and not at 3, which the last click took out.
    // Page 1 lies outside the range and drops out.
    Click(8, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (QVariantList{5, 6, 7, 8}));
    EXPECT_EQ(thumbnails->property("currentIndex").toInt(), 8);
    EXPECT_TRUE(tab.State("isAnyPageSelected").toBool());
    EXPECT_FALSE(tab.State("areAllPagesSelected").toBool());
}

TEST_F(ThumbnailTest, RightClickKeepsASelectionItBelongsTo) {
    Show(tab.TextPdf("text.pdf"), true);
    Click(2);
    Click(4, Qt::ShiftModifier);
    // Page 3 is inside the selection 2 to 4, so all three stay; page 7 is outside, so the next
    // right click selects it alone.
    Click(3, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selection(), (QVariantList{2, 3, 4}));
    Click(7, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selection(), (QVariantList{7}));
}

// The thumbnails' menus are made the first time they open: a right click on a thumbnail opens
// the page menu with all its items, one on the empty space the paste menu.
TEST_F(ThumbnailTest, RightClicksOpenTheMenusWithTheirItems) {
    // Two pages leave free space below them in the column, which the click near the lower edge
    // needs.
    Show(tab.TextPdf("text.pdf", 2), false);
    EXPECT_EQ(tab.Object("copyPageContextMenu"), nullptr);
    // Lists the texts of the visible items in menu order, so an item that is hidden makes the
    // comparison fail just as a missing one does.
    const auto texts = [](QObject* menu) {
        QStringList shown;
        QQmlListReference items(menu, "items");
        for (int i = 0; i < items.count(); ++i)
            if (items.at(i)->property("visible").toBool())
                shown << items.at(i)->property("text").toString();
        return shown;
    };
    Click(1, Qt::NoModifier, Qt::RightButton);
    QObject* pageMenu = thumbnails->property("pageMenu").value<QObject*>();
    ASSERT_NE(pageMenu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageMenu->property("__popupVisible").toBool(); }, 3000));
    EXPECT_EQ(texts(pageMenu), (QStringList{"Copy", "Paste", "Delete page", "", "Anticlockwise Rotation",
                                            "Rotate Clockwise", "180 Degree Rotation", "", "Extract",
                                            "Save page as image..."}));
    // Closed again so that the next right click starts without an open menu.
    QMetaObject::invokeMethod(pageMenu, "__dismissMenu");
    Click(0, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(thumbnails->property("pageMenu").value<QObject*>(), pageMenu) << "made once";
    QMetaObject::invokeMethod(pageMenu, "__dismissMenu");

    const QPoint below = thumbnails->mapToScene({thumbnails->width() / 2, thumbnails->height() - 10}).toPoint();
    QTest::mouseClick(tab.window(), Qt::RightButton, {}, below);
    QObject* spaceMenu = thumbnails->property("emptySpaceMenu").value<QObject*>();
    ASSERT_NE(spaceMenu, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return spaceMenu->property("__popupVisible").toBool(); }, 3000));
    EXPECT_EQ(texts(spaceMenu), QStringList{"Paste"});
    QMetaObject::invokeMethod(spaceMenu, "__dismissMenu");
}

TEST_F(ThumbnailTest, MovingPagesIntoTheirOwnGapMovesNothing) {
    // The controller's calls are recorded and the document is left unchanged, so the second drag
    // finds pages 2 and 3 in the same rows.
    tab.realController = false;
    Show(tab.TextPdf("text.pdf"), true);
    Click(2);
    Click(3, Qt::ShiftModifier);
    // This gap lies directly behind the selected pages 2 and 3, so dropping there would leave the
    // order as it is and no call may be made.
    Drag(At(3), GapAfter(3));
    EXPECT_TRUE(tab.Calls("modelController", "movePages").isEmpty());
    // The gap after row 6 is index 7, counted with the moved pages still in their old places.
    // Dragging page 3 takes page 2 along because both are selected.
    Drag(At(3), GapAfter(6));
    EXPECT_EQ(tab.Calls("modelController", "movePages"),
              (QVariantList{QVariantList{tab.documentId(), QVariantList{2, 3}, 7}}));
}

TEST_F(ThumbnailTest, DroppedFilesAreAppendedAtTheDropIndex) {
    tab.realController = false;
    Show(tab.TextPdf("text.pdf"), true);
    const QUrl pdf("file:///docs/more.pdf"), text("file:///docs/notes.txt");
    // One PDF among the files is enough for the drop to be accepted; a drop of the text file alone
    // is refused and adds no call.
    EXPECT_TRUE(tab.qml.DropUrls({pdf, text}, GapAfter(1)));
    EXPECT_FALSE(tab.qml.DropUrls({text}, GapAfter(1)));
    const QVariantList calls = tab.Calls("modelController", "appendFiles");
    ASSERT_EQ(calls.size(), 1);
    const QVariantList call = calls[0].toList();
    EXPECT_EQ(call.value(0).toInt(), tab.documentId());
    // The list is handed on whole, text file included, so this step does not filter it.
    EXPECT_EQ(call.value(1).toMap().value("urls").toList(), (QVariantList{pdf, text}));
    EXPECT_EQ(call.value(1).toMap().value("method").toString(), "APPEND");
    EXPECT_EQ(call.value(2).toInt(), 2);
}

TEST_F(ThumbnailTest, ColumnIndicatorBesideALandscapePageIsOneBar) {
    const QString path = tab.EditingPdf("editing.pdf");
    Show(path, false);
    // The cell may not exist at first and takes its final height later, so both are checked on
    // every poll before the indicators are examined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Thumb(2) && Thumb(2)->height() == 116; }, 3000));
    QObject* beforeLandscape = tab.Object("dropIndicator2");
    QObject* betweenPortraits = tab.Object("dropIndicator1");
    ASSERT_TRUE(beforeLandscape && betweenPortraits);
    // An indicator looks at its neighbours while a drag points at its gap.
    grid->setProperty("dropIndex", 2);
    EXPECT_TRUE(beforeLandscape->property("straight").toBool());
    grid->setProperty("dropIndex", 1);
    EXPECT_FALSE(betweenPortraits->property("straight").toBool());
}

TEST_F(ThumbnailTest, SelectionFromTheModelAndTheEmptySpacePaste) {
    tab.realController = false;
    Show(tab.TextPdf("text.pdf"), false);
    // The arguments after the document are a first page and a count: 2 and 3 select pages 2, 3 and
    // 4.
    QMetaObject::invokeMethod(tab.standIn("modelController"), "selectChanged", Q_ARG(int, tab.documentId()),
                              Q_ARG(int, 2), Q_ARG(int, 3));
    EXPECT_EQ(Selection(), (QVariantList{2, 3, 4}));
    EXPECT_EQ(thumbnails->property("currentIndex").toInt(), 2);

    // The menu is created on demand, so it has to be requested before its paste item can be found.
    DocumentHarness::Call(thumbnails, "madeEmptySpaceMenu");
    QObject* paste = tab.Object("pasteContextMenu");
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->property("enabled").toBool());
    // The item is already there, so this also checks that its enabled state follows the clipboard
    // and is not fixed at creation.
    tab.standIn("tabPageContent")->setProperty("isPageClipboardEmpty", false);
    EXPECT_TRUE(paste->property("enabled").toBool());
    QMetaObject::invokeMethod(paste, "trigger");
    EXPECT_EQ(tab.Calls("modelController", "pastePages"), (QVariantList{QVariantList{tab.documentId(), 9}}));
}

TEST_F(ThumbnailTest, DraggingNearTheBottomEdgeScrolls) {
    Show(tab.TextPdf("text.pdf"), false);
    const double before = grid->property("contentY").toDouble();
    const QPoint bottom = grid->mapToScene({grid->width() / 2, grid->height() - 8}).toPoint();
    const QPoint from = At(0);
    QTest::mousePress(tab.window(), Qt::LeftButton, {}, from);
    // The Drag helper would release at once. Here the button stays down with the pointer resting 8
    // pixels above the lower edge, so the list has to keep scrolling without further moves while
    // qWaitFor runs the event loop.
    for (int i = 1; i <= 20; ++i)
        QTest::mouseMove(tab.window(), from + (bottom - from) * i / 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->property("contentY").toDouble() > before + 50; }, 3000));
    QTest::mouseRelease(tab.window(), Qt::LeftButton, {}, bottom);
}

}  // namespace
}  // namespace Zarvel::PDF::QML::Testing

#include "ThumbnailTests.moc"
