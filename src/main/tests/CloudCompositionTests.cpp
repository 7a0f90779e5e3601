/*
 * Composes the whole program on the shared harness and checks how its cloud parts are built, torn
 * down and used. One test records the order in which the parts go, through QObject's destroyed
 * signal and weak pointers. Two run without a sign-in: requests must end in a demand for
 * authorization, and a cloud record must show in the recent list. The last one signs in to a
 * loopback WebDAV server, lists, and holds a download half way, so that closing the window meets a
 * running sync.
 */
#include "ProgramHarness.h"

#include <Docfila/FileInfo.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/TempDir.h>
#include <TestSupport/TestCertificates.h>
#include <TestSupport/WebDavServer.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>

#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::ProgramTest;
using Zarvel::Test::LogCapture;

namespace {

class CloudCompositionTest : public ProgramTest {};

// Teardown runs in the reverse order of creation: the account GUI controller, the cloud files
// controller, the cloud files, their record store, the web services controller, the cloud
// manager, the account.
TEST_F(CloudCompositionTest, TheCloudPartsComeAfterTheAccountAndGoBeforeIt) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(P().cloudAccountSettings);
    ASSERT_TRUE(P().cloudManager);
    ASSERT_TRUE(P().webServices);
    ASSERT_TRUE(P().cloudStorage);
    ASSERT_TRUE(P().cloudFiles);
    ASSERT_TRUE(P().cloudFilesController);
    ASSERT_TRUE(P().accountGui);
    EXPECT_EQ(P().cloudAccountSettings, P().settingsController->GetCloudAccountSetting());

    std::vector<std::string> order;
    // Weak pointers watch without owning. A shared copy kept by the test would hold the object
    // past its turn and change the very order being checked.
    const std::weak_ptr<Cloud::CloudStorageInfo> storage = P().cloudStorage;
    const std::weak_ptr<Web::IAccount> account = P().account;
    // These two start as false, so a signal that does not come fails the test. The flag for the
    // account starts as true and can only be turned off by a sample that finds it gone.
    bool storageAfterFiles = false;
    bool storageBeforeWebServices = false;
    bool accountOutlivesCloud = true;
    const auto watch = [&](QObject* object, const char* name) {
        // The name is copied because it is a parameter of the outer lambda, which has returned by
        // the time the signal comes; the rest are locals of the test, which outlive the program.
        QObject::connect(object, &QObject::destroyed, [&, name] {
            order.push_back(name);
            accountOutlivesCloud = accountOutlivesCloud && !account.expired();
            // The record store is followed through its neighbours: alive when the cloud files
            // report, gone when the web services do. The signal comes from QObject's own
            // destructor, after the members of the derived class are released, so a store still
            // alive then has another owner.
            if (order.back() == "cloudFiles") {
                storageAfterFiles = !storage.expired();
            } else if (order.back() == "webServices") {
                storageBeforeWebServices = storage.expired();
            }
        });
    };
    watch(P().recentFiles.get(), "recentFiles");
    watch(P().accountGui.get(), "accountGui");
    watch(P().cloudFilesController.get(), "cloudFilesController");
    watch(P().cloudFiles.get(), "cloudFiles");
    watch(P().webServices.get(), "webServices");
    watch(P().cloudManager.get(), "cloudManager");
    program.reset();
    EXPECT_EQ(order, (std::vector<std::string>{"recentFiles", "accountGui", "cloudFilesController", "cloudFiles",
                                               "webServices", "cloudManager"}));
    EXPECT_TRUE(storageAfterFiles && storageBeforeWebServices) << "the record store goes between its neighbours";
    EXPECT_TRUE(accountOutlivesCloud);
    EXPECT_TRUE(account.expired()) << "the account goes with the program";
}

TEST_F(CloudCompositionTest, WithoutATokenNothingIsSentAndNothingFails) {
    LogCapture log;
    ASSERT_TRUE(Start());
    // Each of the two calls below must ask for authorization once, which makes 2, and the list
    // request must stop there without announcing a start.
    QSignalSpy required(P().cloudManager.get(), &Cloud::AbstractCloudManager::AuthorizationRequired);
    QSignalSpy started(P().cloudManager.get(), &Cloud::AbstractCloudManager::RetrievingFilesListStarted);
    P().cloudManager->RetrieveFilesList();  // what the list timer does
    P().cloudManager->UserQuota();
    EXPECT_EQ(required.count(), 2);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0) << log.dump();
}

TEST_F(CloudCompositionTest, TheRecentListShowsACloudDocument) {
    ASSERT_TRUE(Start());
    const auto record = std::make_shared<FileInfo>(FileInfo::CloudInfo(
        "urn:cloud:1", "report.pdf", 1234, true, QUrl(), QDateTime::currentDateTimeUtc(),
        QDateTime::currentDateTimeUtc(), 0, "abc"));
    P().cloudFiles->Add(record);
    P().proxyRecentFiles->Add(record);
    // The list may hold other records too, so the count is a lower bound; the record just added is
    // expected at index 0.
    ASSERT_GE(P().proxyRecentFiles->FilesCount(), 1);
    EXPECT_EQ(P().proxyRecentFiles->GetDocumentId(0), "urn:cloud:1");
    EXPECT_EQ(P().proxyRecentFiles->GetDocumentName(0), "report.pdf");
    EXPECT_EQ(P().proxyRecentFiles->GetDocumentState(0), FileInfo::Download);
}

// The main window's close warning asks the cloud manager anew each time.
TEST_F(CloudCompositionTest, TheSyncTestIsTrueWhileADownloadRuns) {
    // Built by hand instead of through Start(), so that the server can be started and its address
    // put into the customization after the program object is made but before Compose().
    customization = std::make_shared<Testing::CloudHostCustomization>();
    int argc = 1;
    char name[] = "Doxenta";
    char* argv[] = {name, nullptr};
    program = std::make_unique<Program>(argc, argv, customization);
    const Zarvel::Test::TrustInThisProcess trust;
    Zarvel::Test::WebDavServer server;
    ASSERT_TRUE(server.Start());
    server.PutFile("pdf/report.pdf", QByteArray(256 * 1024, 'r'));
    customization->host = server.BaseUrl().toStdString();
    ASSERT_TRUE(program->Compose());

    Cloud::ZarvelCloudManager* cloud = P().cloudManager.get();
    QSignalSpy signedIn(cloud, &Cloud::AbstractCloudManager::AuthorizationCompleted);
    QSignalSpy listed(cloud, &Cloud::AbstractCloudManager::RetrievingFilesListFinished);
    QSignalSpy downloaded(cloud, &Cloud::AbstractCloudManager::DownloadingFinished);
    // Sign-in, list and download have to follow in this order: the record given to Download()
    // comes from the finished list, and the list needs the token.
    cloud->Authorization(server.Token());
    ASSERT_TRUE(RunUntil([&] { return signedIn.count() == 1; }));
    cloud->RetrieveFilesList();
    ASSERT_TRUE(RunUntil([&] { return listed.count() == 1; }));
    const auto records = listed.at(0).at(0).value<QList<std::shared_ptr<FileInfo>>>();
    ASSERT_EQ(records.size(), 1);

    using Fault = Zarvel::Test::WebDavServer::Fault;
    // With half of the body held back the download cannot finish, so the sync state stays true for
    // as long as the test needs it.
    server.Inject("GET", "/dav/pdf/report.pdf", Fault::Of(Zarvel::Test::WebDavServer::FaultKind::HoldHalfBody));
    const Zarvel::Test::TempDir folder;
    // Counted before the download, so that the wait below ends on a new request and not on an
    // earlier one.
    const int gets = server.Count("GET", "/dav/pdf/report.pdf");
    cloud->Download(records.at(0), folder.path());
    ASSERT_TRUE(RunUntil([&] { return server.Count("GET", "/dav/pdf/report.pdf") > gets; })) << "held by the server";
    ASSERT_TRUE(cloud->IsSyncInProgressWithCloud());
    QString warning;
    {
        Zarvel::Test::ModalDialogDriver driver;
        // The answer is registered before close(), which does not return until the modal warning
        // is answered. Cancel makes close() return false and keeps the window.
        driver.onNext([&warning](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            warning = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_FALSE(Window()->close());
        EXPECT_TRUE(driver.handled());
    }
    EXPECT_EQ(warning, "Sync is still in progress");

    // Watched before the body is released, so neither outcome is missed. A failed download ends
    // the wait at once, and the count on the line after it then fails the test.
    QSignalSpy failedDownload(cloud, &Cloud::AbstractCloudManager::DownloadingFileRequestError);
    server.ReleaseHeld();
    ASSERT_TRUE(RunUntil([&] { return downloaded.count() + failedDownload.count() > 0; }));
    ASSERT_EQ(downloaded.count(), 1);
    EXPECT_FALSE(cloud->IsSyncInProgressWithCloud());
    // The full 262,144 bytes show that the half held back arrived as well.
    EXPECT_EQ(QFile(folder.filePath("report.pdf")).size(), 256 * 1024);
    QSignalSpy allClosed(P().windows.get(), &UI::WindowsController::AllWindowsClosed);
    EXPECT_TRUE(Window()->close()) << "no warning once the download is done";
    EXPECT_TRUE(RunUntil([&] { return allClosed.count() == 1; }));
}

}  // namespace
