/*
 * Checks a list model of chosen files as its users see it: the rows and roles it offers, the
 * signals it sends and the order they come in. Most of the files named do not exist, since the
 * model takes any URL, and only the size test writes real ones. Several expectations differ from
 * what Qt's own models do, above all the parent index in row signals and the silence of the
 * standard signals on a move, so code connected to this model depends on them.
 */
#include <Foliandra/QML/FilesListModel.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace Zarvel::PDF::QML {
namespace {

QUrl Url(const QString& name) {
    return QUrl::fromLocalFile("/nowhere/" + name);
}

// Reads the names through data(), as a view would, so the order seen is the one the model shows.
QStringList Names(const FilesListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.data(model.index(row), FilesListModel::NameRole).toString();
    }
    return names;
}

TEST(FilesListModelTest, AppendAnnouncesEachNewRowInTheParentIndex) {
    FilesListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.append(QList<QUrl>{Url("a.pdf"), Url("b.pdf"), Url("report.pdf")});
    ASSERT_EQ(inserted.count(), 3);
    // A list of three is announced as three insertions, not one range. The parent index sent along
    // carries the new row's own number, although the model is flat, and listeners can read the row
    // from it.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(inserted.at(row).at(0).toModelIndex().row(), row);
        EXPECT_EQ(inserted.at(row).at(1).toInt(), row);
    }
    EXPECT_EQ(model.rowCount(), 3);
    // The parent argument is ignored: even below a valid row the count is the full 3.
    EXPECT_EQ(model.rowCount(model.index(1)), 3);
    EXPECT_EQ(model.data(model.index(2), FilesListModel::NameRole).toString(), "report.pdf");
    EXPECT_FALSE(model.data(model.index(2), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(3), FilesListModel::NameRole).isValid());
    // Qt::UserRole is 256, so the model's own roles begin right after it, and QML delegates find
    // them by these names.
    EXPECT_EQ(model.roleNames().value(257), "name");
    EXPECT_EQ(model.roleNames().value(258), "size");
}

TEST(FilesListModelTest, RemovingTheLastRowEmitsEmptyAfterTheRemoval) {
    FilesListModel model;
    model.append(Url("a.pdf"));
    QStringList order;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex& parent, int first) {
        EXPECT_EQ(parent.row(), 0);
        EXPECT_EQ(first, 0);
        order << "rowsRemoved";
    });
    QObject::connect(&model, &FilesListModel::Empty, [&] { order << "Empty"; });
    model.remove(0);
    EXPECT_EQ(order, (QStringList{"rowsRemoved", "Empty"}));

    // Clearing a model that is already empty still sends Empty, but no row removal.
    order.clear();
    model.clear();
    EXPECT_EQ(order, QStringList{"Empty"});
}

TEST(FilesListModelTest, MoveReordersAndAnnouncesOnlyTheShuffle) {
    FilesListModel model;
    model.append(QList<QUrl>{Url("A"), Url("B"), Url("C")});
    QSignalSpy shuffled(&model, &FilesListModel::ItemsWereShuffled);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The destination is the row's final index: A is taken out and put back at 2, giving B, C, A.
    // Views are not told through the standard signals, so anything that shows the order has to
    // listen for ItemsWereShuffled.
    model.move(0, 2);
    EXPECT_EQ(Names(model), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(shuffled.count(), 1);
    EXPECT_EQ(moved.count() + changed.count() + reset.count(), 0);
}

TEST(FilesListModelTest, OutOfRangeRemoveAndMoveChangeNothing) {
    FilesListModel model;
    model.append(QList<QUrl>{Url("A"), Url("B")});
    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy empty(&model, &FilesListModel::Empty);
    QSignalSpy shuffled(&model, &FilesListModel::ItemsWereShuffled);
    // With two rows the valid indexes are 0 and 1. A destination of 2 is refused as well, since it
    // is not read as "behind the last row".
    const std::pair<int, int> moves[] = {{-1, 0}, {0, 2}, {2, 0}, {0, -1}};
    for (const auto& [from, to] : moves) {
        model.move(from, to);
    }
    model.remove(-1);
    model.remove(2);
    EXPECT_EQ(Names(model), (QStringList{"A", "B"}));
    EXPECT_EQ(removing.count() + empty.count() + shuffled.count(), 0);
}

TEST(FilesListModelTest, PasswordsReachOnlyTheControllers) {
    FilesListModel model;
    model.AppendFile({Url("locked.pdf"), "secret"});
    model.append(Url("open.pdf"));
    const auto files = model.GetFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].password, "secret");
    EXPECT_TRUE(files[1].password.isEmpty());
    EXPECT_EQ(model.GetUrls(), (QList<QUrl>{Url("locked.pdf"), Url("open.pdf")}));
    // Goes through whatever roles the model lists, so a role added later is covered too. Only
    // GetFiles() may hand the password out.
    for (const int role : model.roleNames().keys()) {
        EXPECT_NE(model.data(model.index(0), role).toString(), "secret");
    }
}

TEST(FilesListModelTest, SizeIsWholeKibibytesAndAFileWithAnythingInItAtLeastOne) {
    Zarvel::Test::TempDir dir;
    // 2048 bytes are exactly 2 KiB. 1023 and 426 bytes would both round down to 0 and are raised
    // to 1, so that 0 is left for an empty or missing file.
    const struct {
        const char* name;
        int bytes;  // -1: no file
        qint64 expected;
    } cases[] = {{"two.pdf", 2048, 2},  {"small.pdf", 1023, 1}, {"tiny.pdf", 426, 1},
                 {"empty.pdf", 0, 0},   {"missing.pdf", -1, 0}};
    FilesListModel model;
    for (const auto& c : cases) {
        const QString path = c.bytes >= 0 ? dir.writeFile(c.name, QByteArray(c.bytes, 'x'))
                                           : dir.filePath(c.name);
        model.append(QUrl::fromLocalFile(path));
        // The model keeps growing from case to case, so the file just added is always the last
        // row.
        const QVariant size = model.data(model.index(model.rowCount() - 1), FilesListModel::SizeRole);
        // The type is checked on its own because toLongLong() would also convert a plain int or a
        // numeric string.
        EXPECT_EQ(size.userType(), QMetaType::LongLong) << c.name;
        EXPECT_EQ(size.toLongLong(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace Zarvel::PDF::QML
