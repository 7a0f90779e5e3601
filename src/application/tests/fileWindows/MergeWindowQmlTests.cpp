/*
 * Checks how the merge window's QML reacts to its files list model, its merge properties, mouse
 * clicks and file drags. Each test starts from a new window over an empty model, changes the model
 * or the root item's properties directly, and reads the outcome from items found by name. What the
 * window wants from its host shows up as signals on the root item, which the tests count. The
 * order of appends and clicks matters, because the rows decide which buttons are visible and where
 * they stand.
 */
#include "FileWindowsHarness.h"

#include <Foliandra/Utils/Conversions.h>

#include <QSignalSpy>

namespace Zarvel::PDF::Testing {
namespace {

class MergeWindowQmlTest : public ::testing::Test, public MergeWindowScene {
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can use root and
    // window without checking them.
    void SetUp() override { ASSERT_TRUE(Show()); }
};

TEST_F(MergeWindowQmlTest, EmptyAndListStatesFollowTheModel) {
    QQuickItem* select = Find(root.get(), "selectButton");
    ASSERT_NE(select, nullptr);
    // Used before the first append and again after the last row is gone, so the same select button
    // has to survive the change and return to its exact starting place.
    const auto expectEmpty = [&] {
        EXPECT_TRUE(Visible(root.get(), "dropZone"));
        EXPECT_FALSE(Visible(root.get(), "fileList"));
        EXPECT_FALSE(Visible(root.get(), "mergeButton"));
        EXPECT_EQ(select->state(), "centered");
        EXPECT_EQ(select->position(), QPointF(339, 281));
    };
    expectEmpty();
    Grab(root.get(), "merge_empty.png");

    model.append(File("first.pdf", 3));
    EXPECT_FALSE(Visible(root.get(), "dropZone"));
    EXPECT_TRUE(Visible(root.get(), "fileList"));
    EXPECT_TRUE(Visible(root.get(), "mergeButton"));
    EXPECT_EQ(select->state(), "movedDown");
    EXPECT_EQ(select->position(), QPointF(472, 509));
    QQuickItem* row = Find(root.get(), "nameText");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("text").toString(), "first.pdf");
    EXPECT_EQ(Find(root.get(), "sizeText")->property("text").toString(), "3 KB");
    EXPECT_EQ(Find(root.get(), "positionText")->property("text").toString(), "1.");
    model.append(File("a report with a rather long name that does not fit into its row at all.pdf", 120));
    model.append(File("scan.png", 2048));
    Grab(root.get(), "merge_three_rows.png");
    // Removing from the highest index down keeps the first removal from shifting the second. The
    // one row left makes the removeButton clicked below unambiguous.
    model.remove(2);
    model.remove(1);

    // The row's remove button takes the last row out: back to the empty state.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, At("removeButton"));
    EXPECT_EQ(model.rowCount(), 0);
    expectEmpty();
}

TEST_F(MergeWindowQmlTest, ButtonsAndTheWindowDragBecomeRequests) {
    // The root is known here only as a QQuickItem, so the spies name its signals by string
    // signature instead of by member pointer.
    QSignalSpy close(root.get(), SIGNAL(closeWindowRequested()));
    QSignalSpy browse(root.get(), SIGNAL(appendFilesByFileExplorerRequested()));
    QSignalSpy merge(root.get(), SIGNAL(mergeFilesRequested()));
    QSignalSpy moves(root.get(), SIGNAL(translateWindowRequested(int, int)));

    QTest::mouseClick(window.get(), Qt::LeftButton, {}, At("selectButton"));
    EXPECT_EQ(browse.count(), 1);
    model.append(File("a.pdf"));
    // The point is looked up again because the append moved the button from its centred place to
    // the lower one. The merge button, too, can only be clicked once there is a row.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, At("selectButton"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, At("mergeButton"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, At("closeButton"));
    EXPECT_EQ(browse.count(), 2);
    EXPECT_EQ(merge.count(), 1);
    EXPECT_EQ(close.count(), 1);

    // A drag on the window's free area moves it by the distance from the pressed point.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(window.get(), {27, 20});
    QTest::mouseMove(window.get(), {27, 15});
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, {27, 15});
    // The expected values are the steps between successive points: x from 20 to 27 gives (7, 0),
    // then y from 20 to 15 gives (0, -5), not the total (7, -5).
    EXPECT_TRUE(moves.contains(QVariantList{7, 0}));
    EXPECT_EQ(moves.last(), (QVariantList{0, -5}));
}

// While a merge runs the list, the drop and the select button hold still; the progress and
// Cancel take the merge button's place, and Cancel becomes the request.
TEST_F(MergeWindowQmlTest, WhileMergingTheProgressAndCancelShow) {
    QSignalSpy cancel(root.get(), SIGNAL(cancelMergeRequested()));
    QSignalSpy browse(root.get(), SIGNAL(appendFilesByFileExplorerRequested()));
    model.append(File("a.pdf"));
    model.append(File("scan.png"));
    root->setProperty("merging", true);
    root->setProperty("imagesTotal", 3);
    root->setProperty("imagesConverted", 1);
    EXPECT_FALSE(Visible(root.get(), "mergeButton"));
    EXPECT_TRUE(Visible(root.get(), "cancelMergeButton"));
    EXPECT_TRUE(Visible(root.get(), "mergeProgressBar"));
    EXPECT_EQ(Find(root.get(), "mergeProgressText")->property("text").toString(), "Preparing images: 1 of 3");
    // QQuickItem reports the effective state, so these also hold when a parent item is what was
    // disabled.
    EXPECT_FALSE(Find(root.get(), "fileList")->isEnabled());
    EXPECT_FALSE(Find(root.get(), "dropArea")->isEnabled());
    Grab(root.get(), "merge_running.png");
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, At("selectButton"));
    EXPECT_EQ(browse.count(), 0);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, At("cancelMergeButton"));
    EXPECT_EQ(cancel.count(), 1);

    // The PDFs alone: no image to wait for.
    root->setProperty("imagesTotal", 0);
    // With merging still true, a total of 0 switches the text and removes the bar, as there is
    // nothing to count.
    EXPECT_EQ(Find(root.get(), "mergeProgressText")->property("text").toString(), "Merging...");
    EXPECT_FALSE(Visible(root.get(), "mergeProgressBar"));
    root->setProperty("merging", false);
    EXPECT_TRUE(Visible(root.get(), "mergeButton"));
    EXPECT_FALSE(Visible(root.get(), "mergeProgressText"));
    EXPECT_TRUE(Find(root.get(), "fileList")->isEnabled());
}

TEST_F(MergeWindowQmlTest, DropsNeedOneMergeableFile) {
    QSignalSpy dropped(root.get(), SIGNAL(appendFilesByDropRequested(QVariant)));
    const QPoint at(400, 300);
    // Neither name is supported, so the drag is refused as it enters and no drop follows.
    EXPECT_FALSE(DragFiles(window.get(), at, {File("a.docx"), File("b.djv")}, true));
    EXPECT_EQ(dropped.count(), 0);

    // One supported file among others is enough; the controller filters the rest.
    const QList<QUrl> mixed = {File("report.docx"), File("scan.PDF")};
    // The upper-case extension counts as supported, and the signal carries both files in their
    // order, the unsupported one included.
    EXPECT_TRUE(DragFiles(window.get(), at, mixed, true));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(Util::VariantToUrlList(dropped.at(0).at(0)), mixed);
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
