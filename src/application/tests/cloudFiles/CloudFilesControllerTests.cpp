/*
 * Drives the cloud files controller through its public calls and checks the signals it sends, the
 * state a document shows and the requests that reach a fake protocol. A test adds records, calls
 * the controller, then finishes the pending request by hand, so the order of start, cancel and
 * completion is under its control without a network. The steps of one test share the same
 * managers, controller and protocol, so recorded calls add up until a test clears them.
 */
#include "CloudFilesFixture.h"

#include <TestSupport/TempDir.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QThread>

#include <stdexcept>

namespace Zarvel::PDF::Testing {
namespace {

using Social::RequestResult;

class ControllerTest : public CloudFilesTest {};

TEST_F(ControllerTest, ALocalCopyOpensAtOnceWhateverItsState) {
    const QByteArray a = "cloud bytes";
    const QByteArray b = "local edit";
    struct Row {
        const char* name;
        std::function<void()> make;
        FileInfo::CloudStatus state;
    };
    // The state follows from three hashes: the cloud copy, the local copy and the last common
    // copy. Only the local one differing gives Upload, only the cloud one gives Download, and both
    // differing from the common copy gives Error.
    const std::vector<Row> rows{
        {"synced", [&] { AddRecord("doc", a, &a); }, FileInfo::Synced},
        {"changed here", [&] { AddRecord("doc", a, &b); }, FileInfo::Upload},
        {"changed in both", [&] { AddConflict("doc", a, b); }, FileInfo::Error},
        {"changed in the cloud",
         [&] {
             // The record starts with all three hashes equal to a's. Adding the same id again with
             // b's hash changes only the cloud side, so the local file is now the outdated copy.
             AddRecord("doc", a, &a);
             controller->AddFile(std::make_shared<FileInfo>(CloudSide("doc", "doc.pdf", Md5Of(b))));
         },
         FileInfo::Download},
    };
    for (const Row& row : rows) {
        // Each row reuses the id "doc", so the record of the row before must go first.
        controller->AddFiles({});
        row.make();
        ASSERT_EQ(State("doc"), row.state) << row.name;
        QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
        controller->openFiles({"doc"});
        ASSERT_EQ(opened.count(), 1) << row.name;
        EXPECT_EQ(opened.at(0).at(0).toString(), LocalPath("doc.pdf")) << row.name;
        EXPECT_EQ(Downloads(), 0u) << row.name;
    }
}

TEST_F(ControllerTest, WithoutALocalCopyItDownloadsOnceAndOpensWhenDone) {
    const QByteArray bytes = "cloud bytes";
    AddRecord("doc", bytes);
    QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
    QSignalSpy progress(controller.get(), &CloudFilesController::downloadProgressValueUpdated);

    controller->openFiles({"doc"});
    // The request is made inside openFiles, so it can be counted without running the event loop.
    ASSERT_EQ(Downloads(), 1u);
    EXPECT_EQ(protocol->Target(protocol->lastId("downloadFile")), DownloadFolder() + "/doc.pdf");
    EXPECT_EQ(State("doc"), FileInfo::Syncing);
    controller->openFiles({"doc"});
    controller->downloadFiles({"doc"});
    EXPECT_EQ(Downloads(), 1u) << "a running download is not asked again";
    EXPECT_EQ(opened.count(), 0);

    protocol->progress(protocol->lastId("downloadFile"), 40);
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toString(), "doc");
    EXPECT_EQ(progress.at(0).at(1).toInt(), 40);

    // The bytes are written to the target before completion is reported, so the whole file is
    // there when the controller reacts. The two openFiles calls made above end in a single
    // OpenFile signal.
    protocol->FinishLastDownload(RequestResult::Success, bytes);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), DownloadFolder() + "/doc.pdf");
    EXPECT_EQ(State("doc"), FileInfo::Synced);
}

TEST_F(ControllerTest, AFailedOrCancelledDownloadLeavesTheDocumentToDownloadAndOpensNothingLater) {
    for (const RequestResult result : {RequestResult::Canceled, RequestResult::Error}) {
        controller->AddFiles({});
        AddRecord("doc", "bytes");
        QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
        // The protocol's calls carry over between the two results, so the count is taken relative
        // to this point: openFiles adds one download and downloadFiles the second.
        const size_t before = Downloads();
        controller->openFiles({"doc"});
        protocol->FinishLastDownload(result);
        EXPECT_EQ(State("doc"), FileInfo::Download) << "not left Syncing";
        EXPECT_EQ(opened.count(), 0);

        controller->downloadFiles({"doc"});
        ASSERT_EQ(Downloads(), before + 2) << "no mark is left behind";
        // This download succeeds, but it was started by downloadFiles, which only fetches. An
        // OpenFile signal here could come only from the earlier openFiles.
        protocol->FinishLastDownload(RequestResult::Success, "bytes");
        EXPECT_EQ(opened.count(), 0) << "the open that failed is not remembered";
    }
}

// The user stops a running download: the protocol's request is cancelled, the document shows
// as one to download again and opens nothing later. Ids not downloading here are left alone.
TEST_F(ControllerTest, ARunningDownloadIsCancelledAtTheUsersRequest) {
    AddRecord("doc", "bytes");
    AddRecord("other", "bytes");
    QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
    controller->openFiles({"doc"});
    ASSERT_EQ(State("doc"), FileInfo::Syncing);
    const qint64 running = protocol->lastId("downloadFile");
    // "other" is in the list but has no running download, and "unknown" is not in the list. Only
    // the request for "doc" may be cancelled, and the other two ids must not stop it from being
    // found.
    controller->cancelDownloads({"other", "doc", "unknown"});
    EXPECT_EQ(protocol->cancelled, std::vector<qint64>{running});
    EXPECT_EQ(State("doc"), FileInfo::Download);
    // A success that arrives after the cancel must not bring the dropped open back.
    protocol->FinishLastDownload(RequestResult::Success, "bytes");
    EXPECT_EQ(opened.count(), 0);
    controller->cancelDownloads({"doc"});
    EXPECT_EQ(protocol->cancelled.size(), 1u) << "an ended download is not cancelled again";
}

TEST_F(ControllerTest, ADownloadThatDoesNotStartLeavesNoMark) {
    AddRecord("doc", "bytes");
    QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
    // Two ways of not starting are covered: signed out, where no download is started, and signed
    // in with the protocol refusing the request. The second must put the state back at once, as no
    // completion will follow to do it.
    protocol->signedIn = false;
    controller->openFiles({"doc"});
    EXPECT_EQ(Downloads(), 0u);

    protocol->signedIn = true;
    protocol->refused.insert("downloadFile");
    controller->openFiles({"doc"});
    EXPECT_EQ(State("doc"), FileInfo::Download) << "failed at once, not Syncing";

    // Neither open that did not start makes a later download open the document.
    protocol->refused.clear();
    controller->downloadFiles({"doc"});
    ASSERT_EQ(Downloads(), 1u);
    protocol->FinishLastDownload(RequestResult::Success, "bytes");
    EXPECT_EQ(opened.count(), 0);

    // The download above has left a local file, so this open needs no request.
    controller->openFiles({"doc"});
    EXPECT_EQ(opened.count(), 1) << "the local copy opens at once";
}

// Signed out, the user's upload or synchronisation asks for a sign-in and runs once the cloud
// is signed in; one that the user dropped, or a save's own upload, asks nothing.
TEST_F(ControllerTest, SignedOutTheUsersCloudActionsWaitForASignIn) {
    const struct {
        const char* name;
        std::function<void(const QString& path)> act;
        bool dropped;
    } rows[] = {
        {"upload", [&](const QString& path) { controller->uploadFiles({QUrl::fromLocalFile(path)}); }, false},
        {"sync of a recent file", [&](const QString& path) { controller->syncFiles({path}); }, false},
        {"upload, dialog closed", [&](const QString& path) { controller->uploadFiles({QUrl::fromLocalFile(path)}); },
         true},
    };
    QString path;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own file, for example "sync_of_a_recent_file.pdf", so no row meets a
        // document that an earlier one uploaded.
        path = LocalPath(QString::fromLatin1(row.name).replace(' ', '_') + ".pdf");
        WriteFile(path, "%PDF-1.4 mine");
        // Without this, UploadPaths would still hold the uploads of earlier rows.
        protocol->calls.clear();
        protocol->signedIn = false;
        QSignalSpy asked(controller.get(), &CloudFilesController::SignInRequired);
        row.act(path);
        EXPECT_EQ(asked.count(), 1);
        EXPECT_TRUE(UploadPaths().empty());
        // The drop has to come before the sign-in completes, because that completion is what runs
        // the waiting action.
        if (row.dropped) {
            controller->DropActionAwaitingSignIn();
        }
        protocol->signedIn = true;
        manager->Authorization("token");
        protocol->finishAuth(protocol->lastId("auth"), RequestResult::Success);
        // The waiting action runs once and with the path it was first given. The prompt count
        // stays at 1, so running it does not ask for a sign-in again.
        EXPECT_EQ(UploadPaths(), row.dropped ? std::vector<QString>{} : std::vector<QString>{path});
        EXPECT_EQ(asked.count(), 1);
    }
    settings->autoSync = true;
    protocol->signedIn = false;
    QSignalSpy asked(controller.get(), &CloudFilesController::SignInRequired);
    // The path is still that of the last row, whose upload was dropped, so this file has not
    // reached the cloud. Auto-sync is on, which leaves being signed out as the obstacle to the
    // upload.
    controller->FileSaved(ioPath(path.toStdString()));
    EXPECT_EQ(asked.count(), 0) << "only what the user asked for prompts";
}

TEST_F(ControllerTest, ADownloadNotAskedForChangesNothing) {
    AddRecord("doc", "bytes");
    // The download is started on the manager directly, so the controller hears of a completion
    // that it did not ask for. It must not give the record a local path. The spies are made
    // afterwards and count only what the completion causes.
    manager->Download(files->GetFileInfo("doc"), local);
    QSignalSpy updated(files.get(), qOverload<int>(&AbstractFileManager::FileUpdated));
    QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
    protocol->FinishLastDownload(RequestResult::Success, "bytes");
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(files->GetFileInfo("doc")->GetPath().empty());
}

TEST_F(ControllerTest, AddFilesMakesTheListEqualToTheGivenOne) {
    const QByteArray bytes = "b bytes";
    AddRecord("a", "a bytes");
    AddRecord("b", bytes, &bytes);
    AddRecord("c", "c bytes");
    // The new list keeps "b", adds "d" and leaves out "a" and "c". The null entry is skipped,
    // whereas a null passed to AddFile on its own throws. "b" arrives with cloud data only, so its
    // local path has to be carried over from the record already held.
    controller->AddFiles({std::make_shared<FileInfo>(CloudSide("b", "b.pdf", Md5Of(bytes))), nullptr,
                          std::make_shared<FileInfo>(CloudSide("d", "d.pdf", "d"))});
    QStringList ids;
    for (int row = 0; row < files->FilesCount(); ++row) {
        ids << files->GetDocumentId(row);
    }
    // The order of the rows is not part of what is checked.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"b", "d"}));
    EXPECT_EQ(files->GetFileInfo("b")->GetPath(), ioPath(LocalPath("b.pdf").toStdString())) << "local side kept";
    EXPECT_EQ(State("b"), FileInfo::Synced);

    QSignalSpy emptied(controller->GetModel().data(), &FilesModel::filesQuantityChanged);
    controller->AddFiles({});
    EXPECT_EQ(files->FilesCount(), 0);
    EXPECT_TRUE(controller->GetModel()->IsEmpty());
    // At least one signal is required, so the model is free to report the change in several steps.
    EXPECT_GE(emptied.count(), 1);
    EXPECT_TRUE(QFile::exists(LocalPath("b.pdf")));
    EXPECT_THROW(controller->AddFile(nullptr), std::invalid_argument);
}

TEST_F(ControllerTest, ARemovedDocumentLeavesTheListOnlyWhenTheCloudConfirms) {
    const QByteArray bytes = "bytes";
    AddRecord("doc", bytes, &bytes);
    // The unknown id produces no request and does not keep "doc" from being deleted.
    controller->removeFiles({"doc", "unknown"});
    ASSERT_EQ(protocol->callsOf("deleteFile").size(), 1u);
    EXPECT_EQ(files->FilesCount(), 1);
    protocol->finishDelete(protocol->lastId("deleteFile"), RequestResult::Success);
    EXPECT_EQ(files->FilesCount(), 0);
    EXPECT_TRUE(QFile::exists(LocalPath("doc.pdf"))) << "the local file stays";
}

TEST_F(ControllerTest, OpenAndRemoveFromAnotherThreadRunOnTheGuiThread) {
    const QByteArray bytes = "bytes";
    AddRecord("doc", bytes, &bytes);
    QThread* openedOn = nullptr;
    // A direct connection runs the lambda on the thread that emits the signal, so openedOn tells
    // where the open really ran. A queued one would name the receiver's thread in either case.
    QObject::connect(controller.get(), &CloudFilesController::OpenFile, controller.get(),
                     [&openedOn] { openedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QThread* worker = QThread::create([this] {
        controller->openFiles({"doc"});
        controller->removeFiles({"doc"});
    });
    worker->start();
    // Waiting blocks this thread without handling events, so the calls posted by the worker stay
    // queued until processEvents below. If openFiles waited for the GUI thread instead of posting,
    // the worker could not end and this would time out.
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(openedOn, nullptr) << "re-posted, not run on the worker";
    QCoreApplication::processEvents();
    EXPECT_EQ(openedOn, QThread::currentThread());
    EXPECT_EQ(protocol->callsOf("deleteFile").size(), 1u);
}

TEST_F(ControllerTest, QmlSeesTheModelAndTheController) {
    QQmlApplicationEngine engine;
    controller->AttachToQmlEngine(&engine);
    // The properties are compared as pointers: QML must get the controller's own model and the
    // controller itself, not other objects of the same kind.
    EXPECT_EQ(engine.rootContext()->contextProperty("cloudFilesModel").value<QObject*>(), controller->GetModel().data());
    EXPECT_EQ(engine.rootContext()->contextProperty("cloudFilesController").value<QObject*>(), controller.get());
}

TEST_F(ControllerTest, TheModelShowsStateAndPreviewFiles) {
    const QByteArray bytes = "bytes";
    AddRecord("doc", bytes);
    FilesModel* model = controller->GetModel();
    EXPECT_EQ(model->data(model->index(0), FilesModel::State).toInt(), FileInfo::Download);

    manager->RetrieveFilePreview(files->GetFileInfo("doc"), FileInfo::Small, QSize(20, 20));
    QPixmap picture(20, 20);
    picture.fill(Qt::red);
    protocol->finishPreview(protocol->lastId("retrievePreview"), RequestResult::Success, picture);
    // The previews come as a map from the name of a size to the URL of a picture file. The picture
    // that the protocol delivered must therefore have been written to disk by now, since the URL
    // has to name an existing file.
    const QVariantMap previews = model->data(model->index(0), FilesModel::Preview).toMap();
    ASSERT_TRUE(previews.contains("Small")) << previews.keys().join(",").toStdString();
    const QUrl url = previews.value("Small").toUrl();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(QFile::exists(url.toLocalFile()));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
