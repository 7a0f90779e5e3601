/*
 * Tests the list of files in the merge window: reordering by dragging, scrolling by wheel or at
 * the edge, and renumbering after a removal. The order on screen, read from the rows by Shown, is
 * held against the order in the model, read by InModel, since a drag has to change both. Show
 * fills the model and sets window, list and content, which the other helpers need. The expected
 * positions come from rows 68 pixels apart below a margin of 16.
 */
#include "FileWindowsHarness.h"

#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>

namespace Zarvel::PDF::Testing {
namespace {

// The list inside the merge window, over a files list model of files that need not exist.
class FileListViewTest : public ::testing::Test, public MergeWindowScene {
protected:
    // Names the files a.pdf, b.pdf and so on, and fills the model before the window is made. Rows
    // are appended, so a test that calls it again must empty the model first.
    void Show(int rows) {
        for (int i = 0; i < rows; ++i)
            model.append(QUrl::fromLocalFile(QString("/nowhere/%1.pdf").arg(QChar('a' + i))));
        ASSERT_TRUE(MergeWindowScene::Show());
    }
    // Rows come sorted by height on screen, and each name is led by the number the row displays,
    // so one comparison covers order and numbering.
    QStringList Shown() const {
        QStringList names;
        for (QQuickItem* row : Rows())
            names << QString("%1.%2").arg(row->property("position").toInt()).arg(row->property("name").toString());
        return names;
    }
    QStringList InModel() const {
        QStringList names;
        for (const QUrl& url : model.GetUrls())
            names << url.fileName();
        return names;
    }
    // Sends a wheel turn over the middle of the list. A delta of 120 is one notch; a negative one
    // scrolls towards the end.
    void Wheel(int delta) {
        const QPoint at = Centre(list);
        QWheelEvent wheel(at, window->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(window.get(), &wheel);
    }
    // Scrolling moves the content up to negative y, so the sign is turned to give the distance
    // scrolled.
    double Top() const { return -content->y(); }
};

TEST_F(FileListViewTest, HoldingARowAndMovingItOntoTheNextSwapsThem) {
    Show(3);
    QSignalSpy shuffled(&model, &QML::FilesListModel::ItemsWereShuffled);
    QQuickItem* first = Rows().at(0);
    PressAndDrag(window.get(), first, Centre(Rows().at(1)));
    // The held row floats above the list; a dashed placeholder marks its new place.
    EXPECT_NE(first->parentItem(), content);
    // The held row has left the content, yet the count stays at three: two rows and the
    // placeholder.
    EXPECT_EQ(content->childItems().size(), 3);
    Grab(root.get(), "merge_dragging_row.png");
    // The swap happens while the button is still down, because PressAndDrag does not release it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shuffled.count() > 0; }, 2000));
    EXPECT_EQ(InModel(), (QStringList{"b.pdf", "a.pdf", "c.pdf"}));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, Centre(first));
    EXPECT_EQ(first->parentItem(), content);
    // The second place: the margin of 16 and one row of 68 above it, so 84.
    EXPECT_EQ(first->y(), 16 + 68);
    EXPECT_EQ(Shown(), (QStringList{"1.b.pdf", "2.a.pdf", "3.c.pdf"}));
}

// A quick hand skips the middle row: the model must end in the order that is shown.
TEST_F(FileListViewTest, ARowDroppedTwoPlacesAwayKeepsModelAndViewInOneOrder) {
    Show(3);
    QQuickItem* first = Rows().at(0);
    const QPoint from = Centre(first);
    const QPoint third = Centre(Rows().at(2));
    // Two small moves of 7 pixels start the drag; the single move after them then jumps straight
    // over the middle row.
    PressAndDrag(window.get(), first, from + QPoint(0, 14), 2);
    QTest::mouseMove(window.get(), third + QPoint(0, 14));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return InModel().first() != "a.pdf"; }, 2000));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, Centre(first));
    // The first and last rows trade places and b.pdf stays in the middle; shifting the others up
    // would have given b, c, a.
    EXPECT_EQ(Shown(), (QStringList{"1.c.pdf", "2.b.pdf", "3.a.pdf"}));
    EXPECT_EQ(InModel(), (QStringList{"c.pdf", "b.pdf", "a.pdf"}));
}

TEST_F(FileListViewTest, LongListsScrollInStepsOfAtMostOneHundredFiftyPixels) {
    Show(12);
    const double display = list->height() - 4;
    // The furthest the list can scroll: a content of 16 + 12 * 68 = 832 pixels less the part on
    // display.
    const double end = 16 + 12 * 68 - display;
    EXPECT_TRUE(Find(root.get(), "scrollHandle")->isVisible());

    std::vector<double> tops = {Top()};
    for (int i = 0; i < 4; ++i) {
        Wheel(-120);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Top() > tops.back() || Top() >= end; }, 3000));
        // Scrolling is animated, so each notch must come to rest on its exact target before the
        // next is sent; otherwise the steps could not be told apart.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Top() == std::min(tops.back() + 150, end); }, 3000));
        tops.push_back(Top());
    }
    // The third notch would reach 450 but stops at the end, and the fourth changes nothing.
    EXPECT_EQ(tops, (std::vector<double>{0, 150, 300, end, end}));
    Wheel(120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top() == end - 150; }, 3000));

    // A row held at the bottom edge scrolls the list on.
    Wheel(120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top() == end - 300; }, 3000));
    Wheel(120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top() == 0; }, 3000));
    QQuickItem* row = Rows().at(0);
    const QPoint bottom = list->mapToScene(QPointF(list->width() / 2, list->height() - 2)).toPoint();
    PressAndDrag(window.get(), row, bottom);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top() > 0; }, 3000));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, bottom);
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 12);
    // Where the row landed depends on how far the list scrolled, so only the unbroken numbering
    // from 1 to 12 is checked.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(shown.at(i).startsWith(QString::number(i + 1) + ".")) << shown.at(i).toStdString();
}

TEST_F(FileListViewTest, ShortListsShowNoScrollHandleAndIgnoreTheWheel) {
    Show(3);
    EXPECT_FALSE(Find(root.get(), "scrollHandle")->isVisible());
    Wheel(-120);
    QCoreApplication::processEvents();
    EXPECT_EQ(Top(), 0);
}

// The list as tall as in the convert window, where seven rows overflow by 51 pixels.
TEST_F(FileListViewTest, RemovingRowsRenumbersAndNeverLeavesTheListScrolledPastItsEnd) {
    for (int i = 0; i < 7; ++i)
        model.append(QUrl::fromLocalFile(QString("/nowhere/%1.pdf").arg(QChar('a' + i))));
    // The list is made without the merge window, so root, window, list and content are set by hand
    // for the helpers.
    root.reset(qobject_cast<QQuickItem*>(engine.createFromText(
        "import QtQuick 2.12\nimport \"elements\"\n"
        "FileListView { objectName: \"fileList\"; width: 778; height: 445; model: filesListModel }",
        {{"filesListModel", QVariant::fromValue<QObject*>(&model)}})));
    ASSERT_NE(root, nullptr);
    window = Zarvel::Test::ShowInWindow(root.get(), {778, 445});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    list = root.get();
    content = Find(root.get(), "content");

    Wheel(-120);
    // Seven rows need 16 + 7 * 68 = 492 pixels and 445 - 4 = 441 are on display, so a notch of 150
    // is stopped at 51.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Top() == 51; }, 3000));
    model.remove(0);
    EXPECT_EQ(Shown(), (QStringList{"1.b.pdf", "2.c.pdf", "3.d.pdf", "4.e.pdf", "5.f.pdf", "6.g.pdf"}));
    // Six rows need 424 of the 441 pixels, so the scroll position has to return to the top by
    // itself.
    EXPECT_EQ(Top(), 0) << "six rows fit, so nothing may stay hidden above";
    model.remove(5);
    EXPECT_EQ(Shown().last(), "5.f.pdf");
}

// The model outlives the windows that show it: a list that is gone hears nothing of it.
TEST_F(FileListViewTest, AListThatIsGoneIgnoresItsModelEmptying) {
    for (int round = 0; round < 3; ++round) {
        Show(2);
        window.reset();
        root.reset();
        // Objects given to deleteLater are destroyed here; until then parts of the old list could
        // still be listening to the model.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.remove(1);
        model.remove(0);  // the last row gone: the model reports it empty
        model.clear();
    }
    Show(1);
    model.clear();
    EXPECT_TRUE(Rows().empty());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
