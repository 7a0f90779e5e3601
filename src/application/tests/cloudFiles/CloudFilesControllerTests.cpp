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
    const std::vector<Row> rows{
        {"synced", [&] { AddRecord("doc", a, &a); }, FileInfo::Synced},
        {"changed here", [&] { AddRecord("doc", a, &b); }, FileInfo::Upload},
        {"changed in both", [&] { AddConflict("doc", a, b); }, FileInfo::Error},
        {"changed in the cloud",
         [&] {
             AddRecord("doc", a, &a);
             controller->AddFile(std::make_shared<FileInfo>(CloudSide("doc", "doc.pdf", Md5Of(b))));
         },
         FileInfo::Download},
    };
    for (const Row& row : rows) {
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

    protocol->FinishLastDownload(RequestResult::Success, bytes);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), DownloadFolder() + "/doc.pdf");
    EXPECT_EQ(State("doc"), FileInfo::Synced);
}

TEST_F(ControllerTest, AFailedOrCancelledDownloadLeavesTheDocumentToDownloadAndOpensLater) {
    for (const RequestResult result : {RequestResult::Canceled, RequestResult::Error}) {
        controller->AddFiles({});
        AddRecord("doc", "bytes");
        QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
        const size_t before = Downloads();
        controller->openFiles({"doc"});
        protocol->FinishLastDownload(result);
        EXPECT_EQ(State("doc"), FileInfo::Download) << "not left Syncing";
        EXPECT_EQ(opened.count(), 0);

        controller->downloadFiles({"doc"});
        ASSERT_EQ(Downloads(), before + 2) << "no mark is left behind";
        protocol->FinishLastDownload(RequestResult::Success, "bytes");
        EXPECT_EQ(opened.count(), 1) << "the open asked for before still happens";
    }
}

TEST_F(ControllerTest, ADownloadThatDoesNotStartLeavesNoMark) {
    AddRecord("doc", "bytes");
    protocol->signedIn = false;
    controller->openFiles({"doc"});
    EXPECT_EQ(Downloads(), 0u);

    protocol->signedIn = true;
    protocol->refused.insert("downloadFile");
    controller->downloadFiles({"doc"});
    EXPECT_EQ(State("doc"), FileInfo::Download) << "failed at once, not Syncing";

    protocol->refused.clear();
    QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
    controller->openFiles({"doc"});
    ASSERT_EQ(Downloads(), 1u) << "once signed in, the next open downloads";
    protocol->FinishLastDownload(RequestResult::Success, "bytes");
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(ControllerTest, ADownloadNotAskedForChangesNothing) {
    AddRecord("doc", "bytes");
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
    controller->AddFiles({std::make_shared<FileInfo>(CloudSide("b", "b.pdf", Md5Of(bytes))), nullptr,
                          std::make_shared<FileInfo>(CloudSide("d", "d.pdf", "d"))});
    QStringList ids;
    for (int row = 0; row < files->FilesCount(); ++row) {
        ids << files->GetDocumentId(row);
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"b", "d"}));
    EXPECT_EQ(files->GetFileInfo("b")->GetPath(), ioPath(LocalPath("b.pdf").toStdString())) << "local side kept";
    EXPECT_EQ(State("b"), FileInfo::Synced);

    QSignalSpy emptied(controller->GetModel().data(), &FilesModel::filesQuantityChanged);
    controller->AddFiles({});
    EXPECT_EQ(files->FilesCount(), 0);
    EXPECT_TRUE(controller->GetModel()->IsEmpty());
    EXPECT_GE(emptied.count(), 1);
    EXPECT_TRUE(QFile::exists(LocalPath("b.pdf")));
    EXPECT_THROW(controller->AddFile(nullptr), std::invalid_argument);
}

TEST_F(ControllerTest, ARemovedDocumentLeavesTheListOnlyWhenTheCloudConfirms) {
    const QByteArray bytes = "bytes";
    AddRecord("doc", bytes, &bytes);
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
    QObject::connect(controller.get(), &CloudFilesController::OpenFile, controller.get(),
                     [&openedOn] { openedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QThread* worker = QThread::create([this] {
        controller->openFiles({"doc"});
        controller->removeFiles({"doc"});
    });
    worker->start();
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
    const QVariantMap previews = model->data(model->index(0), FilesModel::Preview).toMap();
    ASSERT_TRUE(previews.contains("Small")) << previews.keys().join(",").toStdString();
    const QUrl url = previews.value("Small").toUrl();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(QFile::exists(url.toLocalFile()));
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
