/*
 * Drives a ZarvelCloudManager against a fake protocol and checks which requests it makes and which
 * signals it emits in return. The fake records each call with an id and its fields; a test then
 * refuses the call, reports progress on it, or finishes it by that id, so a reply comes when the
 * test gives it. Signal names collect in a log that is emptied on reading, so a check sees just
 * what happened since the last one. Most tests follow one path: start a request, drop its opening
 * signals, complete or cancel it, and compare the names that follow. Previews land in a
 * process-wide folder, other files in a temporary directory.
 */
#include <ZarvelCloud/ZarvelCloudManager.h>

#include <ZarvelCloudTestSupport/FakeCloudProtocol.h>
#include <ZarvelCloudTestSupport/FixedCloudSettings.h>

#include <CloudProtocol/ZarvelCloudProtocol.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Docfila/FileInfo.h>
#include <Docfila/Md5HashCalculator.h>
#include <TestSupport/HostileFolders.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace Zarvel::PDF::Cloud {
namespace {

using Social::RequestResult;
using Social::ZarvelCloudProtocol;
using Testing::FakeCloudProtocol;
using Zarvel::Test::LogCapture;
using Zarvel::Test::TempDir;
using Names = std::vector<std::string>;

// Takes the first list by value, so appending to it leaves the caller's list alone.
Names Join(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using FixedSettings = Testing::FixedCloudSettings;

// The size is fixed at 42, which RequestsCarryTheirFields expects back as the FILE_SIZE text "42".
// The name "doc.pdf" is also relied on: CancelDownloadingKeepsAFileThatWasThere puts a local file
// of that name in the way.
FileInfo::CloudInfo Cloud(const std::string& id, const std::string& name = "doc.pdf", const std::string& md5 = "") {
    return FileInfo::CloudInfo(id, name, 42, true, QUrl(), QDateTime(), QDateTime(), 0, md5);
}

// Built from cloud data alone, with no local path. Tests that need a record with a local file
// build it from a path and then add cloud data through UpdateCloudInfo.
std::shared_ptr<FileInfo> Record(const std::string& id, const std::string& name = "doc.pdf",
                                 const std::string& md5 = "") {
    return std::make_shared<FileInfo>(Cloud(id, name, md5));
}

// Every signal of the manager, by name, in the order emitted.
#define FOLVANE_RECORD(signal) \
    QObject::connect(manager, &AbstractCloudManager::signal, [this](auto&&...) { names.push_back(#signal); })

// The connections capture this, so names reach this very object and a copy would hear nothing.
// Arguments are discarded; a test that needs them adds its own QSignalSpy. A signal missing from
// the list below would go unnoticed by every check that compares names.
class SignalLog {
public:
    explicit SignalLog(AbstractCloudManager* manager) {
        FOLVANE_RECORD(AuthorizationRequired);
        FOLVANE_RECORD(AuthorizationCompleted);
        FOLVANE_RECORD(AuthorizationFailed);
        FOLVANE_RECORD(LoggedOut);
        FOLVANE_RECORD(UploadingStarted);
        FOLVANE_RECORD(UploadingProgressValueChanged);
        FOLVANE_RECORD(UploadingFinished);
        FOLVANE_RECORD(UploadingCanceled);
        FOLVANE_RECORD(UploadingFileRequestError);
        FOLVANE_RECORD(DownloadingStarted);
        FOLVANE_RECORD(DownloadingProgressValueChanged);
        FOLVANE_RECORD(DownloadingFinished);
        FOLVANE_RECORD(DownloadingCanceled);
        FOLVANE_RECORD(DownloadingFileRequestError);
        FOLVANE_RECORD(RetrievingFilesListStarted);
        FOLVANE_RECORD(RetrievingFilesListFinished);
        FOLVANE_RECORD(RetrievingFilesListCanceled);
        FOLVANE_RECORD(RetrievingFilesListErrorRequested);
        FOLVANE_RECORD(RetrievingUserQuotaStarted);
        FOLVANE_RECORD(RetrievingUserQuotaFinished);
        FOLVANE_RECORD(RetrievingUserQuotaCanceled);
        FOLVANE_RECORD(RetrievingUserQuotaErrorRequested);
        FOLVANE_RECORD(RetrieveFilePreviewStarted);
        FOLVANE_RECORD(RetrieveFilePreviewFinished);
        FOLVANE_RECORD(RetrieveFilePreviewCanceled);
        FOLVANE_RECORD(RetrieveFilePreviewError);
        FOLVANE_RECORD(RemoveFileFinished);
        FOLVANE_RECORD(RemovingFileError);
    }
    // Hands over the names and leaves the list empty in one step. Tests also call it without using
    // the result, to drop the signals of their setup before the part they check.
    Names take() { return std::exchange(names, {}); }

private:
    Names names;
};

#undef FOLVANE_RECORD

class ManagerTest : public ::testing::Test {
protected:
    // The preview cache is process-wide: each case starts with it empty.
    ManagerTest() {
        // Done before make(), so no manager of this case exists yet while the folder goes.
        QDir(ZarvelCloudManager::PreviewFolder()).removeRecursively();
        make();
    }

    // Replaces the manager and its log but keeps the same protocol and settings objects. A test
    // can therefore change the settings and call this again to get a manager built with them.
    void make() {
        // The old manager must go first, while the log it is connected to still exists; replacing
        // the log first would leave its connections pointing at a destroyed object.
        manager.reset();
        manager = std::make_unique<ZarvelCloudManager>(protocol, std::make_shared<Md5HashCalculator>(),
                                                       std::make_shared<FSOnIOTypes>(), settings);
        log = std::make_unique<SignalLog>(manager.get());
    }

    // Shared with the manager, so recorded calls and cancelled ids can still be read after the
    // manager is destroyed, and they carry over when make() builds another one.
    std::shared_ptr<FakeCloudProtocol> protocol = std::make_shared<FakeCloudProtocol>();
    std::shared_ptr<FixedSettings> settings = std::make_shared<FixedSettings>();
    std::unique_ptr<ZarvelCloudManager> manager;
    std::unique_ptr<SignalLog> log;
    TempDir dir;
};

// The eleven operations that ask whether the user is signed in, each with what it requests.
struct Operation {
    const char* name;
    // The manager is passed in rather than captured, so the list can be built without one. The
    // folder matters to the two download entries; the others ignore it.
    std::function<void(ZarvelCloudManager&, const QString& folder)> run;
};

// The entries for several files pass three items each, so a manager that asked once per item would
// emit three names where the caller expects one. The lambdas copy the record and the path, which
// keeps the returned list valid after the arguments are gone.
std::vector<Operation> CheckedOperations(const std::shared_ptr<FileInfo>& record, const QString& path) {
    return {
        {"Upload(record)", [=](ZarvelCloudManager& m, const QString&) { m.Upload(record); }},
        {"Upload(path)", [=](ZarvelCloudManager& m, const QString&) { m.Upload(path); }},
        {"Upload(paths)", [=](ZarvelCloudManager& m, const QString&) { m.Upload(QList<QString>{path, path, path}); }},
        {"Download(record)", [=](ZarvelCloudManager& m, const QString& folder) { m.Download(record, folder); }},
        {"Download(records)",
         [=](ZarvelCloudManager& m, const QString& folder) { m.Download({record, Record("b"), Record("c")}, folder); }},
        {"RetrieveFilesList", [](ZarvelCloudManager& m, const QString&) { m.RetrieveFilesList(); }},
        {"RemoveFile", [=](ZarvelCloudManager& m, const QString&) { m.RemoveFile(record); }},
        {"CancelUploading", [=](ZarvelCloudManager& m, const QString&) { m.CancelUploading(path); }},
        {"CancelDownloading", [=](ZarvelCloudManager& m, const QString&) { m.CancelDownloading(record); }},
        {"UserQuota", [](ZarvelCloudManager& m, const QString&) { m.UserQuota(); }},
        {"RetrieveFilePreview",
         [=](ZarvelCloudManager& m, const QString&) { m.RetrieveFilePreview(record, FileInfo::Small, QSize(40, 40)); }},
    };
}

TEST_F(ManagerTest, SignedOutEveryCheckedOperationOnlyAsksForAuthorization) {
    protocol->signedIn = false;
    const QString path = dir.writeFile("local.pdf", "bytes");
    for (const Operation& operation : CheckedOperations(Record("a"), path)) {
        operation.run(*manager, dir.path());
        // Compares the whole list, so a Started or error signal next to the request for
        // authorization would fail too. Reading also empties the log for the next operation.
        EXPECT_EQ(log->take(), Names{"AuthorizationRequired"}) << operation.name;
    }
    // Logout is not among the checked operations: when signed out it emits nothing at all, not
    // even AuthorizationRequired, and does not reach the protocol.
    manager->Logout();
    EXPECT_EQ(log->take(), Names{});
    EXPECT_TRUE(protocol->calls.empty());
    EXPECT_EQ(protocol->logouts, 0);
}

TEST_F(ManagerTest, AnEmptyTokenFailsWithoutAsking) {
    // Both states are tried because the empty token is turned down before the sign-in state can
    // matter: neither round reaches the protocol.
    for (const bool signedIn : {false, true}) {
        protocol->signedIn = signedIn;
        // A new capture for each round keeps the count at one; a shared one would have counted two
        // by the second round.
        LogCapture capture;
        manager->Authorization(QString());
        EXPECT_EQ(log->take(), Names{"AuthorizationFailed"});
        EXPECT_EQ(capture.count(google::GLOG_ERROR, "Zarvel::PDF::Cloud::ZarvelCloudManager::Authorization: invalid token"),
                  1);
    }
    EXPECT_TRUE(protocol->calls.empty());
}

TEST_F(ManagerTest, RequestsCarryTheirFields) {
    const QString path = dir.writeFile("local.pdf", "bytes");
    // Hashed from the file just written, so the value expected in the upload fields is the hash of
    // the very bytes being sent.
    const std::string md5 = Md5HashCalculator().GetHash(ioPath(path.toStdString()));
    auto uploaded = std::make_shared<FileInfo>(ioPath(path.toStdString()), md5);
    // Cloud data on a record that also has a local path turns its upload into a replacement of the
    // file "cloud-id".
    uploaded->UpdateCloudInfo(Cloud("cloud-id"));
    const auto record = Record("rec", "name.pdf");
    manager->Authorization("token");
    manager->Upload(uploaded);
    manager->Upload(path);
    manager->Download(record, dir.path());
    manager->RemoveFile(record);
    // Width and height differ on purpose of the check: with equal sides, swapped fields would
    // still match.
    manager->RetrieveFilePreview(record, FileInfo::Medium, QSize(100, 80));
    manager->UserQuota();

    using Fields = QMap<QString, QString>;
    const auto pdf = QStringLiteral("application/pdf");
    const Fields upload{{ZarvelCloudProtocol::FILE_MIME_TYPE, pdf},
                        {ZarvelCloudProtocol::CHUNK_MIME_TYPE, pdf},
                        {ZarvelCloudProtocol::MD5_HASH, QString::fromStdString(md5)}};
    // The two uploads differ by the ID field alone. Uploading the record sends it and replaces the
    // cloud file; uploading by bare path leaves it out and creates a new one.
    Fields replacement = upload;
    replacement.insert(ZarvelCloudProtocol::ID, "cloud-id");
    // Listed in the order the calls were made above, since the loop below compares by position.
    const std::vector<std::pair<QString, Fields>> expected{
        {"auth",
         {{ZarvelCloudProtocol::API_VERSION, "2"}, {ZarvelCloudProtocol::SSO_TOKEN, "token"},
          {ZarvelCloudProtocol::APP_ID_ON_CLOUD, "pdf"}}},
        {"uploadFile", replacement},
        {"uploadFile", upload},
        {"downloadFile",
         {{ZarvelCloudProtocol::ID, "rec"}, {ZarvelCloudProtocol::FILE_NAME, QDir(dir.path()).filePath("name.pdf")},
          {ZarvelCloudProtocol::FILE_SIZE, "42"}}},
        {"deleteFile", {{ZarvelCloudProtocol::ID, "rec"}}},
        {"retrievePreview",
         {{ZarvelCloudProtocol::ID, "rec"}, {ZarvelCloudProtocol::FILE_PREVIEW_HEIGHT, "80"},
          {ZarvelCloudProtocol::FILE_PREVIEW_WIDTH, "100"}}},
        {"userQuota", {}},
    };
    // Has to stop the test on a mismatch, because the loop indexes calls with the positions of
    // expected.
    ASSERT_EQ(protocol->calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(protocol->calls[i].operation, expected[i].first);
        EXPECT_EQ(protocol->calls[i].fields, expected[i].second) << expected[i].first.toStdString();
    }
    EXPECT_EQ(protocol->calls[1].path, path);
    // Seven requests give five names: authorization and removal announce nothing when they start,
    // only when they end.
    EXPECT_EQ(log->take(), (Names{"UploadingStarted", "UploadingStarted", "DownloadingStarted",
                                  "RetrieveFilePreviewStarted", "RetrievingUserQuotaStarted"}));
}

TEST_F(ManagerTest, RefusedRequestsReportTheirTextAndLeaveNothingPending) {
    const QString path = dir.writeFile("local.pdf", "bytes");
    const auto record = Record("a");
    // Each row names the protocol operation to refuse, the action that leads to it, the signals in
    // order and the logged text. The operation must be spelled as the protocol records it,
    // "retriveFileList" included, or the refusal would not apply.
    const struct {
        const char* operation;
        std::function<void()> run;
        Names emitted;
        const char* text;
    } cases[] = {
        {"auth", [&] { manager->Authorization("t"); }, {"AuthorizationFailed"}, "Auth failed"},
        {"uploadFile", [&] { manager->Upload(path); }, {"UploadingStarted", "UploadingFileRequestError"},
         "Upload file failed"},
        {"downloadFile", [&] { manager->Download(record, dir.path()); },
         {"DownloadingStarted", "DownloadingFileRequestError"}, "Download file failed"},
        {"retriveFileList", [&] { manager->RetrieveFilesList(); },
         {"RetrievingFilesListStarted", "RetrievingFilesListErrorRequested"}, "Retrieve files information failed"},
        {"deleteFile", [&] { manager->RemoveFile(record); }, {"RemovingFileError"}, "Remove file failed"},
        {"userQuota", [&] { manager->UserQuota(); },
         {"RetrievingUserQuotaStarted", "RetrievingUserQuotaErrorRequested"}, "Retrieve user quota information failed"},
        {"retrievePreview", [&] { manager->RetrieveFilePreview(record, FileInfo::Large, QSize(191, 191)); },
         {"RetrieveFilePreviewStarted", "RetrieveFilePreviewError"}, "Retrieve file preview failed"},
    };
    // Watches across all rows, so the count of one below also shows that no other refused request
    // reports an upload error.
    QSignalSpy uploadError(manager.get(), &AbstractCloudManager::UploadingFileRequestError);
    for (const auto& row : cases) {
        // Assigning replaces the earlier entry, so exactly one operation is refused in each round.
        protocol->refused = {row.operation};
        LogCapture capture;
        row.run();
        EXPECT_EQ(log->take(), row.emitted) << row.operation;
        EXPECT_EQ(capture.count(google::GLOG_ERROR, row.text), 1) << row.operation << capture.dump();
        // A refused transfer must not stay registered. If it did, the manager would count as
        // syncing and RetrieveFilesList, which comes later in the table, would be held back.
        EXPECT_FALSE(manager->IsSyncInProgressWithCloud());
    }
    ASSERT_EQ(uploadError.count(), 1);
    EXPECT_EQ(uploadError.at(0).at(1).toString(), "Upload file failed");

    LogCapture capture;
    // This record has a local path but no cloud data, so there is no id to ask a preview for. It
    // fails before RetrieveFilePreviewStarted, unlike the refused preview in the table, which
    // emits that first.
    manager->RetrieveFilePreview(std::make_shared<FileInfo>(ioPath(path.toStdString()), ""), FileInfo::Small,
                                 QSize(40, 40));
    EXPECT_EQ(log->take(), Names{"RetrieveFilePreviewError"});
    EXPECT_TRUE(capture.contains(google::GLOG_ERROR, "Can`t retrieving preview for not upload files"));
}

TEST_F(ManagerTest, TransfersHoldTheListBackAndCountAsSync) {
    const QString path = dir.writeFile("local.pdf", "bytes");
    EXPECT_FALSE(manager->IsSyncInProgressWithCloud());
    // These three requests are left unanswered, so they are still pending when the sync state is
    // checked.
    manager->UserQuota();
    manager->RetrieveFilePreview(Record("a"), FileInfo::Small, QSize(40, 40));
    manager->RemoveFile(Record("a"));
    EXPECT_FALSE(manager->IsSyncInProgressWithCloud()) << "only transfers count";
    manager->Upload(path);
    EXPECT_TRUE(manager->IsSyncInProgressWithCloud());
    log->take();
    // Counted after the upload was requested, so any further call can only come from the list
    // request, which must be dropped without a signal.
    const auto before = protocol->calls.size();
    manager->RetrieveFilesList();
    EXPECT_EQ(protocol->calls.size(), before);
    EXPECT_EQ(log->take(), Names{});
    // A failed upload ends the transfer as well as a finished one would. The empty result names no
    // created file, so there is nothing to delete afterwards.
    protocol->finishUpload(protocol->lastId("uploadFile"), RequestResult::Error, {});
    EXPECT_FALSE(manager->IsSyncInProgressWithCloud());
    manager->RetrieveFilesList();
    EXPECT_EQ(protocol->lastId("retriveFileList") > 0, true);
}

TEST_F(ManagerTest, CancelUploadingTakesTheSmallerIdFirstAndDropsItsResult) {
    const QString path = dir.writeFile("local.pdf", "bytes");
    // Two uploads of one path are two separate requests with their own ids, and a cancel by path
    // takes one of them at a time.
    manager->Upload(path);
    manager->Upload(path);
    const auto uploads = protocol->callsOf("uploadFile");
    log->take();
    manager->CancelUploading(path);
    manager->CancelUploading(QDir(dir.path()).filePath("./local.pdf"));  // another spelling is another path
    manager->CancelUploading(path);
    // Two ids for three cancel calls: the first call takes the earlier upload, the respelled path
    // matches nothing, and the last call takes the later upload.
    EXPECT_EQ(protocol->cancelled, (std::vector<qint64>{uploads[0].id, uploads[1].id}));
    EXPECT_EQ(log->take(), (Names{"UploadingCanceled", "UploadingCanceled"}));
    // The protocol may still answer a request that was cancelled. Its id is no longer pending, so
    // even a success must not produce UploadingFinished.
    protocol->finishUpload(uploads[0].id, RequestResult::Success, {});
    EXPECT_EQ(log->take(), Names{}) << "a result after the cancel is dropped";
    EXPECT_FALSE(manager->IsSyncInProgressWithCloud());
}

TEST_F(ManagerTest, CancelDownloadingKeepsAFileThatWasThere) {
    // Has the name that Record() gives by default, so the download meets a file that was there
    // before it. Cancelling must not clear that file away as if it were a partial download.
    const QString existing = dir.writeFile("doc.pdf", "the user's own file");
    const auto record = Record("a");
    manager->Download(record, dir.path());
    manager->CancelDownloading(record);
    EXPECT_EQ(protocol->cancelled.size(), 1u);
    EXPECT_TRUE(QFile::exists(existing));
    // Progress for the cancelled id arrives late and must add no DownloadingProgressValueChanged
    // to the two names checked next.
    protocol->progress(protocol->lastId("downloadFile"), 50);
    EXPECT_EQ(log->take(), (Names{"DownloadingStarted", "DownloadingCanceled"}));
}

// One request of each kind, finished with each result.
TEST_F(ManagerTest, CompletionsGiveTheirSignalSequences) {
    const QString path = dir.writeFile("local.pdf", "bytes");
    Social::ZarvelCloudSharingResult created;
    // The created id matters in the failing rounds: the manager then asks to delete that file. The
    // request adds no name to the expected lists, since a removal signals only when it ends.
    created.id = "new-id";
    created.name = "local.pdf";
    // Three results map to three lists, but authorization and removal have no Canceled signal of
    // their own, so for them a cancelled request ends in the same signal as a failed one. A
    // successful new upload or removal also asks for the quota again, as both change the space
    // used.
    const struct {
        const char* name;
        std::function<void()> start;
        std::function<void(RequestResult)> finish;
        Names success, error, canceled;
    } cases[] = {
        {"auth", [&] { manager->Authorization("t"); },
         [&](RequestResult r) { protocol->finishAuth(protocol->lastId("auth"), r); },
         {"AuthorizationCompleted"}, {"AuthorizationFailed"}, {"AuthorizationFailed"}},
        {"new upload", [&] { manager->Upload(path); },
         [&](RequestResult r) {
             protocol->progress(protocol->lastId("uploadFile"), 30);
             protocol->finishUpload(protocol->lastId("uploadFile"), r, created);
         },
         {"UploadingProgressValueChanged", "UploadingFinished", "RetrievingUserQuotaStarted"},
         {"UploadingProgressValueChanged", "UploadingFileRequestError"},
         {"UploadingProgressValueChanged", "UploadingCanceled"}},
        {"download", [&] { manager->Download(Record("a"), dir.path()); },
         [&](RequestResult r) {
             protocol->progress(protocol->lastId("downloadFile"), 60);
             protocol->finishDownload(protocol->lastId("downloadFile"), r);
         },
         {"DownloadingProgressValueChanged", "DownloadingFinished"},
         {"DownloadingProgressValueChanged", "DownloadingFileRequestError"},
         {"DownloadingProgressValueChanged", "DownloadingCanceled"}},
        {"list", [&] { manager->RetrieveFilesList(); },
         [&](RequestResult r) { protocol->finishList(protocol->lastId("retriveFileList"), r, {}); },
         {"RetrievingFilesListFinished"}, {"RetrievingFilesListErrorRequested"}, {"RetrievingFilesListCanceled"}},
        {"delete", [&] { manager->RemoveFile(Record("a")); },
         [&](RequestResult r) { protocol->finishDelete(protocol->lastId("deleteFile"), r); },
         {"RemoveFileFinished", "RetrievingUserQuotaStarted"}, {"RemovingFileError"}, {"RemovingFileError"}},
        {"quota", [&] { manager->UserQuota(); },
         [&](RequestResult r) { protocol->finishQuota(protocol->lastId("userQuota"), r, {}); },
         {"RetrievingUserQuotaFinished"}, {"RetrievingUserQuotaErrorRequested"}, {"RetrievingUserQuotaCanceled"}},
        {"preview", [&] { manager->RetrieveFilePreview(Record("a"), FileInfo::Small, QSize(40, 40)); },
         [&](RequestResult r) {
             // The successful round saves this picture to the preview cache, so it has to be a
             // real image.
             QImage image(40, 40, QImage::Format_RGB32);
             image.fill(Qt::red);
             protocol->finishPreview(protocol->lastId("retrievePreview"), r, QPixmap::fromImage(image));
         },
         {"RetrieveFilePreviewFinished"}, {"RetrieveFilePreviewError"}, {"RetrieveFilePreviewCanceled"}},
    };
    for (const auto& row : cases) {
        for (const auto& [result, expected] : {std::pair{RequestResult::Success, row.success},
                                               std::pair{RequestResult::Error, row.error},
                                               std::pair{RequestResult::Canceled, row.canceled}}) {
            // Requests left over from earlier rounds, such as the quota refresh after an upload,
            // are still pending. Each finish uses the latest id of its operation and so answers
            // the request started here.
            row.start();
            log->take();
            row.finish(result);
            EXPECT_EQ(log->take(), expected) << row.name << " " << static_cast<int>(result);
            EXPECT_FALSE(manager->IsSyncInProgressWithCloud()) << row.name;
            // Repeats the whole reply for the same id, progress included. The request was removed
            // when it first completed, so nothing may be emitted twice.
            row.finish(result);
            EXPECT_EQ(log->take(), Names{}) << row.name << ": exactly once";
        }
    }
}

TEST_F(ManagerTest, OnlyAFailedNewUploadThatCreatedSomethingIsDeleted) {
    const QString path = dir.writeFile("local.pdf", "bytes");
    auto known = std::make_shared<FileInfo>(ioPath(path.toStdString()), "");
    // Makes the upload a replacement. Should it fail, "cloud-id" is still the user's earlier file,
    // and deleting it would lose data; only a file the failed upload itself created may be
    // removed.
    known->UpdateCloudInfo(Cloud("cloud-id"));
    Social::ZarvelCloudSharingResult named;
    named.id = "cloud-id";
    const struct {
        const char* name;
        std::function<void()> start;
        Social::ZarvelCloudSharingResult result;
        bool deleted;
    } cases[] = {
        {"replacement", [&] { manager->Upload(known); }, named, false},
        {"new, created", [&] { manager->Upload(path); }, named, true},
        {"new, nothing created", [&] { manager->Upload(path); }, {}, false},
    };
    for (const auto& row : cases) {
        for (const RequestResult result : {RequestResult::Error, RequestResult::Canceled}) {
            row.start();
            // Deletes pile up over the rounds, so the check is on the difference: the "new,
            // created" row goes from 0 to 1 on the error and from 1 to 2 on the cancel.
            const auto deletes = protocol->callsOf("deleteFile").size();
            protocol->finishUpload(protocol->lastId("uploadFile"), result, row.result);
            const auto calls = protocol->callsOf("deleteFile");
            // Stops the test when the count is wrong, since calls.back() below needs at least one
            // entry.
            ASSERT_EQ(calls.size(), deletes + (row.deleted ? 1 : 0)) << row.name;
            if (row.deleted) {
                EXPECT_EQ(calls.back().fields.value(ZarvelCloudProtocol::ID), "cloud-id");
            }
        }
    }
}

TEST_F(ManagerTest, AListAsksThreePreviewsPerFileBeforeItIsReported) {
    manager->RetrieveFilesList();
    ICloudProtocol::CloudFile first;
    first.id = "one";
    first.name = "one.pdf";
    // 4294967301, just past 32 bits: cut to 32 bits it would read 5, so the size check below shows
    // the full width is kept.
    first.size = (qint64(1) << 32) + 5;
    first.md5 = "abc";
    first.created = "2024-03-05T10:20:30.123Z";
    // A time that cannot be parsed must not spoil the record; it leaves the modify time invalid
    // while the other fields are filled.
    first.modified = "not a time";
    ICloudProtocol::CloudFile second = first;
    second.id = "two";
    QSignalSpy finished(manager.get(), &AbstractCloudManager::RetrievingFilesListFinished);
    log->take();
    protocol->finishList(protocol->lastId("retriveFileList"), RequestResult::Success, {first, second});
    // Two files at three sizes make six preview requests, all started before the list is reported.
    // The name of the list's own start was dropped above.
    EXPECT_EQ(log->take(), Join(Names(6, "RetrieveFilePreviewStarted"), {"RetrievingFilesListFinished"}));
    const auto previews = protocol->callsOf("retrievePreview");
    ASSERT_EQ(previews.size(), 6u);
    const char* sides[] = {"40", "100", "191"};
    // Previews come file by file, sizes in order within each: i = 4 is file "two" at 4 % 3 = 1, so
    // width "100".
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(previews[i].fields.value(ZarvelCloudProtocol::ID), i < 3 ? "one" : "two");
        EXPECT_EQ(previews[i].fields.value(ZarvelCloudProtocol::FILE_PREVIEW_WIDTH), sides[i % 3]);
    }
    const auto records = finished.at(0).at(0).value<QList<std::shared_ptr<FileInfo>>>();
    ASSERT_EQ(records.size(), 2);
    const auto cloud = *records[0]->GetCloudInfo();
    EXPECT_EQ(cloud.GetSize(), (std::uint64_t(1) << 32) + 5);
    EXPECT_EQ(cloud.GetMd5Hash(), "abc");
    EXPECT_TRUE(cloud.IsPrivate());
    EXPECT_EQ(cloud.GetLifeTime(), 2147483647);
    // The milliseconds and the UTC zone of the text must both survive the parsing.
    EXPECT_EQ(cloud.GetCreatedAt(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::UTC));
    EXPECT_FALSE(cloud.GetModifyTime().isValid());
}

TEST_F(ManagerTest, QuotaKeepsSixtyFourBitsAndDefaultsToZero) {
    QSignalSpy finished(manager.get(), &AbstractCloudManager::RetrievingUserQuotaFinished);
    manager->UserQuota();
    // Both numbers exceed 32 bits: 4294967301 and 1099511627776 would be cut to 5 and 0.
    protocol->finishQuota(protocol->lastId("userQuota"), RequestResult::Success,
                          {{"pdf", {(qint64(1) << 32) + 5, qint64(1) << 40}}});
    manager->UserQuota();
    // This answer has no "pdf" entry. Both values must then be 0, not those of "photos" and not
    // those kept from the first answer.
    protocol->finishQuota(protocol->lastId("userQuota"), RequestResult::Success, {{"photos", {1, 2}}});
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(0).at(0).toLongLong(), (qint64(1) << 32) + 5);
    EXPECT_EQ(finished.at(0).at(1).toLongLong(), qint64(1) << 40);
    EXPECT_EQ(finished.at(1).at(0).toLongLong(), 0);
    EXPECT_EQ(finished.at(1).at(1).toLongLong(), 0);
}

TEST_F(ManagerTest, APreviewIsSavedInThePrivateFolderUnderAHashedName) {
    // Used as a file name, this id would climb out of the preview folder. Its SHA-1 in hex holds
    // only digits and the letters a to f, so no id can carry a separator into the path.
    const auto record = Record("../../etc/evil");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The file of each round: the same preview again leaves the file as it was.
    const auto inodeOf = [](const QString& path) {
        struct stat st {};
        // Yields 0 when the path cannot be read. A file put in place of another has its own inode,
        // so an equal number means the old file stayed.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    std::vector<ino_t> written;
    // The second round repeats the first picture and must leave the file alone; the third changes
    // the colour and must replace it.
    for (const QColor color : {Qt::blue, Qt::blue, Qt::red}) {
        image.fill(color);
        manager->RetrieveFilePreview(record, FileInfo::Small, QSize(40, 40));
        protocol->finishPreview(protocol->lastId("retrievePreview"), RequestResult::Success, QPixmap::fromImage(image));
        // The path is read from the record, which shows that a finished preview stores its place
        // there and not just on disk.
        written.push_back(inodeOf(QString::fromStdString(
            record->GetCloudInfo()->GetPreviewPathBySize(FileInfo::Small).utf8string())));
    }
    EXPECT_EQ(written[1], written[0]) << "an unchanged preview is not written again";
    EXPECT_NE(written[2], written[1]) << "a changed one is";
    const QString folder = ZarvelCloudManager::PreviewFolder();
    const QString expected = QDir(folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash("../../etc/evil", QCryptographicHash::Sha1).toHex()) +
        "_Small.png");
    EXPECT_EQ(QString::fromStdString(record->GetCloudInfo()->GetPreviewPathBySize(FileInfo::Small).utf8string()),
              expected);
    // The request asked for 40 by 40 but the picture is 40 by 30: it is saved in its own size, not
    // stretched to the requested one.
    EXPECT_EQ(QImage(expected).size(), QSize(40, 30));
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else, so none of those
    // bits may be set on the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "the user's alone";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "written over, no temporary left";
}

// What the list shows and every later dialog names is the name without what would not show.
TEST_F(ManagerTest, ListedNamesCarryNoInvisibleOrLineBreakingCharacters) {
    manager->RetrieveFilesList();
    ICloudProtocol::CloudFile file;
    file.id = "one";
    // The line separator, zero width space, byte order mark and right-to-left override are dropped
    // with nothing put in their place, so "re", "port" and "fdp.exe" close up to "reportfdp.exe".
    file.name = QString::fromUtf8("re\u2028port\u200B\uFEFF\u202Efdp.exe");
    QSignalSpy finished(manager.get(), &AbstractCloudManager::RetrievingFilesListFinished);
    protocol->finishList(protocol->lastId("retriveFileList"), RequestResult::Success, {file});
    ASSERT_EQ(finished.count(), 1);
    const auto records = finished.at(0).at(0).value<QList<std::shared_ptr<FileInfo>>>();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->GetCloudInfo()->GetFileName(), "reportfdp.exe");
}

// A preview replaces whatever holds its place in the cache, never writes through it.
TEST_F(ManagerTest, APreviewIsNeverWrittenThroughWhatHoldsItsPlace) {
    // Stands for a place beyond the cache that planted entries can lead to. Its state before and
    // after the save shows whether anything was written through them.
    const QString outside = dir.makeDir("outside");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    int row = 0;
    for (const Zarvel::Test::Planted what : Zarvel::Test::kEveryPlanting) {
        SCOPED_TRACE(Zarvel::Test::NameOf(what));
        // A fresh id for each row gives a fresh hashed name, so no row meets what an earlier one
        // left in the cache.
        const std::string id = "row" + std::to_string(++row);
        // Works out the name the manager will use, since the planted entry has to sit exactly
        // there for the save to meet it.
        const QString preview = QDir(ZarvelCloudManager::PreviewFolder()).filePath(
            QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(id), QCryptographicHash::Sha1).toHex()) +
            "_Small.png");
        ASSERT_TRUE(Zarvel::Test::Plant(what, ZarvelCloudManager::PreviewFolder(), QFileInfo(preview).fileName(), outside));
        // Taken after planting, as planting may itself add to the outside folder, and before the
        // save, so any difference is the work of the save.
        const QStringList before = Zarvel::Test::TreeState(outside);
        const auto record = Record(id);
        QSignalSpy failed(manager.get(), &AbstractCloudManager::RetrieveFilePreviewError);
        manager->RetrieveFilePreview(record, FileInfo::Small, QSize(40, 40));
        protocol->finishPreview(protocol->lastId("retrievePreview"), RequestResult::Success, QPixmap::fromImage(image));
        // A pipe or socket goes by its name, unopened, as a link does.
        EXPECT_EQ(failed.count(), 0);
        // The link itself must be gone, with a regular picture in its place. Following it would
        // leave the link standing and change its target.
        EXPECT_FALSE(QFileInfo(preview).isSymLink());
        EXPECT_EQ(QImage(preview).size(), QSize(40, 30));
        EXPECT_EQ(Zarvel::Test::TreeState(outside).join('\n').toStdString(), before.join('\n').toStdString());
    }
}

TEST_F(ManagerTest, TheListTimerRunsOnlyWhenTheSettingsAskForIt) {
    settings->interval = 20;
    for (const bool autoUpdate : {false, true}) {
        settings->autoUpdate = autoUpdate;
        // The fixture's manager was built before these settings were changed, so a new one is
        // needed for each value.
        make();
        // The protocol is shared between managers, so earlier calls would otherwise count for this
        // round.
        protocol->calls.clear();
        // Runs the event loop for 100 ms; without it no timer could fire, and the round with the
        // update switched on would see no list request.
        QTest::qWait(100);
        EXPECT_EQ(protocol->callsOf("retriveFileList").empty(), !autoUpdate) << autoUpdate;
    }
}

TEST_F(ManagerTest, DestructionCancelsEveryPendingRequestSilently) {
    const QString path = dir.writeFile("local.pdf", "bytes");
    manager->Authorization("t");
    manager->Upload(path);
    manager->UserQuota();
    // Read before the manager goes, to answer this request once its owner no longer exists.
    const qint64 upload = protocol->lastId("uploadFile");
    log->take();
    QSignalSpy any(manager.get(), &AbstractCloudManager::UploadingCanceled);
    manager.reset();
    std::vector<qint64> cancelled = protocol->cancelled;
    // The order in which pending requests are cancelled is left open; only the set of ids counts.
    std::sort(cancelled.begin(), cancelled.end());
    // The fake numbers its requests from 1 in the order made: authorization, upload, quota.
    EXPECT_EQ(cancelled, (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(any.count(), 0);
    protocol->finishUpload(upload, RequestResult::Success, {});  // reaches nothing
}

TEST_F(ManagerTest, DownloadsStayInsideTheFolderAndKeepUnrelatedFiles) {
    const QString folder = dir.makeDir("downloads");
    // Slashes and backslashes become "_", so "../x.pdf" stays in the folder as ".._x.pdf", while
    // control and invisible characters are dropped. Where nothing usable is left, or the name is
    // "..", it becomes "document.pdf". Ordinary accents and emoji must come through unchanged.
    const struct {
        const char* cloudName;
        const char* local;
    } names[] = {{"../x.pdf", ".._x.pdf"}, {"a/b.pdf", "a_b.pdf"}, {"", "document.pdf"},
                 {"..", "document.pdf"}, {"c\\d\n.pdf", "c_d.pdf"},
                 // Bidirectional controls would show "fdp.exe" as "exe.pdf" and the like.
                 {"report\u202Efdp.exe", "reportfdp.exe"},
                 {"\u2066a\u2069\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2067\u2068.pdf", "a.pdf"},
                 {"\u202E", "document.pdf"},
                 // Nor may a name break the line or hide characters from the user.
                 {"line\u2028break\u2029.pdf", "linebreak.pdf"},
                 {"\u200Bzero\u200C\u200D\uFEFFwidth\u2060\u00AD.pdf", "zerowidth.pdf"},
                 {"fill\u3164er\uFE0F\U000E0041.pdf", "filler.pdf"},
                 {"\U0001F600 \u00E9t\u00E9.pdf", "\U0001F600 \u00E9t\u00E9.pdf"},
                 {"\u200B\uFEFF", "document.pdf"}};
    for (const auto& row : names) {
        // Four rows expect "document.pdf" without a number although the earlier downloads are
        // still pending: only files on disk make a name count as taken. The slash added to the
        // folder must not show up doubled in the path.
        manager->Download(Record(row.cloudName, row.cloudName), folder + "/");
        EXPECT_EQ(protocol->calls.back().fields.value(ZarvelCloudProtocol::FILE_NAME),
                  QDir(folder).filePath(row.local))
            << row.cloudName;
    }
    // The limit is 200 bytes of UTF-8, not characters, and the extension is kept within it: ".pdf"
    // takes 4 bytes and leaves 196, which is 98 of the two-byte letters.
    const QString longName = ZarvelCloudManager::SafeFileName(QString(300, QChar(0x00e9)) + ".pdf");
    EXPECT_EQ(longName.toUtf8().size(), 200);
    EXPECT_TRUE(longName.endsWith(".pdf"));
    EXPECT_EQ(ZarvelCloudManager::SafeFileName(QString(300, 'b')), QString(200, 'b'));
    EXPECT_EQ(ZarvelCloudManager::SafeFileName(".hidden.pdf"), ".hidden.pdf");

    // With "x.pdf" and "x(1).pdf" both present and the cloud hash matching neither, the first free
    // name is "x(2).pdf".
    const QString unrelated = dir.writeFile("downloads/x.pdf", "the user's own file");
    dir.writeFile("downloads/x(1).pdf", "also the user's");
    manager->Download(Record("x", "x.pdf", "cloud-md5"), folder);
    EXPECT_EQ(protocol->calls.back().fields.value(ZarvelCloudProtocol::FILE_NAME), QDir(folder).filePath("x(2).pdf"));

    // When the file in the way already has the hash the cloud reports, it is the same document, so
    // its name is reused and no numbered copy appears.
    const std::string md5 = Md5HashCalculator().GetHash(ioPath(unrelated.toStdString()));
    manager->Download(Record("x", "x.pdf", md5), folder);
    EXPECT_EQ(protocol->calls.back().fields.value(ZarvelCloudProtocol::FILE_NAME), unrelated) << "same bytes";

    const auto own = Record("x", "x.pdf", "cloud-md5");
    // Ties the record to the local file under an outdated hash. The contents differ from the
    // cloud's, yet the file is this record's own copy, so the download may replace it.
    own->SetPath(ioPath(unrelated.toStdString()), "older");
    manager->Download(own, folder);
    EXPECT_EQ(protocol->calls.back().fields.value(ZarvelCloudProtocol::FILE_NAME), unrelated) << "its own copy";
    EXPECT_EQ(own->GetPath().utf8string(), ioPath(unrelated.toStdString()).canonical_path().utf8string());

    // Read through the link, the contents match the cloud hash, which for a plain file would allow
    // reuse as above. A link is passed over all the same, as writing to it would change the file
    // it leads to.
    ASSERT_TRUE(QFile::link(unrelated, QDir(folder).filePath("link.pdf")));
    manager->Download(Record("l", "link.pdf", md5), folder);
    EXPECT_EQ(protocol->calls.back().fields.value(ZarvelCloudProtocol::FILE_NAME), QDir(folder).filePath("link(1).pdf"))
        << "never through a link";
}

}  // namespace
}  // namespace Zarvel::PDF::Cloud
