/*
 * Runs the recent-files list end to end, from files on disk through the real local list, the proxy
 * and the controller to the model. Entries are named by local path or by cloud id, newest first,
 * and most tests compare that list of ids after each step. The order lives in a settings store
 * that outlasts the other objects, so a test can rebuild them and see what was kept. The cloud
 * list is a fake shared across such a rebuild.
 */
#include "FakeFileManager.h"

#include <Diskwell/FSOnIOTypes.h>
#include <Docfila/Md5HashCalculator.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Model/ProxyRecentFiles.h>
#include <Foliandra/Model/RecentFilesController.h>
#include <Foliandra/Utils/Conversions.h>
#include <Recentia/ImagedFileManager.h>
#include <Settings/ByteArrayConverter.h>

#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

namespace Zarvel::PDF {
namespace {

using Zarvel::Test::FakeFileManager;

// The real MD5, counted.
class CountingHash : public IHashCalculator {
public:
    std::string GetHash(const ioPath& path) override {
        ++calls;
        return md5.GetHash(path);
    }
    // Atomic, so that hashing on another thread could be counted too.
    std::atomic<int> calls{0};

private:
    Md5HashCalculator md5;
};

// The recent files as the program builds them: the real recent-documents list, a cloud list
// (a fake, or none), the proxy and the controller, over one settings store.
class RecentFilesTest : public ::testing::Test {
protected:
    // The cloud list is created once and then kept, while the other three objects are replaced on
    // each call. The local list gets a plain calculator and the controller the counting one, so
    // the count leaves out hashing done by the local list.
    void Start(bool withCloud = true) {
        if (withCloud && !cloud) {
            cloud = std::make_shared<FakeFileManager>();
        }
        local = std::make_shared<ImagedFileManager>(sandbox.application(),
                                                    std::make_shared<Md5HashCalculator>(),
                                                    fileSystem, 50);
        proxy = std::make_shared<ProxyRecentFiles>(local, cloud, sandbox.application());
        controller = std::make_unique<RecentFilesController>(proxy, hashes, fileSystem);
    }
    // Users go before what they use, and all are gone before Start builds new ones. Whatever the
    // old objects write as they end is therefore in the settings when the new ones read them.
    void Restart() {
        controller.reset();
        proxy.reset();
        local.reset();
        Start(cloud != nullptr);
    }

    // Paths serve as ids in the comparisons, so links in the temporary folder's path are resolved
    // here. canonicalPath() is empty for a missing file, which is why the file is written first.
    // The default content is 8 bytes long, the size a test expects.
    QString File(const QString& name, const QByteArray& content = "%PDF-1.4") {
        return QDir(dir.writeFile(name, content)).canonicalPath();
    }
    QStringList Ids() const {
        QStringList ids;
        for (int i = 0; i < proxy->FilesCount(); ++i) {
            ids << proxy->GetDocumentId(i);
        }
        return ids;
    }
    // Writes the stored format by hand: a count, then the ids. The count is a separate argument so
    // that a test can make it disagree with the number of ids. The stream version is fixed because
    // the encoding depends on it.
    void StoreOrder(qint32 count, const QStringList& ids) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_12);
        stream << count;
        for (const QString& id : ids) {
            stream << id;
        }
        sandbox.application()->SetByteArray("recentFilesOrder",
                                            App::ByteArrayConverter<QByteArray>::ToVector(bytes));
    }

    // Declared first and so destroyed last, after the proxy and the lists that use the settings.
    Zarvel::Test::SettingsSandbox sandbox;
    Zarvel::Test::TempDir dir;
    std::shared_ptr<IFileSystem> fileSystem = std::make_shared<FSOnIOTypes>();
    std::shared_ptr<CountingHash> hashes = std::make_shared<CountingHash>();
    std::shared_ptr<FakeFileManager> cloud;
    std::shared_ptr<ImagedFileManager> local;
    std::shared_ptr<ProxyRecentFiles> proxy;
    std::unique_ptr<RecentFilesController> controller;
};

TEST_F(RecentFilesTest, AddingAgainMovesToTheFrontAndTheOrderSurvivesARestart) {
    Start();
    const QString a = File("a.pdf"), b = File("b.pdf"), c = File("c.pdf");
    for (const QString& path : {a, b, c}) {
        controller->AddRecentFile(path);
    }
    EXPECT_EQ(Ids(), (QStringList{c, b, a}));
    QSignalSpy added(proxy.get(), qOverload<>(&AbstractFileManager::FileAdded));
    controller->AddRecentFile(a);
    EXPECT_EQ(added.count(), 1);
    // From c, b, a the oldest entry moves to the front without leaving a second copy behind. The
    // addition is still signalled, although the number of entries stays at three.
    EXPECT_EQ(Ids(), (QStringList{a, c, b}));
    EXPECT_EQ(proxy->GetDocumentName(0), "a.pdf");
    EXPECT_EQ(proxy->GetDocumentPath(0), a);
    EXPECT_EQ(proxy->GetDocumentState(0), FileInfo::NotOnCloud);
    EXPECT_EQ(proxy->GetFileSize(0), 8);
    EXPECT_EQ(proxy->Limit(), 50);

    // Written soon after the change, and again at the end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !sandbox.application()->GetByteArray("recentFilesOrder", {}).empty(); }, 3000));
    Restart();
    EXPECT_EQ(Ids(), (QStringList{a, c, b}));
    EXPECT_EQ(controller->GetModel()->rowCount(), 3);
}

TEST_F(RecentFilesTest, AFileOpenedIsNotReadUntilItsHashIsAskedFor) {
    Start();
    const QString a = File("a.pdf");
    controller->AddRecentFile(a);
    controller->AddRecentFile(a);
    // Adding computes no hash, not even for a path that is already listed. The first computation
    // comes with GetMd5Hash below, where the expected value is taken from a separate calculator so
    // that the count stays at one.
    EXPECT_EQ(hashes->calls, 0);
    const auto record = proxy->GetFileInfo(a);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetMd5Hash(), Md5HashCalculator().GetHash(Util::ToIoPath(a)));
    EXPECT_EQ(hashes->calls, 1);
}

TEST_F(RecentFilesTest, InvalidIndexesAndUnknownRemovals) {
    Start();
    controller->AddRecentFile(File("a.pdf"));
    // With one entry, 1 is the first index past the end. The proxy must answer both indexes with
    // neutral values, unlike the fake list, which throws.
    for (int index : {1, -1}) {
        EXPECT_EQ(proxy->GetDocumentState(index), FileInfo::Error);
        EXPECT_EQ(proxy->GetDocumentName(index), "");
        EXPECT_EQ(proxy->GetDocumentId(index), "");
        EXPECT_EQ(proxy->GetFileSize(index), 0);
        EXPECT_TRUE(proxy->GetPreviewsSet(index).isEmpty());
        EXPECT_FALSE(proxy->GetModifiedDateTime(index).isValid());
    }
    QSignalSpy removed(proxy.get(), qOverload<>(&AbstractFileManager::FileRemoved));
    // The file exists but was never added. The removal is still signalled once, and the list stays
    // as it was.
    controller->RemoveFromRecent(QStringList{File("never added.pdf")});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(proxy->FilesCount(), 1);
}

TEST_F(RecentFilesTest, CloudDocumentsStayInTheCloudWhenRemovedOrCleared) {
    Start();
    const QString synced = File("synced.pdf");
    cloud->Preload(FakeFileManager::CloudRecord("cloud-synced", "synced.pdf", Util::ToIoPath(synced)));
    cloud->Preload(FakeFileManager::CloudRecord("cloud-only", "remote.pdf"));
    proxy->Add(FakeFileManager::CloudRecord("cloud-only", "remote.pdf"));
    controller->AddRecentFile(synced);
    // The local record wins over the cloud one.
    EXPECT_EQ(Ids(), (QStringList{synced, "cloud-only"}));
    EXPECT_EQ(proxy->GetDocumentName(1), "remote.pdf");

    controller->RemoveFromRecent(QStringList{synced});
    EXPECT_EQ(Ids(), QStringList{"cloud-only"});
    EXPECT_EQ(cloud->FilesCount(), 2);

    // Under its cloud id, as after an upload.
    proxy->Add(FakeFileManager::CloudRecord("cloud-synced", "synced.pdf", Util::ToIoPath(synced)));
    EXPECT_EQ(Ids(), (QStringList{"cloud-synced", "cloud-only"}));
    // The entry is listed under its cloud id but removed by its local path, so the path has to
    // lead to the cloud record.
    controller->RemoveFromRecent(QStringList{synced});
    EXPECT_EQ(Ids(), QStringList{"cloud-only"});
    EXPECT_EQ(cloud->FilesCount(), 2);

    QSignalSpy cleared(proxy.get(), &AbstractFileManager::Cleared);
    controller->ClearRecentFiles();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(proxy->FilesCount(), 0);
    EXPECT_EQ(local->FilesCount(), 0);
    EXPECT_EQ(cloud->FilesCount(), 2);
}

TEST_F(RecentFilesTest, AnUploadTurnsTheEntryIntoTheCloudDocumentAndBack) {
    Start();
    const QString other = File("other.pdf"), report = File("report.pdf");
    controller->AddRecentFile(report);
    controller->AddRecentFile(other);

    QSignalSpy updated(proxy.get(), qOverload<int>(&AbstractFileManager::FileUpdated));
    controller->OnUploadStarted(report);
    ASSERT_EQ(updated.count(), 1);
    // The report was added first, so it sits at row 1 behind the other file.
    EXPECT_EQ(updated.at(0).at(0).toInt(), 1);
    EXPECT_EQ(proxy->GetDocumentState(1), FileInfo::Syncing);

    const auto uploaded = FakeFileManager::CloudRecord("cloud-report", "report.pdf", Util::ToIoPath(report));
    // The uploaded record has the same local path as the listed entry, so the proxy replaces that
    // entry instead of adding a third, and moves it from row 1 to the front. When the cloud record
    // goes away, the entry turns back into the local path and keeps its place.
    cloud->Add(uploaded);
    EXPECT_EQ(Ids(), (QStringList{"cloud-report", other}));

    cloud->Remove(uploaded);
    EXPECT_EQ(Ids(), (QStringList{report, other}));
}

TEST_F(RecentFilesTest, RemovingByTheUrlOfADeletedFile) {
    Start();
    const QString gone = File("gone.pdf");
    controller->AddRecentFile(File("kept.pdf"));
    controller->AddRecentFile(gone);
    // Removed from disk first, so the path can no longer be resolved there and the entry must
    // still be found.
    QFile::remove(gone);
    controller->RemoveFromRecent(QUrl::fromLocalFile(gone));
    EXPECT_EQ(Ids(), QStringList{dir.filePath("kept.pdf")});
}

TEST_F(RecentFilesTest, RemovingOneOfTwoCloudOnlyRowsByItsId) {
    Start();
    for (const char* id : {"first", "second"}) {
        const auto record = FakeFileManager::CloudRecord(id, std::string(id) + ".pdf");
        cloud->Preload(record);
        proxy->Add(record);
    }
    EXPECT_EQ(Ids(), (QStringList{"second", "first"}));
    // Neither record has a local copy, so both have an empty path. A lookup by path would reach
    // the fake's first match, "first", and drop the wrong row; only the id tells the two apart.
    controller->RemoveFromRecent(QStringList{"second"});
    EXPECT_EQ(Ids(), QStringList{"first"});
}

TEST_F(RecentFilesTest, IdsThatResolveToNothingAreNotListed) {
    Start();
    const QString a = File("a.pdf");
    controller->AddRecentFile(a);
    // This path is only composed and never written. It is tried through the controller and
    // directly on the proxy, and neither may list it.
    controller->AddRecentFile(dir.filePath("missing.pdf"));
    proxy->Add(std::make_shared<FileInfo>(Util::ToIoPath(dir.filePath("missing.pdf")), ""));
    EXPECT_EQ(Ids(), QStringList{a});

    StoreOrder(3, {"unknown-cloud-id", a, dir.filePath("missing.pdf")});
    controller.reset();
    // The new proxy is built before the assignment releases the old one, so it reads the order
    // stored above and not one that the old proxy writes as it ends.
    proxy = std::make_shared<ProxyRecentFiles>(local, cloud, sandbox.application());
    EXPECT_EQ(Ids(), QStringList{a});
}

TEST_F(RecentFilesTest, ADamagedCountReadsOnlyWhatIsThere) {
    Start();
    const QString a = File("a.pdf"), b = File("b.pdf"), c = File("c.pdf");
    for (const QString& path : {a, b, c}) {
        controller->AddRecentFile(path);
    }
    // Both are gone before the damaged order is stored, so a last write by the old proxy cannot
    // replace it.
    controller.reset();
    proxy.reset();
    // The first count claims 2147483647 ids where only three follow, so reading must stop at the
    // end of the data and keep those three. A negative count gives an empty list.
    for (qint32 count : {0x7fffffff, -5}) {
        StoreOrder(count, {c, b, a});
        ProxyRecentFiles reloaded(local, cloud, sandbox.application());
        EXPECT_EQ(reloaded.FilesCount(), count < 0 ? 0 : 3) << count;
    }
}

TEST_F(RecentFilesTest, SizesAboveTwoGigabytes) {
    Start();
    const QString big = File("big.pdf");
    QFile file(big);
    ASSERT_TRUE(file.resize(3221225472LL));  // sparse, takes no space
    proxy->Add(std::make_shared<FileInfo>(Util::ToIoPath(big), "md5"));  // hashing would be slow
    // The size is above the signed 32-bit limit of 2147483647, so it has to stay 64 bits wide all
    // the way to the model's text.
    EXPECT_EQ(proxy->GetFileSize(0), 3221225472LL);
    EXPECT_EQ(controller->GetModel()->data(controller->GetModel()->index(0), FilesModel::Size),
              "3072 MB");
}

TEST_F(RecentFilesTest, WorksWithoutACloudList) {
    Start(false);
    const QString a = File("a.pdf"), b = File("b.pdf");
    controller->AddRecentFile(a);
    controller->AddRecentFile(b);
    controller->RemoveFromRecent(QStringList{a});
    EXPECT_EQ(Ids(), QStringList{b});
    // With no cloud list to supply an id, the local path is the id.
    EXPECT_EQ(proxy->GetIdByPath(Util::ToIoPath(b)), b.toStdString());
    Restart();
    EXPECT_EQ(Ids(), QStringList{b});
}

TEST_F(RecentFilesTest, ModelIsPublishedToQml) {
    Start();
    QQmlApplicationEngine engine;
    controller->AttachToQmlEngine(&engine);
    EXPECT_EQ(engine.rootContext()->contextProperty("recentFilesModel").value<QObject*>(),
              controller->GetModel().data());
    // With the controller as parent, the model lives as long as the controller, and the QML engine
    // does not take ownership of it.
    EXPECT_EQ(controller->GetModel()->parent(), controller.get());
}

}  // namespace
}  // namespace Zarvel::PDF
