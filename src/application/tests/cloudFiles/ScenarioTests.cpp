/*
 * Takes documents through sign-in, listing, download, upload, conflict and sign-out against a
 * WebDAV server inside the test process. The web services controller fetches the list, a signal
 * hands it to the cloud files controller, and that one moves the bytes through the cloud manager.
 * Replies need the event loop, so network steps are followed by a wait on a signal count or on the
 * size of a list. The scenario is one chain: a stage starts from the files, states and counts that
 * the stage before it left.
 */
#include "CloudFilesFixture.h"
#include "RecordingAccount.h"

#include <Foliandra/WebServicesController/ZarvelWebServicesController.h>
#include <ZarvelCloud/ZarvelCloudProtocolProxy.h>

#include <CloudProtocol/Protocol.h>
#include <TestSupport/TestCertificates.h>
#include <TestSupport/WebDavServer.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

namespace Zarvel::PDF::Testing {
namespace {

// The upper limit of a single wait. A wait ends as soon as its condition holds, so a passing run
// does not take this long.
constexpr int kWaitMs = 15000;

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The whole cloud stack against a WebDAV server in this process, signed in by the account's
// token, wired as the program wires it.
class ScenarioTest : public CloudStackTest {
protected:
    // The server starts first because its address and token go into the stack, and the account
    // holds its token before the web services controller is made from it. A failed start is
    // reported with EXPECT, as a fatal ASSERT cannot be used in a constructor.
    ScenarioTest() {
        EXPECT_TRUE(server.Start());
        server.PutFile("pdf/one.pdf", "%PDF-1.4 one");
        server.PutFile("pdf/two.pdf", "%PDF-1.4 two");
        const Social::OAuth2::AuthInfo auth{"UNUSED", "UNUSED", "UNUSED", "UNUSED", QString(), QString()};
        MakeStack(std::make_shared<Cloud::ZarvelCloudProtocolProxy>(auth, server.BaseUrl().toStdString()));
        account->token = server.Token().toStdString();
        account->email = "user@example.com";
        webServices = std::make_shared<ZarvelWebServicesController>(account, manager);
        QObject::connect(webServices.get(), &ZarvelWebServicesController::RetrievingFilesListFinished,
                         controller.get(), &CloudFilesController::AddFiles);
        QObject::connect(webServices.get(), &ZarvelWebServicesController::AccountLoggedOut, controller.get(),
                         [this] { controller->AddFiles({}); });
    }

    // Asks for the list and waits until the controller has it.
    bool List() {
        // The spy is connected after AddFiles, which the constructor connected. Direct connections
        // run in the order they were made, so the controller has the list by the time the count
        // reaches 1.
        QSignalSpy listed(webServices.get(), &ZarvelWebServicesController::RetrievingFilesListFinished);
        webServices->RetrieveFilesList();
        return QTest::qWaitFor([&] { return listed.count() == 1; }, kWaitMs);
    }
    QString IdOf(const QString& name) {
        for (int row = 0; row < files->FilesCount(); ++row) {
            if (files->GetDocumentName(row) == name) {
                return files->GetDocumentId(row);
            }
        }
        return {};
    }
    // Takes a document name, not an id, and the name must be in the list: the record found is used
    // without a check.
    int State(const QString& name) { return files->GetFileInfo(IdOf(name))->GetCloudStatus(); }

    // Declared before the server, so it is made before it and destroyed after it.
    const Zarvel::Test::TrustInThisProcess trust;
    Zarvel::Test::WebDavServer server;
    std::shared_ptr<RecordingAccount> account = std::make_shared<RecordingAccount>();
    std::shared_ptr<ZarvelWebServicesController> webServices;
};

TEST_F(ScenarioTest, DocumentsTravelBetweenTheServerAndTheDocumentsFolder) {
    QSignalSpy signedIn(webServices.get(), &ZarvelWebServicesController::AuthorizationCompleted);
    // The test does not ask for a sign-in: building the fixture has set it going, and it completes
    // once the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn.count() == 1; }, kWaitMs));
    ASSERT_TRUE(List());
    ASSERT_EQ(files->FilesCount(), 2);
    ASSERT_FALSE(IdOf("one.pdf").isEmpty());
    ASSERT_FALSE(IdOf("two.pdf").isEmpty());
    EXPECT_EQ(State("one.pdf"), FileInfo::Download);

    // Opening downloads into the documents folder.
    QSignalSpy opened(controller.get(), &CloudFilesController::OpenFile);
    controller->openFiles({IdOf("one.pdf")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, kWaitMs));
    const QString local = DownloadFolder() + "/one.pdf";
    EXPECT_EQ(opened.at(0).at(0).toString(), local);
    EXPECT_EQ(Bytes(local), "%PDF-1.4 one");
    EXPECT_EQ(State("one.pdf"), FileInfo::Synced);

    // A saved change goes up with auto-sync.
    settings->autoSync = true;
    // This spy lives to the end of the test, so the upload of the copy further down is its second
    // signal.
    QSignalSpy uploaded(manager.get(), &Cloud::AbstractCloudManager::UploadingFinished);
    ASSERT_TRUE(WriteFile(local, "%PDF-1.4 one, edited here"));
    controller->FileSaved(ioPath(local.toStdString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploaded.count() == 1; }, kWaitMs));
    EXPECT_EQ(server.FileBytes("pdf/one.pdf"), "%PDF-1.4 one, edited here");
    EXPECT_EQ(State("one.pdf"), FileInfo::Synced);
    EXPECT_EQ(files->FilesCount(), 2);

    // Both copies change: the next list shows the conflict.
    settings->autoSync = false;
    // The controller does not learn of the server's change until the next list. Until then only
    // the local edit is known and the state is Upload; with auto-sync off, saving does not send
    // that edit over the server's version.
    server.PutFile("pdf/one.pdf", "%PDF-1.4 one, edited on the server");
    ASSERT_TRUE(WriteFile(local, "%PDF-1.4 one, edited here again"));
    controller->FileSaved(ioPath(local.toStdString()));
    EXPECT_EQ(State("one.pdf"), FileInfo::Upload);
    ASSERT_TRUE(List());
    ASSERT_EQ(State("one.pdf"), FileInfo::Error);

    // "Save as copy": the edits become a new document, the original takes the server's bytes.
    QSignalSpy downloaded(manager.get(), &Cloud::AbstractCloudManager::DownloadingFinished);
    QString copy;
    // The script must be armed before syncFiles, which shows both dialogs and returns only after
    // they close. The first step picks Save in the message box, the second accepts the name that
    // the file dialog proposes.
    DialogScript script({[](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Save)->click(); },
                         [&copy](QWidget* dialog) {
                             auto* save = qobject_cast<QFileDialog*>(dialog);
                             copy = save->selectedFiles().value(0);
                             // The call goes through QDialog because accept is protected in
                             // QFileDialog. It is virtual, so the file dialog's own version still
                             // runs.
                             static_cast<QDialog*>(save)->accept();
                         }});
    controller->syncFiles({IdOf("one.pdf")});
    ASSERT_EQ(script.Done(), 2u);
    // "one.pdf" is already in the folder, so the proposed name gets a number.
    EXPECT_EQ(copy, DownloadFolder() + "/one(1).pdf");
    // The copy's upload and the original's download may end in either order, so both are awaited
    // together. Two uploads are expected as the auto-sync one is included; the download spy was
    // made after the first download and starts from 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploaded.count() == 2 && downloaded.count() == 1; }, kWaitMs))
        << uploaded.count() << " uploads, " << downloaded.count() << " downloads";
    EXPECT_EQ(server.FileBytes("pdf/one(1).pdf"), "%PDF-1.4 one, edited here again");
    EXPECT_EQ(server.FileBytes("pdf/one.pdf"), "%PDF-1.4 one, edited on the server");
    EXPECT_EQ(Bytes(local), "%PDF-1.4 one, edited on the server");
    // The two documents from the server and the new copy make three.
    EXPECT_EQ(files->FilesCount(), 3);
    EXPECT_EQ(State("one.pdf"), FileInfo::Synced);
    EXPECT_EQ(State("one(1).pdf"), FileInfo::Synced);

    // Signing out empties the list and the store.
    webServices->Logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->FilesCount() == 0; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return storage->GetAllSettings().empty(); }, kWaitMs));
    EXPECT_TRUE(QFile::exists(local)) << "local files stay";
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
