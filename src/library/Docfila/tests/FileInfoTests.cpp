/*
 * Checks the status, hashes and other fields that a record reports after its path or its cloud
 * entry changes. The status rules are tested by a table: each row gives a start state, one
 * operation and the expected outcome. makeRecord builds the start state, and the parameterized
 * test asserts it before it runs the operation, so a row whose start was not reached fails there
 * and not in the final checks. The separate tests cover late MD5s, local file data, ids, previews
 * and copying.
 */
#include <Docfila/FileInfo.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <stdexcept>

namespace Zarvel::PDF {
namespace {

using ::Zarvel::Test::TempDir;
using Status = FileInfo::CloudStatus;

// Tests vary only the MD5 and the id. The other values are fixed, and FromCloudEntryNeedsDownload
// compares against them, so they must change together.
FileInfo::CloudInfo cloudEntry(const std::string& md5, const std::string& id = "cloud-1") {
    return FileInfo::CloudInfo(id, "Report.pdf", 1234, true, QUrl("https://example.com/get/1"),
                               QDateTime::fromSecsSinceEpoch(1000),
                               QDateTime::fromSecsSinceEpoch(2000), 3600, md5);
}

// The state a record is in before the operation under test.
struct Start {
    bool cloud;
    // What GetCloudStatus must report before the operation, while the syncing flag is still off.
    Status stored;
    bool emptyPath;
    std::string oldMd5;
    // The hash before change at the start. makeRecord passes it as the third argument of SetPath.
    std::string before;
    std::string cloudMd5;
    // Turned on only after the start status has been asserted, because it would hide that status.
    bool syncing = false;
};

enum class Op { SetPath, SetPathWithBefore, UpdateCloudInfo };

struct StatusCase {
    const char* name;
    Start start;
    Op op;
    bool emptyPath;       // the path argument of SetPath
    std::string md5;      // SetPath: the new MD5; UpdateCloudInfo: the new cloud MD5
    std::string beforeArg;  // the third argument of SetPath
    Status status;
    // The hash before change expected afterwards. It moves to the cloud MD5 when the row ends as
    // Synced, and otherwise keeps its start value or the one passed in beforeArg.
    std::string before;
    bool result = false;  // of UpdateCloudInfo
};

// gtest finds this overload by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

// Reaches the start state through the public operations only: the status first, then the
// hashes, with the cloud MD5 edited in place where a recomputation would move the status.
FileInfo makeRecord(const Start& s, const ioPath& file) {
    const ioPath path = s.emptyPath ? ioPath() : file;
    if (!s.cloud) {
        // The seed MD5 is replaced on the next line. Without cloud info SetPath stores both hashes
        // and leaves the status at NotOnCloud.
        FileInfo record(path, "seed");
        record.SetPath(path, s.oldMd5, s.before);
        return record;
    }
    // Works on the record's own entry; GetCloudInfo returns a copy, so an edit made there would be
    // lost.
    auto setCloudMd5 = [](FileInfo& record, const std::string& md5) {
        record.GetRedactableCloudInfo()->SetMd5Hash(md5);
    };
    if (s.emptyPath) {
        // A record made from a cloud entry has no path, and SetPath with an empty path gives
        // Download whatever the hashes are. Rows with an empty path and a cloud side can therefore
        // start only as Download.
        FileInfo record(cloudEntry("~"));
        record.SetPath(path, s.oldMd5, s.before);
        setCloudMd5(record, s.cloudMd5);
        return record;
    }
    FileInfo record(path, s.oldMd5);
    switch (s.stored) {
        case Status::Synced:
            // Equal MD5s on a first link give Synced.
            record.UpdateCloudInfo(cloudEntry(s.oldMd5));
            break;
        case Status::Error:
            // A first link with different MD5s gives Error: for a local a the cloud gets a~.
            record.UpdateCloudInfo(cloudEntry(s.oldMd5 + "~"));
            break;
        case Status::Download:
            record.UpdateCloudInfo(cloudEntry(s.oldMd5));
            record.UpdateCloudInfo(cloudEntry(s.oldMd5 + "~"));
            break;
        case Status::Upload:
            // Links as Synced at a~ first, which makes a~ the hash before change. The local MD5
            // then becomes a while the cloud stays at a~, so only the local side has moved and the
            // status is Upload.
            record = FileInfo(path, s.oldMd5 + "~");
            record.UpdateCloudInfo(cloudEntry(s.oldMd5 + "~"));
            record.SetPath(path, s.oldMd5);
            break;
        default:
            break;
    }
    // No row has this value as its old MD5, so the SetPath below cannot take the Synced branch,
    // which would overwrite both the status and the hash before change.
    setCloudMd5(record, "~");
    record.SetPath(path, s.oldMd5, s.before);  // same MD5: the status stays
    // Set last, with no recomputation after it. SameMd5EqualToCloudSyncs needs this: it starts as
    // Error with a on both sides, a state that UpdateCloudInfo would have turned into Synced.
    setCloudMd5(record, s.cloudMd5);
    return record;
}

class FileInfoStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(FileInfoStatus, FollowsTheHashes) {
    const StatusCase& c = GetParam();
    TempDir dir;
    const ioPath file(dir.writeFile("Report.pdf", "%PDF-1.4").toStdString());
    FileInfo record = makeRecord(c.start, file);
    ASSERT_EQ(record.GetCloudStatus(), c.start.stored);
    ASSERT_EQ(record.GetMd5Hash(), c.start.oldMd5);
    ASSERT_EQ(record.GetCloudHashBeforeChange(), c.start.before);
    // The operation runs with the flag as the row asks. StoredSyncedCountsWhileSyncing shows that
    // UpdateCloudInfo goes by the stored Synced, not by the Syncing that GetCloudStatus reports at
    // that moment.
    record.SetIsSyncingInProgress(c.start.syncing);

    const ioPath path = c.emptyPath ? ioPath() : file;
    switch (c.op) {
        case Op::SetPath:
            record.SetPath(path, c.md5);
            break;
        case Op::SetPathWithBefore:
            record.SetPath(path, c.md5, c.beforeArg);
            break;
        case Op::UpdateCloudInfo:
            EXPECT_EQ(record.UpdateCloudInfo(cloudEntry(c.md5)), c.result);
            break;
    }
    // Left on, the flag would make GetCloudStatus answer Syncing and hide what the operation
    // stored.
    record.SetIsSyncingInProgress(false);
    EXPECT_EQ(record.GetCloudStatus(), c.status);
    EXPECT_EQ(record.GetCloudHashBeforeChange(), c.before);
    // UpdateCloudInfo leaves the local MD5 alone, while SetPath replaces it in each of its
    // branches, even for an empty path.
    EXPECT_EQ(record.GetMd5Hash(), c.op == Op::UpdateCloudInfo ? c.start.oldMd5 : c.md5);
}

// Start: {cloud side, stored status, empty path, old MD5, before-change, cloud MD5, syncing}.
INSTANTIATE_TEST_SUITE_P(
    Table, FileInfoStatus,
    testing::Values(
        // SetPath with two arguments.
        StatusCase{"LocalRecordStaysNotOnCloud", {false, Status::NotOnCloud, false, "a", "", ""},
                   Op::SetPath, false, "b", "", Status::NotOnCloud, ""},
        StatusCase{"EmptyPathNeedsDownload", {true, Status::Synced, false, "a", "a", "a"},
                   Op::SetPath, true, "a", "", Status::Download, "a"},
        StatusCase{"NewMd5EqualToCloudSyncs", {true, Status::Error, false, "a", "b0", "c"},
                   Op::SetPath, false, "c", "", Status::Synced, "c"},
        StatusCase{"SameMd5KeepsUpload", {true, Status::Upload, false, "a", "b", "b"},
                   Op::SetPath, false, "a", "", Status::Upload, "b"},
        StatusCase{"SameMd5KeepsError", {true, Status::Error, false, "a", "b", "c"},
                   Op::SetPath, false, "a", "", Status::Error, "b"},
        StatusCase{"SameMd5EqualToCloudSyncs", {true, Status::Error, false, "a", "b", "a"},
                   Op::SetPath, false, "a", "", Status::Synced, "a"},
        StatusCase{"LocalEditOnUnchangedCloudUploads", {true, Status::Error, false, "a", "b", "b"},
                   Op::SetPath, false, "n", "", Status::Upload, "b"},
        StatusCase{"LocalEditOnMovedCloudIsError", {true, Status::Upload, false, "a", "b", "c"},
                   Op::SetPath, false, "n", "", Status::Error, "b"},
        StatusCase{"LocalEditOfSyncedUploads", {true, Status::Synced, false, "a", "a", "a"},
                   Op::SetPath, false, "n", "", Status::Upload, "a"},
        // SetPath with the hash before change, stored before the status is decided.
        StatusCase{"BeforeChangeArgumentUploads", {true, Status::Error, false, "a", "x", "c"},
                   Op::SetPathWithBefore, false, "n", "c", Status::Upload, "c"},
        StatusCase{"BeforeChangeArgumentThenSynced", {true, Status::Error, false, "a", "x", "c"},
                   Op::SetPathWithBefore, false, "c", "z", Status::Synced, "c"},
        StatusCase{"BeforeChangeOnLocalRecord", {false, Status::NotOnCloud, false, "a", "", ""},
                   Op::SetPathWithBefore, false, "b", "z", Status::NotOnCloud, "z"},
        // UpdateCloudInfo, first link.
        StatusCase{"FirstLinkWithoutPathDownloads", {false, Status::NotOnCloud, true, "a", "", ""},
                   Op::UpdateCloudInfo, false, "a", "", Status::Download, "", true},
        StatusCase{"FirstLinkSameMd5Syncs", {false, Status::NotOnCloud, false, "a", "x", ""},
                   Op::UpdateCloudInfo, false, "a", "", Status::Synced, "a", true},
        StatusCase{"FirstLinkDifferentMd5IsError", {false, Status::NotOnCloud, false, "a", "", ""},
                   Op::UpdateCloudInfo, false, "c", "", Status::Error, "", true},
        // UpdateCloudInfo, replacement.
        StatusCase{"ReplacementSameMd5Syncs", {true, Status::Error, false, "a", "b", "c"},
                   Op::UpdateCloudInfo, false, "a", "", Status::Synced, "a", false},
        StatusCase{"SyncedWithChangedCloudDownloads", {true, Status::Synced, false, "a", "a", "a"},
                   Op::UpdateCloudInfo, false, "c", "", Status::Download, "a", true},
        StatusCase{"StoredSyncedCountsWhileSyncing", {true, Status::Synced, false, "a", "a", "a", true},
                   Op::UpdateCloudInfo, false, "c", "", Status::Download, "a", true},
        StatusCase{"CloudOnlyRecordKeepsDownload", {true, Status::Download, true, "", "", "c"},
                   Op::UpdateCloudInfo, false, "d", "", Status::Download, "", true},
        StatusCase{"UploadOnUnchangedCloudStays", {true, Status::Upload, false, "a", "b", "b"},
                   Op::UpdateCloudInfo, false, "b", "", Status::Upload, "b", false},
        StatusCase{"UploadOnMovedCloudIsError", {true, Status::Upload, false, "a", "b", "b"},
                   Op::UpdateCloudInfo, false, "c", "", Status::Error, "b", false},
        StatusCase{"ErrorOnBeforeChangeUploads", {true, Status::Error, false, "a", "b", "c"},
                   Op::UpdateCloudInfo, false, "b", "", Status::Upload, "b", false}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(FileInfo, FromLocalFileReadsSizeAndTime) {
    TempDir dir;
    const QString file = dir.writeFile("Report.pdf", "12345");
    QFile handle(file);
    // setFileTime works only on an open file, hence the handle.
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000),
                                   QFileDevice::FileModificationTime));
    handle.close();

    // The constructor reads size and time from the file at once, so both must be in place by now.
    const FileInfo record(ioPath(file.toStdString()), "md5");
    EXPECT_EQ(record.GetCloudStatus(), Status::NotOnCloud);
    EXPECT_FALSE(record.IsSyncingInProgress());
    // Without cloud info the id is the local path itself.
    EXPECT_EQ(record.GetId(), file.toStdString());
    EXPECT_EQ(record.GetFileName(), "Report.pdf");
    EXPECT_EQ(record.GetSize(), 5u);
    EXPECT_EQ(record.GetModifyTime().toSecsSinceEpoch(), 1600000000);
    EXPECT_FALSE(record.GetCloudInfo().has_value());
    EXPECT_TRUE(record.GetPreviewsSet().empty());
}

// An MD5 to be computed later that counts how often it is.
std::function<std::string()> CountedMd5(const std::string& md5, int& computed) {
    // The counter is captured by reference, so it must outlive the function and the records that
    // may still call it. The MD5 is captured by value.
    return [md5, &computed] {
        ++computed;
        return md5;
    };
}

TEST(FileInfo, AnMd5ComputedLaterIsComputedOnceWhenFirstAskedForAndCopiesShareIt) {
    TempDir dir;
    const ioPath file(dir.writeFile("Report.pdf", "%PDF-1.4").toStdString());
    int computed = 0;
    FileInfo record(file, CountedMd5("a", computed));
    // Copied before the MD5 is asked for, so both records hold the same pending computation.
    const FileInfo copy = record;
    EXPECT_EQ(computed, 0);
    EXPECT_EQ(record.GetCloudStatus(), Status::NotOnCloud);
    // Asked through the copy first; the record then finds the value ready, and the count ends at 1
    // instead of 2.
    EXPECT_EQ(copy.GetMd5Hash(), "a");
    EXPECT_EQ(record.GetMd5Hash(), "a");
    EXPECT_EQ(computed, 1);
    // Linked to the cloud, the status follows the computed MD5.
    EXPECT_TRUE(record.UpdateCloudInfo(cloudEntry("a")));
    EXPECT_EQ(record.GetCloudStatus(), Status::Synced);
    EXPECT_EQ(record.GetCloudHashBeforeChange(), "a");
    // The link compared MD5s and stored the result without running the function a second time.
    EXPECT_EQ(computed, 1);
}

TEST(FileInfo, ANewPathReplacesAnMd5NotComputedYet) {
    TempDir dir;
    const ioPath file(dir.writeFile("Report.pdf", "%PDF-1.4").toStdString());
    int computed = 0;
    FileInfo record(file, CountedMd5("old", computed));
    // The record has no cloud info, so SetPath has nothing to compare and does not ask for the old
    // MD5. For a linked record the comparison could run the pending function.
    record.SetPath(file, "new");
    EXPECT_EQ(record.GetMd5Hash(), "new");
    EXPECT_EQ(computed, 0);
}

TEST(FileInfo, FromCloudEntryNeedsDownload) {
    const FileInfo record(cloudEntry("c", "cloud-42"));
    EXPECT_EQ(record.GetCloudStatus(), Status::Download);
    EXPECT_EQ(record.GetId(), "cloud-42");
    EXPECT_TRUE(record.GetPath().empty());
    // Size and time describe the local file, which is absent, so they do not take the 1234 bytes
    // and 2000 seconds of the cloud entry.
    EXPECT_EQ(record.GetSize(), 0u);
    EXPECT_TRUE(record.GetModifyTime().isNull());
    const auto cloud = record.GetCloudInfo();
    ASSERT_TRUE(cloud.has_value());
    EXPECT_EQ(cloud->GetFileName(), "Report.pdf");
    EXPECT_EQ(cloud->GetSize(), 1234u);
    EXPECT_TRUE(cloud->IsPrivate());
    EXPECT_EQ(cloud->GetDownloadUrl(), QUrl("https://example.com/get/1"));
    EXPECT_EQ(cloud->GetCreatedAt().toSecsSinceEpoch(), 1000);
    EXPECT_EQ(cloud->GetModifyTime().toSecsSinceEpoch(), 2000);
    EXPECT_EQ(cloud->GetLifeTime(), 3600);
    EXPECT_EQ(cloud->GetMd5Hash(), "c");
}

TEST(FileInfo, SetPathKeepsTheCloudIdAndAnEmptyPathKeepsSizeAndTime) {
    TempDir dir;
    const ioPath file(dir.writeFile("a.pdf", "123").toStdString());
    FileInfo record(file, "a");
    const QDateTime time = record.GetModifyTime();
    record.UpdateCloudInfo(cloudEntry("a", "cloud-7"));
    // The MD5 equals the cloud's, but the empty path is tested first. There is no file to query,
    // so the 3 bytes and the time read by the constructor stay.
    record.SetPath(ioPath(), "a");
    EXPECT_EQ(record.GetId(), "cloud-7");
    EXPECT_EQ(record.GetSize(), 3u);
    EXPECT_EQ(record.GetModifyTime(), time);
}

TEST(FileInfo, SyncingOverlaysTheStoredStatus) {
    FileInfo record(ioPath("/nowhere/a.pdf"), "a");
    record.SetIsSyncingInProgress(true);
    EXPECT_TRUE(record.IsSyncingInProgress());
    EXPECT_EQ(record.GetCloudStatus(), Status::Syncing);
    // The record was not linked to the cloud, so NotOnCloud is what comes back.
    record.SetIsSyncingInProgress(false);
    EXPECT_EQ(record.GetCloudStatus(), Status::NotOnCloud);
}

TEST(FileInfo, PreviewSizeNames) {
    // The casts pin the numeric values of the sizes as well as their names, so reordering the
    // enumerators fails here.
    EXPECT_EQ(FileInfo::previewSizetoString(static_cast<FileInfo::PreviewSize>(0)), "Small");
    EXPECT_EQ(FileInfo::previewSizetoString(static_cast<FileInfo::PreviewSize>(1)), "Medium");
    EXPECT_EQ(FileInfo::previewSizetoString(static_cast<FileInfo::PreviewSize>(2)), "Large");
    // 7 is no enumerator, so no case matches and the fallback after the switch answers.
    EXPECT_EQ(FileInfo::previewSizetoString(static_cast<FileInfo::PreviewSize>(7)), "Unknown");
}

TEST(FileInfo, AbsentPreviewSize) {
    FileInfo record(cloudEntry("c"));
    record.SetPreviewPathBySize(ioPath("/p/small.png"), FileInfo::Small);
    EXPECT_EQ(record.GetPreviewPathBySize(FileInfo::Small), ioPath("/p/small.png"));
    EXPECT_TRUE(record.GetPreviewPathBySize(FileInfo::Large).empty());

    // A cloud entry keeps its own previews, apart from those of a record, and reports an absent
    // size by throwing.
    FileInfo::CloudInfo cloud = cloudEntry("c");
    cloud.SetPreviewPathBySize(ioPath("/p/cloud.png"), FileInfo::Medium);
    EXPECT_EQ(cloud.GetPreviewPathBySize(FileInfo::Medium), ioPath("/p/cloud.png"));
    EXPECT_THROW(cloud.GetPreviewPathBySize(FileInfo::Large), std::out_of_range);
}

TEST(FileInfo, CopyIsDeepAndKeepsStatusAndFlag) {
    FileInfo original(ioPath("/nowhere/a.pdf"), "a");
    // Local a against cloud c on a first link stores Error, which the syncing flag then covers.
    original.UpdateCloudInfo(cloudEntry("c"));
    original.SetIsSyncingInProgress(true);
    original.SetPreviewPathBySize(ioPath("/p/a.png"), FileInfo::Small);

    FileInfo copy(original);
    EXPECT_TRUE(copy.IsSyncingInProgress());
    copy.SetIsSyncingInProgress(false);
    // Error appearing here shows that the copy took over the stored status as well as the flag.
    EXPECT_EQ(copy.GetCloudStatus(), Status::Error);
    EXPECT_EQ(copy.GetId(), "cloud-1");

    // Edits to the copy must not reach the original: cloud entry and previews belong to one
    // record, unlike a pending MD5, which copies share.
    copy.GetRedactableCloudInfo()->SetMd5Hash("changed");
    copy.SetPreviewPathBySize(ioPath("/p/b.png"), FileInfo::Small);
    EXPECT_EQ(original.GetCloudInfo()->GetMd5Hash(), "c");
    EXPECT_EQ(original.GetPreviewPathBySize(FileInfo::Small), ioPath("/p/a.png"));
    EXPECT_TRUE(original.IsSyncingInProgress());

    FileInfo assigned(ioPath("/x"), "x");
    // Assigning over a record that already has values must leave nothing of x behind: status, flag
    // and MD5 all come from the original.
    assigned = original;
    EXPECT_EQ(assigned.GetCloudStatus(), Status::Syncing);
    EXPECT_EQ(assigned.GetMd5Hash(), "a");
}

}  // namespace
}  // namespace Zarvel::PDF
