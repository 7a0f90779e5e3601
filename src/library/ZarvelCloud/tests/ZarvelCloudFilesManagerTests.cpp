/*
 * Tests how ZarvelCloudFilesManager keeps its record list, signals changes and stores them. The
 * fixture gives it a recording storage whose groups, one per record id, the tests fill before a
 * load and read after a save. Building a manager loads the groups and destroying it saves, so a
 * reset() or the end of a scope stands for the program closing. The CloudFilesRoundTrip tests use
 * the real CloudStorageInfo instead, once across two processes.
 */
#include <ZarvelCloud/ZarvelCloudFilesManager.h>

#include <Diskwell/FSOnIOTypes.h>
#include <Docfila/FileInfo.h>
#include <Docfila/Md5HashCalculator.h>
#include <Foliandra/Cloud/CloudStorageInfo.h>
#include <ZarvelCloudTestSupport/RecordingCloudStorage.h>
#include <TestSupport/HostileFolders.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <limits>

namespace Zarvel::PDF::Cloud {
namespace {

using Zarvel::Test::LogCapture;
using Zarvel::Test::TempDir;

using RecordingStorage = Testing::RecordingCloudStorage;

// Both times carry milliseconds, 123 and 7, so a store that cut them to whole seconds would show
// in the round trip.
FileInfo::CloudInfo Cloud(const std::string& id, const std::string& md5 = "cloudmd5", std::uint64_t size = 10) {
    return FileInfo::CloudInfo(id, id + ".pdf", size, true, QUrl("https://cloud.example/" + QString::fromStdString(id)),
                               QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::UTC),
                               QDateTime(QDate(2024, 3, 6), QTime(11, 0, 0, 7), Qt::UTC), 3600, md5);
}

std::shared_ptr<FileInfo> Record(const std::string& id) { return std::make_shared<FileInfo>(Cloud(id)); }

class FilesManagerTest : public ::testing::Test {
protected:
    // The storage is shared by all managers of one test, so a second make() loads what the first
    // one saved.
    std::unique_ptr<ZarvelCloudFilesManager> make() {
        return std::make_unique<ZarvelCloudFilesManager>(storage, std::make_shared<FSOnIOTypes>(),
                                                         std::make_shared<Md5HashCalculator>());
    }

    std::shared_ptr<RecordingStorage> storage = std::make_shared<RecordingStorage>();
    TempDir dir;
};

TEST_F(FilesManagerTest, AddPutsInFrontAndRemoveTakesTheFrontRecordOfAnId) {
    auto manager = make();
    // FileAdded and FileRemoved are overloaded; qOverload<> picks the forms without arguments.
    QSignalSpy added(manager.get(), qOverload<>(&AbstractFileManager::FileAdded));
    QSignalSpy removed(manager.get(), qOverload<>(&AbstractFileManager::FileRemoved));
    const auto a = Record("a");
    const auto b = Record("b");
    manager->Add(a);
    manager->Add(b);
    EXPECT_EQ(manager->GetDocumentId(0), "b");
    EXPECT_EQ(manager->GetDocumentId(1), "a");
    EXPECT_EQ(added.count(), 2);

    const auto secondA = Record("a");
    // The other hash tells the two records with id "a" apart, so the test can see which of them
    // goes.
    secondA->GetRedactableCloudInfo() = Cloud("a", "other");
    manager->Add(secondA);  // a, b, a
    // A fresh object with the same id is passed, which shows that Remove matches by id and not by
    // pointer.
    manager->Remove(Record("a"));
    ASSERT_EQ(manager->FilesCount(), 2);
    EXPECT_EQ(manager->GetDocumentId(0), "b");
    EXPECT_EQ(manager->GetFileInfo("a")->GetCloudInfo()->GetMd5Hash(), "cloudmd5") << "the back one stays";
    EXPECT_EQ(removed.count(), 1);

    // The group is put into the storage behind the manager's back, so the id is stored but not in
    // the list.
    storage->groups["gone"]["file_name"] = "gone.pdf";
    manager->Remove(Record("gone"));
    EXPECT_EQ(storage->groups.count("gone"), 0u) << "its group goes even though it is not listed";
    // Still 1: no listed record went, so no signal came.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_THROW(manager->Add(nullptr), std::exception);
    EXPECT_THROW(manager->Remove(nullptr), std::exception);
}

TEST_F(FilesManagerTest, RemoveThenAddKeepsTheGroup) {
    auto manager = make();
    const auto a = Record("a");
    manager->Add(a);
    manager->Remove(a);
    // The record is the same as before, but its group was dropped in between. It has to be written
    // again even though its values did not change.
    manager->Add(a);
    manager.reset();
    ASSERT_EQ(storage->groups.count("a"), 1u);
    EXPECT_EQ(storage->groups["a"]["file_name"], "a.pdf");
}

TEST_F(FilesManagerTest, UpdateMergesIntoTheStoredRecordAndAlwaysReportsBoth) {
    const QString local = dir.writeFile("local.pdf", "local bytes");
    auto manager = make();
    auto stored = Record("a");
    // Only the stored record gets a preview; the incoming one has none, which is what the check on
    // the set's size below relies on.
    stored->SetPreviewsSet({{FileInfo::Small, ioPath("/previews/small.png")}});
    manager->Add(stored);
    QSignalSpy byId(manager.get(), qOverload<const std::string&>(&AbstractFileManager::FileUpdated));
    QSignalSpy byIndex(manager.get(), qOverload<int>(&AbstractFileManager::FileUpdated));

    auto incoming = std::make_shared<FileInfo>(Cloud("a", "newmd5", 99));
    // The given hash is wrong on purpose. The merged record must carry the MD5 computed from the
    // file, as checked below.
    incoming->SetPath(ioPath(local.toStdString()), "whatever");
    incoming->SetIsSyncingInProgress(true);
    manager->Update(incoming);
    const auto merged = manager->GetFileInfo("a");
    EXPECT_EQ(merged->GetCloudInfo()->GetMd5Hash(), "newmd5");
    EXPECT_EQ(merged->GetPath().utf8string(), ioPath(local.toStdString()).canonical_path().utf8string());
    EXPECT_EQ(merged->GetMd5Hash(), Md5HashCalculator().GetHash(ioPath(local.toStdString())));
    EXPECT_EQ(merged->GetPreviewsSet().size(), 1u) << "an empty incoming set never clears";
    EXPECT_TRUE(merged->IsSyncingInProgress());

    manager->Update(std::make_shared<const FileInfo>(*merged));  // nothing changes
    // Two updates, two signals in each form, although the second one changed nothing.
    ASSERT_EQ(byId.count(), 2);
    EXPECT_EQ(byId.at(0).at(0).value<std::string>(), "a");
    EXPECT_EQ(byIndex.count(), 2);
    EXPECT_EQ(byIndex.at(1).at(0).toInt(), 0);

    // An id that is not listed and a null pointer are both ignored without a signal.
    manager->Update(Record("unknown"));
    manager->Update(nullptr);
    EXPECT_EQ(byId.count(), 2);
    const auto localOnly = std::make_shared<const FileInfo>(ioPath(local.toStdString()), "x");
    auto sameId = std::make_shared<FileInfo>(*localOnly);
    // Lists a cloud record under the id of the local one, so Update finds a match and then meets
    // an incoming record without cloud info.
    manager->Add(std::make_shared<FileInfo>(Cloud(localOnly->GetId())));
    EXPECT_THROW(manager->Update(localOnly), std::bad_optional_access);
}

TEST_F(FilesManagerTest, GettersOutsideTheListGiveDefaultsAndLogTheCount) {
    auto manager = make();
    manager->Add(Record("a"));
    // The list has one record, so -1 and 1 lie just outside it at either end.
    for (const int index : {-1, 1}) {
        // Created anew for each index, so the counts start from zero.
        LogCapture log;
        EXPECT_EQ(manager->GetDocumentName(index), "");
        EXPECT_TRUE(manager->GetPreviewsSet(index).isEmpty());
        EXPECT_EQ(manager->GetDocumentId(index), "");
        EXPECT_EQ(manager->GetDocumentPath(index), "");
        EXPECT_TRUE(manager->GetModifiedDateTime(index).isNull());
        EXPECT_EQ(manager->GetDocumentState(index), FileInfo::Error);
        EXPECT_EQ(manager->GetFileSize(index), 0);
        // Seven getters were called, so seven lines are expected. The "max index" in the text is
        // the number of records, not the last valid index.
        EXPECT_EQ(log.count(google::GLOG_ERROR, "Invalid index requested: " + std::to_string(index) + "; max index: 1"),
                  7)
            << log.dump();
        EXPECT_TRUE(log.contains("Zarvel::PDF::Cloud::ZarvelCloudFilesManager::GetDocumentState: Invalid index"));
    }
}

TEST_F(FilesManagerTest, FileSizeIsTheLocalOneUnlessThatIsZero) {
    const QString empty = dir.writeFile("empty.pdf", "");
    const QString full = dir.writeFile("full.pdf", "12345");
    auto manager = make();
    // Three rounds: no local path and an empty file both give the cloud size 10, the five-byte
    // file gives 5.
    for (const QString& path : {QString(), empty, full}) {
        auto record = Record("a");
        if (!path.isEmpty()) {
            record->SetPath(ioPath(path.toStdString()), "");
        }
        // Add puts the record in front, so index 0 is always the one of this round.
        manager->Add(record);
        EXPECT_EQ(manager->GetFileSize(0), path == full ? 5 : 10) << path.toStdString();
    }
}

TEST_F(FilesManagerTest, GetIdByPathNeverMatchesAMissingFile) {
    const QString local = dir.writeFile("here.pdf", "x");
    const QString gone = dir.writeFile("gone.pdf", "y");
    auto manager = make();
    auto withGoneFile = Record("gone");
    withGoneFile->SetPath(ioPath(gone.toStdString()), "");
    // Deleted after SetPath, so the record had a real file when it got its path and has none when
    // the lookup runs.
    QFile::remove(gone);
    auto withFile = Record("here");
    withFile->SetPath(ioPath(local.toStdString()), "");
    manager->Add(withFile);
    // Added last, so the record with the lost file stands in front of the one that should be
    // found.
    manager->Add(withGoneFile);
    // Neither this file nor gone.pdf exists; two absent files must not count as the same one.
    EXPECT_EQ(manager->GetIdByPath(ioPath(dir.filePath("nothing.pdf").toStdString())), "");
    // Spelled with "./", so a plain comparison of the path texts would not find it.
    EXPECT_EQ(manager->GetIdByPath(ioPath(dir.filePath("./here.pdf").toStdString())), "here");
}

TEST_F(FilesManagerTest, LoadOrdersGroupsBackwardsAndReadsStoredValues) {
    const QString local = dir.writeFile("a.pdf", "a bytes");
    const std::string localMd5 = Md5HashCalculator().GetHash(ioPath(local.toStdString()));
    // Equal local and cloud hashes are what make the record Synced below. "2" as is_private shows
    // that the flag is not limited to "1".
    storage->groups["A"] = {{"file_path", local.toStdString()}, {"local_file_hash", localMd5},
                            {"file_hash", localMd5}, {"is_private", "2"}, {"preview_path", "/p/s;/p/m;/p/l"},
                            {"created_at", "Tue Mar 5 10:20:30 2024 GMT"}};
    // "abc" is no number: the size has to fall back to 0, with one warning that names the group
    // and the key.
    storage->groups["B"] = {{"file_name", "b.pdf"}, {"is_private", "0"}, {"cloud_size", "abc"}};
    LogCapture log;
    auto manager = make();
    ASSERT_EQ(manager->FilesCount(), 2);
    // The groups are read from last to first, so B comes before A.
    EXPECT_EQ(manager->GetDocumentId(0), "B");
    EXPECT_EQ(manager->GetDocumentId(1), "A");
    const auto a = manager->GetFileInfo("A");
    EXPECT_TRUE(a->GetCloudInfo()->IsPrivate());
    EXPECT_EQ(a->GetCloudStatus(), FileInfo::Synced);
    EXPECT_EQ(a->GetCloudInfo()->GetCreatedAt(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC))
        << "text dates of earlier runs still read";
    EXPECT_EQ(manager->GetPreviewsSet(1).value("Large").toUrl().toLocalFile(), "/p/l");
    const auto b = manager->GetFileInfo("B");
    EXPECT_FALSE(b->GetCloudInfo()->IsPrivate());
    EXPECT_EQ(b->GetCloudInfo()->GetSize(), 0u);
    EXPECT_EQ(log.count(google::GLOG_WARNING, "\"B\", key \"cloud_size\""), 1) << log.dump();
}

TEST_F(FilesManagerTest, PreviewPathsNeedExactlyThreeParts) {
    const QString local = dir.writeFile("a.pdf", "a");
    const struct {
        const char* stored;
        // "/s;/m;/l;" looks like three paths, but the last semicolon makes a fourth, empty part,
        // so nothing is restored.
        int restored;
    } cases[] = {{"/s;/m", 0}, {"/s;/m;/l;", 0}, {"/s;/m;/l", 3}, {"", 0}};
    for (const auto& row : cases) {
        // Assigning the whole group replaces whatever the manager of the last round saved when it
        // was destroyed.
        storage->groups["A"] = {{"file_path", local.toStdString()}, {"preview_path", row.stored}};
        auto manager = make();
        const auto previews = manager->GetPreviewsSet(0);
        EXPECT_EQ(previews.size(), row.restored) << row.stored;
        if (row.restored == 3) {
            EXPECT_EQ(previews.value("Small").toUrl().toLocalFile(), "/s");
            EXPECT_EQ(previews.value("Medium").toUrl().toLocalFile(), "/m");
        }
    }
}

// A stored preview that is now a link or a pipe is never handed to the lists, which would read
// through the link or wait on the pipe; one in a folder that became a link neither.
TEST_F(FilesManagerTest, StoredPreviewsAreShownOnlyAsRegularFiles) {
    const QString local = dir.writeFile("a.pdf", "a");
    const QString previews = dir.makeDir("previews");
    const QString shown = dir.writeFile("previews/shown.png", "png");
    for (const Zarvel::Test::Planted what : Zarvel::Test::kEveryPlanting)
        ASSERT_TRUE(Zarvel::Test::Plant(what, previews, Zarvel::Test::NameOf(what), dir.filePath("outside")));
    // The folder itself is an ordinary one here; only the way to it leads through a link.
    ASSERT_TRUE(QFile::link(previews, dir.filePath("linked")));
    const struct {
        QString stored;
        int restored;
    } cases[] = {
        {shown + ";" + shown + ";" + dir.filePath("previews/missing.png"), 3},
        {dir.filePath("linked/shown.png") + ";" + shown + ";" + shown, 2},
    };
    // A preview that does not exist still counts, so the first row restores three. The second
    // loses the one reached through the linked folder and keeps two.
    for (const auto& row : cases) {
        storage->groups["A"] = {{"file_path", local.toStdString()}, {"preview_path", row.stored.toStdString()}};
        EXPECT_EQ(make()->GetPreviewsSet(0).size(), row.restored) << row.stored.toStdString();
    }
    for (const Zarvel::Test::Planted what : Zarvel::Test::kEveryPlanting) {
        const QString planted = QDir(previews).filePath(Zarvel::Test::NameOf(what));
        // The planted item takes the first place, which is Small, so the two regular files must
        // remain and Small must be absent.
        storage->groups["A"] = {{"file_path", local.toStdString()},
                                {"preview_path", (planted + ";" + shown + ";" + shown).toStdString()}};
        const auto restored = make()->GetPreviewsSet(0);
        EXPECT_EQ(restored.size(), 2) << Zarvel::Test::NameOf(what);
        EXPECT_FALSE(restored.contains("Small")) << Zarvel::Test::NameOf(what);
    }
}

TEST_F(FilesManagerTest, ALostLocalPathIsGoneFromTheStoreAfterTheNextSave) {
    const QString local = dir.writeFile("a.pdf", "a");
    {
        // The scope ends the manager, which saves the record with its path.
        auto manager = make();
        auto record = Record("a");
        record->SetPath(ioPath(local.toStdString()), "m");
        manager->Add(record);
    }
    ASSERT_EQ(storage->groups["a"].count("file_path"), 1u);
    QFile::remove(local);
    make().reset();  // loads without a local path, saves
    EXPECT_EQ(storage->groups["a"].count("file_path"), 0u);
    EXPECT_EQ(storage->groups["a"].count("local_file_hash"), 0u);
    // A new file now lies at the old path. Since file_path has gone from the store, the record
    // must not pick it up.
    dir.writeFile("a.pdf", "a again");
    EXPECT_EQ(make()->GetDocumentPath(0), "") << "not attached to whatever lies there later";
}

TEST_F(FilesManagerTest, AChangeReachesTheStoreAfterTheDebounceWithoutADestructor) {
    auto manager = make();
    manager->Add(Record("a"));
    // Add alone writes nothing yet; the save waits for the debounce.
    EXPECT_EQ(storage->groups.count("a"), 0u);
    // qWaitFor runs the event loop, which a timer needs in order to fire. The 5000 ms are an upper
    // limit; the wait ends as soon as the group appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storage->groups.count("a") > 0; }, 5000));
    EXPECT_EQ(storage->groups["a"]["file_name"], "a.pdf");
    const int sets = storage->sets;
    manager.reset();
    // The debounced save has already stored the record, so the destructor must not add another
    // write.
    EXPECT_EQ(storage->sets, sets) << "an unchanged group is not written again";
}

// Values that must come back unchanged through the real store, with ids that would nest
// groups or hide them.
TEST(CloudFilesRoundTrip, RecordsSurviveTheRealStore) {
    // 4294967301, just above 32 bits: a store that cut it to 32 bits would give back 5.
    const std::uint64_t big = (std::uint64_t(1) << 32) + 5;
    const std::vector<std::string> ids{"urn:x/y", "a\\b", "com/1", "com.example"};
    {
        // The inner scope destroys this manager and so saves, before the second one below loads.
        ZarvelCloudFilesManager manager(std::make_shared<CloudStorageInfo>(), std::make_shared<FSOnIOTypes>(),
                                        std::make_shared<Md5HashCalculator>());
        for (const auto& id : ids) {
            manager.Add(std::make_shared<FileInfo>(Cloud(id, "m", big)));
        }
    }
    ZarvelCloudFilesManager manager(std::make_shared<CloudStorageInfo>(), std::make_shared<FSOnIOTypes>(),
                                    std::make_shared<Md5HashCalculator>());
    // The exact count needs a store that holds no other records at the start.
    ASSERT_EQ(manager.FilesCount(), static_cast<int>(ids.size()));
    for (const auto& id : ids) {
        const auto record = manager.GetFileInfo(QString::fromStdString(id));
        ASSERT_TRUE(record) << id;
        const auto cloud = *record->GetCloudInfo();
        const auto expected = Cloud(id, "m", big);
        EXPECT_EQ(cloud.GetSize(), big);
        EXPECT_EQ(cloud.GetLifeTime(), 3600);
        EXPECT_EQ(cloud.GetCreatedAt(), expected.GetCreatedAt()) << "milliseconds too";
        EXPECT_EQ(cloud.GetModifyTime(), expected.GetModifyTime());
        EXPECT_EQ(cloud.GetDownloadUrl(), expected.GetDownloadUrl());
    }
}

// Run by the next test in a child process under a German locale.
TEST(CloudFilesRoundTrip, ChildWritesARecord) {
    // Skipped in a normal run, so that the record "german" is written by the child process alone.
    if (qEnvironmentVariableIsEmpty("FOLVANE_CLOUD_CHILD")) {
        GTEST_SKIP() << "only as the child of TimesWrittenUnderAnotherLocaleLoad";
    }
    ZarvelCloudFilesManager manager(std::make_shared<CloudStorageInfo>(), std::make_shared<FSOnIOTypes>(),
                                    std::make_shared<Md5HashCalculator>());
    // The manager is destroyed at the end of the test, and that writes the record.
    manager.Add(Record("german"));
}

TEST(CloudFilesRoundTrip, TimesWrittenUnderAnotherLocaleLoad) {
    // A separate process is used because the locale is taken from the environment at its start.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this variable the child would skip its test and still exit with 0, so nothing would
    // be written. LC_ALL below takes precedence over the other locale variables.
    environment.insert("FOLVANE_CLOUD_CHILD", "1");
    environment.insert("LC_ALL", "de_DE.UTF-8");
    environment.insert("LANG", "de_DE.UTF-8");
    child.setProcessEnvironment(environment);
    // Starts this same test program, limited to the one test that writes.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CloudFilesRoundTrip.ChildWritesARecord"});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    ZarvelCloudFilesManager manager(std::make_shared<CloudStorageInfo>(), std::make_shared<FSOnIOTypes>(),
                                    std::make_shared<Md5HashCalculator>());
    // The id is written by no other test, so finding it shows that the child's record reached the
    // shared store.
    const auto record = manager.GetFileInfo("german");
    ASSERT_TRUE(record);
    // The time has to match to the millisecond, although it was written under the German locale
    // and is read under this process's own.
    EXPECT_EQ(record->GetCloudInfo()->GetModifyTime(), Cloud("german").GetModifyTime());
}

}  // namespace
}  // namespace Zarvel::PDF::Cloud
