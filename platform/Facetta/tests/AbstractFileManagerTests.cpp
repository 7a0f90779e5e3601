/*
 * Checks that file manager signals carrying shared records, string ids and row numbers survive
 * queued delivery, over both string-based and member-pointer connections. A manager with empty
 * methods emits, while a receiver with named slots and two lambdas keep what arrives. The
 * connections come first; the test then confirms that emitting alone delivers nothing, and runs
 * the event loop until the last signal is in.
 */
#include <Facetta/AbstractFileManager.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

namespace Zarvel::PDF {
namespace {

// The smallest implementation: the interface is complete when this compiles.
class NullFileManager : public AbstractFileManager {
public:
    void SetImageGetCallback(const ImageGetCallback&) override {}
    std::string GetIdByPath(const ioPath&) override { return {}; }
    void Add(const std::shared_ptr<FileInfo>&) override {}
    void Remove(const std::shared_ptr<FileInfo>&) override {}
    void Rename(const QStringList&, const QString&) override {}
    void Clear() override {}
    void Update(const std::shared_ptr<const FileInfo>&) override {}
    int FilesCount() const override { return 0; }
    int Limit() const override { return 0; }
    std::shared_ptr<FileInfo> GetFileInfo(const QString&) override { return {}; }
    QString GetDocumentName(int) override { return {}; }
    QMap<QString, QVariant> GetPreviewsSet(int) override { return {}; }
    QString GetDocumentId(int) override { return {}; }
    QString GetDocumentPath(int) override { return {}; }
    QDateTime GetModifiedDateTime(int) override { return {}; }
    int GetDocumentState(int) const override { return 0; }
    qint64 GetFileSize(int) const override { return 0; }
};

}  // namespace

// String-based connections find slots through moc's tables, so the class needs Q_OBJECT and the
// .moc include at the end of the file.
class NameConnectedReceiver : public QObject {
    Q_OBJECT
public slots:
    void onAdded(const std::shared_ptr<FileInfo>& file) { added = file; }
    void onRemoved(const std::shared_ptr<const FileInfo>& file) { removed = file; }
    void onUpdated(const std::string& id) { updatedId = id; }

public:
    std::shared_ptr<FileInfo> added;
    std::shared_ptr<const FileInfo> removed;
    std::string updatedId;
};

namespace {

TEST(AbstractFileManager, QueuedSignalsCarryRecordsAndIds) {
    NullFileManager manager;
    NameConnectedReceiver byName;
    // Qt normalises signatures before comparing them, dropping const and the reference of a
    // parameter, so a slot declared with const std::shared_ptr<FileInfo>& is found under the bare
    // type.
    ASSERT_TRUE(QObject::connect(&manager, SIGNAL(FileAdded(std::shared_ptr<FileInfo>)), &byName,
                                 SLOT(onAdded(std::shared_ptr<FileInfo>)), Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(&manager, SIGNAL(FileRemoved(std::shared_ptr<const FileInfo>)),
                                 &byName, SLOT(onRemoved(std::shared_ptr<const FileInfo>)),
                                 Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(&manager, SIGNAL(FileUpdated(std::string)), &byName,
                                 SLOT(onUpdated(std::string)), Qt::QueuedConnection));

    std::shared_ptr<FileInfo> added;
    int updatedRow = -1;
    // FileAdded and FileUpdated are overloaded, so qOverload names the version meant. This record
    // also reaches onAdded, so one emission is checked over both kinds of connection.
    QObject::connect(&manager, qOverload<const std::shared_ptr<FileInfo>&>(&AbstractFileManager::FileAdded),
                     &byName, [&added](const std::shared_ptr<FileInfo>& file) { added = file; },
                     Qt::QueuedConnection);
    QObject::connect(&manager, qOverload<int>(&AbstractFileManager::FileUpdated), &byName,
                     [&updatedRow](int row) { updatedRow = row; }, Qt::QueuedConnection);

    // The interface never reads a record, so any pointer stands for one.
    const auto owner = std::make_shared<int>(0);
    // The aliasing constructor shares ownership of the int while holding a FileInfo address.
    // Releasing the last copy deletes the int and runs no FileInfo destructor, so the pointer may
    // be copied and compared but not dereferenced.
    const std::shared_ptr<FileInfo> record(owner, reinterpret_cast<FileInfo*>(owner.get()));
    emit manager.FileAdded(record);
    emit manager.FileRemoved(std::shared_ptr<const FileInfo>(record));
    emit manager.FileUpdated(std::string("id-1"));
    emit manager.FileUpdated(3);
    EXPECT_FALSE(added);  // queued: nothing yet

    // The row signal was emitted last and calls queued for one receiver keep their order, so row 3
    // means the earlier ones have run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return updatedRow == 3; }, 5000));
    // Shared pointers compare by the address they hold, so equality shows that the same record
    // came through, also as a pointer to const.
    EXPECT_EQ(added, record);
    EXPECT_EQ(byName.added, record);
    EXPECT_EQ(byName.removed, record);
    EXPECT_EQ(byName.updatedId, "id-1");
}

}  // namespace
}  // namespace Zarvel::PDF

#include "AbstractFileManagerTests.moc"
