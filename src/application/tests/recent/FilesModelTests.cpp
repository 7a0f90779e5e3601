/*
 * Checks the list model that shows a file manager's documents to QML. The tests fill a
 * FakeFileManager or emit its signals by hand, then read the roles and record which signals the
 * model sends in turn. Formatting of sizes and the role numbers visible to QML are checked without
 * a manager.
 */
#include "FakeFileManager.h"

#include <Foliandra/Model/FilesModel.h>

#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace Zarvel::PDF {
namespace {

using Zarvel::Test::FakeFileManager;

TEST(FilesModelTest, WithoutAManagerThereIsNothing) {
    FilesModel model(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.IsEmpty());
    EXPECT_TRUE(model.property("isEmpty").toBool());
    // The loop relies on the roles being consecutive numbers from Preview to State. With no rows,
    // index(0) is itself an invalid index.
    for (int role = FilesModel::Preview; role <= FilesModel::State; ++role) {
        EXPECT_FALSE(model.data(model.index(0), role).isValid()) << role;
    }
    EXPECT_EQ(model.roleNames().value(FilesModel::Url), "Url");
    EXPECT_EQ(model.roleNames().value(FilesModel::State), "State");
}

TEST(FilesModelTest, SizeTexts) {
    // Units step by 1024 and stop at MB: 1536 / 1024 gives 1.5 KB and 3221225472 / 1048576 gives
    // 3072 MB. The unit is chosen before rounding, so 1048575, one byte short of a megabyte, shows
    // as 1024 KB. A negative size is printed as bytes.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},        {1023, "1023 bytes"},   {1024, "1 KB"},
        {1536, "1.5 KB"},      {1048575, "1024 KB"},   {1048576, "1 MB"},
        {1572864, "1.5 MB"},   {-1, "-1 bytes"},       {3221225472, "3072 MB"},
        {2147483647, "2048 MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilesModel::SizeText(c.bytes), c.text) << c.bytes;
    }
}

TEST(FilesModelTest, RolesComeFromTheManager) {
    auto manager = std::make_shared<FakeFileManager>();
    manager->Preload(FakeFileManager::CloudRecord("c1", "cloud.pdf"));
    // Three times 1024 cubed is more than a signed 32-bit integer holds, so narrowing anywhere on
    // the way to the text would show.
    manager->SetSize(0, 3221225472);
    FilesModel model(nullptr);
    model.SetFileManager(manager);
    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.IsEmpty());
    EXPECT_EQ(model.data(row, FilesModel::Id).toString(), "c1");
    EXPECT_EQ(model.data(row, FilesModel::Path).toString(), "");
    // A record without a local copy has an empty path, and its url must be empty too.
    EXPECT_EQ(model.data(row, FilesModel::Url).toUrl(), QUrl());
    EXPECT_TRUE(model.data(row, FilesModel::Url).toUrl().isEmpty());
    EXPECT_EQ(model.data(row, FilesModel::Size).toString(), "3072 MB");
    EXPECT_EQ(model.data(row, FilesModel::Selected), QVariant(false));
    EXPECT_EQ(model.data(row, FilesModel::State).toInt(), FileInfo::Download);
    // The cloud record was made with invalid dates, which become an empty text.
    EXPECT_EQ(model.data(row, FilesModel::Date).toString(), "");
    EXPECT_EQ(model.data(row, FilesModel::Preview).toMap().value("Small").toUrl(),
              QUrl::fromLocalFile("/previews/small.png"));
    // Roles outside the model's own and rows past the end both give an invalid QVariant.
    EXPECT_FALSE(model.data(row, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(1), FilesModel::Id).isValid());
}

TEST(FilesModelTest, ManagerSignalsBecomeModelSignalsInOrder) {
    auto first = std::make_shared<FakeFileManager>();
    first->Preload(FakeFileManager::CloudRecord("c1", "cloud.pdf"));
    FilesModel model(nullptr);
    model.SetFileManager(first);
    QStringList seen;
    QObject::connect(&model, &FilesModel::filesQuantityChanged, [&] { seen << "quantity"; });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { seen << "layout"; });
    // The text holds the first row, the last row and the number of roles. In "data 0-0 0" the role
    // list is empty, which Qt defines as all roles changed.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to, const QVector<int>& roles) {
                         seen << QString("data %1-%2 %3").arg(from.row()).arg(to.row()).arg(roles.size());
                     });
    // No case expects "about" or "reset"; they are recorded so that such a signal would break the
    // comparison.
    QObject::connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, [&] { seen << "about"; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { seen << "reset"; });

    // The order matters: an added file announces the quantity before the layout, a removal or
    // clearing the other way round. An update by id gives nothing, as the fake's Update also emits
    // the row number, and reacting to both would report one change twice.
    const struct {
        const char* name;
        std::function<void()> emitSignal;
        QStringList expected;
    } cases[] = {
        {"added", [&] { emit first->FileAdded(); }, {"quantity", "layout"}},
        {"removed", [&] { emit first->FileRemoved(); }, {"layout", "quantity"}},
        {"cleared", [&] { emit first->Cleared(); }, {"layout", "quantity"}},
        {"renamed", [&] { emit first->FilesRenamed(); }, {"layout"}},
        {"updated", [&] { emit first->FileUpdated(0); }, {"data 0-0 0"}},
        {"updated by id only", [&] { emit first->FileUpdated(std::string("c1")); }, {}},
    };
    for (const auto& c : cases) {
        seen.clear();
        c.emitSignal();
        EXPECT_EQ(seen, c.expected) << c.name;
    }

    auto second = std::make_shared<FakeFileManager>();
    model.SetFileManager(second);
    // Cleared after the switch, so that only signals sent from here on count. The first manager is
    // still alive but must no longer be heard.
    seen.clear();
    emit first->FileAdded();
    emit first->FileUpdated(0);
    EXPECT_TRUE(seen.isEmpty());
    emit second->FileAdded();
    EXPECT_EQ(seen, (QStringList{"quantity", "layout"}));
}

TEST(FilesModelTest, QmlReadsTheRoleNumbers) {
    FilesModel model(nullptr);  // registers the type
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QObject> root(engine.createFromText(R"(
import QtQuick 2.12
import com.zarvel.qmlmodel 1.0
Item {
    property int url: FilesModel.Url
    property int id: FilesModel.Id
}
)"));
    ASSERT_NE(root, nullptr);
    // Qt::UserRole is 256, so these are UserRole + 4 and UserRole + 2.
    EXPECT_EQ(root->property("url").toInt(), 260);
    EXPECT_EQ(root->property("id").toInt(), 258);
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

}  // namespace
}  // namespace Zarvel::PDF
