/*
 * Checks a proxy model that sorts, filters and keeps a selection of its own over a files model.
 * Selected is written through the proxy's setData and held there, so the source never receives it.
 * The tests then follow that selection through filtering, a change of source and changes of the
 * source's rows. Signal spies are set up just before the step under test, so they count only what
 * that step emits.
 */
#include <Foliandra/QML/SortedFilteredFilesModel.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStandardItemModel>

namespace Zarvel::PDF::QML {
namespace {

// The roles of the files model (Preview 257 … Selected 264).
enum Role { Preview = 257, Path = 261, Name = 259, Date = 263, Selected = 264 };

// An in-memory source whose values can be derived from the name: "a.pdf" gets the path
// "/docs/a.pdf" and the preview "preview:a.pdf". Selected is left unset, which lets a test see
// whether the proxy wrote to the source.
class FilesStandIn : public QStandardItemModel {
public:
    explicit FilesStandIn(const QStringList& names) {
        for (const auto& name : names) {
            auto* item = new QStandardItem;
            item->setData(name, Name);
            item->setData("/docs/" + name, Path);
            item->setData("preview:" + name, Preview);
            item->setData("date:" + name, Date);
            appendRow(item);
        }
    }
    // QStandardItemModel cannot move rows; this announces a move of the first row to the end.
    void AnnounceMove() {
        // The destination is counted before the move, so with three rows 3 means behind the last
        // one. It takes at least two rows: with one, the destination 1 would be no move and
        // beginMoveRows would refuse it. The items themselves stay where they are.
        beginMoveRows(QModelIndex(), 0, 0, QModelIndex(), rowCount());
        endMoveRows();
    }
    QHash<int, QByteArray> roleNames() const override {
        return {{Preview, "Preview"}, {Name, "Name"}, {Path, "Path"}, {Date, "Date"}, {Selected, "Selected"}};
    }
};

class SortedFilteredFilesModelTest : public ::testing::Test {
protected:
    SortedFilteredFilesModelTest() : source({"alpha.pdf", "Beta.pdf", "gamma.pdf"}) {
        model.setSource(&source);
    }
    // The row is the proxy's, after sorting and filtering. The result is that of setData, which is
    // false when the value was already set.
    bool Select(int row, bool selected = true) {
        return model.setData(model.index(row, 0), selected, Selected);
    }
    // Declared before the model, so it is built first and destroyed last, and the proxy does not
    // outlive its source.
    FilesStandIn source;
    SortedFilteredFilesModel model;
};

TEST_F(SortedFilteredFilesModelTest, SelectingTwiceChangesOnce) {
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &SortedFilteredFilesModel::SelectedFilesCountChanged);
    EXPECT_TRUE(Select(1));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Selected});
    EXPECT_EQ(count.count(), 1);
    EXPECT_FALSE(Select(1));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(count.count(), 1);
    EXPECT_TRUE(model.data(model.index(1, 0), Selected).toBool());
    EXPECT_FALSE(model.data(model.index(0, 0), Selected).toBool());
    EXPECT_FALSE(source.data(source.index(1, 0), Selected).isValid()) << "the source stays untouched";
}

TEST_F(SortedFilteredFilesModelTest, FilterIgnoresCaseAndKeepsHiddenSelection) {
    Select(0);
    // The filter goes from "BETA" to "ALP" to "zeta" while alpha.pdf, selected at the start, is
    // hidden, shown and hidden again. It must still be counted and returned at the end, when no
    // row is left.
    model.setFilterFixedString("BETA");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0), Name).toString(), "Beta.pdf");
    model.setFilterFixedString("ALP");
    ASSERT_EQ(model.rowCount(), 1);
    model.setFilterFixedString("zeta");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.property("selectedFilesCount").toInt(), 1);
    EXPECT_EQ(model.getSelectedFiles({Path}).toList(), QVariantList{"/docs/alpha.pdf"});
}

TEST_F(SortedFilteredFilesModelTest, SelectedFilesAreValuesForOneRoleAndMapsForSeveral) {
    // Selected in the order 2, 0, yet the result comes in row order: alpha before gamma.
    Select(2);
    Select(0);
    EXPECT_EQ(model.getSelectedFiles({Path}).toList(), (QVariantList{"/docs/alpha.pdf", "/docs/gamma.pdf"}));
    const QVariantList maps = model.getSelectedFiles({Name, Preview, Date}).toList();
    ASSERT_EQ(maps.size(), 2);
    // With several roles each file becomes a map whose keys are the names from roleNames().
    EXPECT_EQ(maps[1].toMap(), (QVariantMap{{"Name", "gamma.pdf"}, {"Preview", "preview:gamma.pdf"},
                                             {"Date", "date:gamma.pdf"}}));
    SortedFilteredFilesModel unset;
    EXPECT_FALSE(unset.getSelectedFiles({Path}).isValid());
}

TEST_F(SortedFilteredFilesModelTest, UnselectAllOnAnEmptyModelStillAnnounces) {
    FilesStandIn empty({});
    model.setSource(&empty);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &SortedFilteredFilesModel::SelectedFilesCountChanged);
    model.unselectAll();
    ASSERT_EQ(changed.count(), 1);
    // A model without rows has no last cell, so the end of the announced range is an invalid
    // index.
    EXPECT_FALSE(changed.at(0).at(1).toModelIndex().isValid());
    EXPECT_EQ(count.count(), 1);
}

TEST_F(SortedFilteredFilesModelTest, NullSourceKeepsTheSelectionANewSourceClearsIt) {
    Select(1);
    model.setSource(nullptr);
    EXPECT_EQ(model.selectedFilesCount(), 1);
    model.setSource(&source);
    EXPECT_EQ(model.selectedFilesCount(), 0);
}

// Row numbers of the selection would name other files once the source's rows change.
TEST_F(SortedFilteredFilesModelTest, SourceRowChangesClearTheSelection) {
    const std::pair<const char*, std::function<void(FilesStandIn&)>> changes[] = {
        {"layoutChanged", [](FilesStandIn& s) { emit s.layoutChanged(); }},
        {"insert", [](FilesStandIn& s) { s.insertRow(0, new QStandardItem); }},
        {"remove", [](FilesStandIn& s) { s.removeRow(0); }},
        {"move", [](FilesStandIn& s) { s.AnnounceMove(); }},
        {"reset", [](FilesStandIn& s) { s.clear(); }},
    };
    for (const auto& [name, change] : changes) {
        // Each change gets a fresh source and proxy, since it alters the rows and ends the
        // selection.
        FilesStandIn files({"a.pdf", "b.pdf", "c.pdf"});
        SortedFilteredFilesModel proxy;
        proxy.setSource(&files);
        proxy.setData(proxy.index(1, 0), true, Selected);
        QSignalSpy count(&proxy, &SortedFilteredFilesModel::SelectedFilesCountChanged);
        change(files);
        EXPECT_EQ(proxy.selectedFilesCount(), 0) << name;
        // A change may announce the count more than once; what matters is that it is announced at
        // all.
        EXPECT_GE(count.count(), 1) << name;
        EXPECT_TRUE(proxy.getSelectedFiles({Path}).toList().isEmpty()) << name;
    }
}

TEST_F(SortedFilteredFilesModelTest, OldSourceIsDisconnected) {
    FilesStandIn other({"x.pdf"});
    model.setSource(&other);
    Select(0);
    // Were the proxy still listening to the first source, this removal would clear the selection
    // made in the second.
    source.removeRow(0);
    EXPECT_EQ(model.selectedFilesCount(), 1);
}

}  // namespace
}  // namespace Zarvel::PDF::QML
