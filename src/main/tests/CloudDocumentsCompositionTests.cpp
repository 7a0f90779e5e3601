// The cloud documents and the account in the composed program, over a recording account and a
// loopback WebDAV server.
#include "ProgramHarness.h"
#include "RecordingAccount.h"
#include "RootContext.h"

#include <Docfila/FileInfo.h>
#include <Foliandra/Model/CloudFilesController.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/UI/InfoDialog.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/TestCertificates.h>
#include <TestSupport/WebDavServer.h>

#include <QDialog>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::ProgramTest;

namespace {

// Runs the program against a loopback WebDAV server with an account the test can steer.
// BeforeCompose() sets up server, settings and account; a derived fixture decides beforehand
// whether the account holds a token.
class CloudDocumentsTest : public ProgramTest {
protected:
    // The program goes first, because the server and the trust it works with are members of this
    // class and would be destroyed before the base class lets go of the program.
    ~CloudDocumentsTest() override {
        program.reset();
        SetAccountMaker(nullptr);
    }

    // The program takes the only reference to the account; the test keeps a pointer while the
    // program lives.
    void BeforeCompose() override {
        // The server is started before its address and token are read, and both are in place
        // before the parts that use them are composed.
        server = std::make_unique<Zarvel::Test::WebDavServer>();
        ASSERT_TRUE(server->Start());
        customization->host = server->BaseUrl().toStdString();
        // The cloud list changes only when a test asks for it.
        P().applicationSettings->SetBool("autoUpdateCloudFileList", false);
        auto made = std::make_shared<Testing::RecordingAccount>();
        // The plain pointer is taken before the shared one is moved away. It is valid until the
        // program is reset.
        account = made.get();
        account->email = "reader@example.com";
        if (signedIn) {
            account->token = server->Token().toStdString();
        }
        // The lambda is mutable so that it can give its reference away, which leaves the program
        // as owner. A second call would return null, so one maker serves one composition.
        SetAccountMaker([made = std::move(made)](const auto&, const auto&) mutable { return std::move(made); });
    }

    CloudFilesController* CloudFiles() { return P().cloudFilesController.get(); }
    int CloudRows() { return CloudFiles()->GetModel()->rowCount(); }

    bool signedIn = false;
    Testing::RecordingAccount* account = nullptr;
    const Zarvel::Test::TrustInThisProcess trust;
    std::unique_ptr<Zarvel::Test::WebDavServer> server;
};

// Every new name of the root context is observed by a binding that is evaluated again each time
// a name is added.
TEST_F(CloudDocumentsTest, TheCloudFilesAttachBeforeTheRecentFilesAndTheModel) {
    ASSERT_TRUE(Start());
    QQmlApplicationEngine engine;
    QQmlComponent component(&engine);
    // The binding reads the type of four names and the handler appends each new result to a list,
    // which turns the order of attachment into something that can be compared.
    component.setData("import QtQuick 2.0\n"
                      "QtObject {\n"
                      "    property var seen: []\n"
                      "    property string names: [typeof cloudFilesModel, typeof cloudFilesController,\n"
                      "                            typeof recentFilesModel, typeof modelController].join(' ')\n"
                      "    onNamesChanged: seen = seen.concat([names])\n"
                      "}\n",
                      QUrl("qrc:/AttachProbe.qml"));
    // The probe is made before the names are set; made afterwards, it would see the final state
    // and none of the steps between.
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    SetRootContextProperties(engine, RootContextServicesOf(P()));
    std::vector<std::string> seen;
    for (const QString& names : probe->property("seen").toStringList()) {
        seen.push_back(names.toStdString());
    }
    // Four names give five states: the one before any is set, then one more "object" with each
    // name. Two names swapped in the attaching code would show up as "undefined" left of "object".
    EXPECT_EQ(seen, (std::vector<std::string>{"undefined undefined undefined undefined",
                                              "object undefined undefined undefined",
                                              "object object undefined undefined", "object object object undefined",
                                              "object object object object"}));
}

class SignedInCloudDocumentsTest : public CloudDocumentsTest {
protected:
    // Set in the constructor because BeforeCompose(), which reads it, runs later, from Start().
    SignedInCloudDocumentsTest() { signedIn = true; }
};

// Each connection of the cloud documents, shown once: the sender's signal, the receiver's effect.
TEST_F(SignedInCloudDocumentsTest, EveryCloudSignalReachesItsReceiver) {
    const QString local = WritePdf("local.pdf");
    ASSERT_TRUE(Start());
    // Both files are on the server before the list is first asked for, so that list has 2 records.
    server->PutFile("pdf/first.pdf", QByteArray(1024, 'a'));
    server->PutFile("pdf/second.pdf", QByteArray(2048, 'b'));
    ProgramParts& p = P();
    ZarvelWebServicesController* webServices = p.webServices.get();
    CloudFilesController* cloudFiles = CloudFiles();
    ModelController* model = p.model.get();
    QSignalSpy signedInCloud(webServices, &ZarvelWebServicesController::AuthorizationCompleted);
    ASSERT_TRUE(RunUntil([&] { return signedInCloud.count() == 1; })) << "the stored sign-in reaches the cloud";

    QSignalSpy listed(webServices, &ZarvelWebServicesController::RetrievingFilesListFinished);
    QSignalSpy opened(model, &ModelController::documentOpened);
    QSignalSpy closeRequests(model, &ModelController::CloseDocumentRequested);
    QSignalSpy uploads(cloudFiles, &CloudFilesController::UploadStarted);
    QSignalSpy uploaded(p.cloudManager.get(), &Cloud::AbstractCloudManager::UploadingFinished);
    QSignalSpy cloudSignedOut(webServices, &ZarvelWebServicesController::LoggedOut);
    // Goes from path to id to record, as the recent list is keyed by id. A file that is not listed
    // gives a null record and counts as not syncing.
    const auto recentSyncing = [&] {
        const std::string id = p.proxyRecentFiles->GetIdByPath(ioPath(local.toStdString()));
        const auto record = p.proxyRecentFiles->GetFileInfo(QString::fromStdString(id));
        return record && record->IsSyncingInProgress();
    };
    Zarvel::Test::ModalDialogDriver driver(20000);
    bool noticeShown = false;
    // The counts start at -1, which no real count equals, so a step that did not run cannot look
    // like a match.
    int uploadsBefore = -1;
    int uploadsAtNotice = -1;
    int rowsBeforeRefresh = -1;

    // Each row fires one signal and then polls for its effect. The order of the rows matters,
    // since later ones build on earlier ones: the shorter list is cut from the first reply, the
    // close is matched to the document opened before it, and the refresh needs rows in the list.
    const struct {
        const char* connection;
        std::function<void()> emitSignal;
        std::function<bool()> effect;
    } rows[] = {
        {"20 RetrieveFilesListFromCloudRequested -> RetrieveFilesList",
         [&] { emit p.gui->RetrieveFilesListFromCloudRequested(); }, [&] { return listed.count() == 1; }},
        {"21 RetrievingFilesListFinished -> AddFiles", [&] {}, [&] { return CloudRows() == 2; }},
        {"21 again, a shorter list replaces the shown one",
         [&] {
             // The signal's argument is copied and shortened, so 2 shown rows must become 1.
             // Adding to the list instead of replacing it would leave 2 or more.
             auto records = listed.at(0).at(0).value<QList<std::shared_ptr<FileInfo>>>();
             records.removeLast();
             emit webServices->RetrievingFilesListFinished(records);
         },
         [&] { return CloudRows() == 1; }},
        {"23 OpenFile -> OpenDocument", [&] { emit cloudFiles->OpenFile(local); },
         [&] { return opened.count() == 1; }},
        {"24 CloseFile -> CloseDocument", [&] { emit cloudFiles->CloseFile(local); },
         [&] {
             // The close request must carry the id under which the document was opened, which is
             // the second argument of documentOpened.
             return closeRequests.count() == 1 && closeRequests.at(0).at(0).toInt() == opened.at(0).at(1).toInt();
         }},
        {"25 UploadStarted -> OnUploadStarted", [&] { emit cloudFiles->UploadStarted(local); }, recentSyncing},
        {"26 DocumentSaved -> ShowAutosyncInfoDialogIfNeed, before 27 DocumentSaved -> FileSaved",
         [&] {
             // The notice and the upload that follow depend on automatic sync, so it is switched
             // on before the save is reported. The uploads are counted from here because the row
             // above has already sent UploadStarted by hand.
             p.cloudAccountSettings->SetCloudAutoSync(true);
             uploadsBefore = uploads.count();
             // Registered before the save is announced, because the dialog runs inside that
             // signal. The count taken while it is open equals the one before it only if the
             // notice comes ahead of the upload.
             driver.onNext([&](QWidget* dialog) {
                 noticeShown = qobject_cast<UI::InfoDialog*>(dialog) != nullptr;
                 uploadsAtNotice = uploads.count();
                 static_cast<QDialog*>(dialog)->accept();
             });
             emit model->DocumentSaved(ioPath(local.toStdString()));
         },
         [&] {
             return noticeShown && uploadsAtNotice == uploadsBefore && uploads.count() == uploadsBefore + 1 &&
                    uploaded.count() == 1 && server->Exists("pdf/local.pdf");
         }},
        {"22 a token refresh signs the cloud out and in, and the list stays",
         [&] {
             // The row count is kept so that the effect can demand the same number after the cloud
             // has signed out once and signed in for the second time.
             rowsBeforeRefresh = CloudRows();
             account->Send([](Web::IAccountObserver& observer) { observer.OnTokenRefreshStarted(); });
             account->Send([](Web::IAccountObserver& observer) { observer.OnTokenRefreshed(); });
         },
         [&] { return cloudSignedOut.count() == 1 && signedInCloud.count() == 2 && CloudRows() == rowsBeforeRefresh; }},
        {"22 AccountLoggedOut -> AddFiles({})", [&] { webServices->Logout(); },
         [&] { return CloudRows() == 0 && p.cloudFiles->FilesCount() == 0; }},
    };
    for (const auto& row : rows) {
        row.emitSignal();
        EXPECT_TRUE(RunUntil(row.effect, 20000)) << row.connection;
    }
    EXPECT_TRUE(driver.handled());
    // Without this, an empty list before and after the refresh would pass as a list that stayed.
    EXPECT_GT(rowsBeforeRefresh, 0);
}

}  // namespace
