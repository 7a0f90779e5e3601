#include "ProgramHarness.h"

#include <Docfila/FileInfo.h>
#include <TestSupport/LogCapture.h>

#include <QSignalSpy>

#include <string>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::PDF::Testing::ProgramTest;
using Zarvel::Test::LogCapture;

namespace {

class CloudCompositionTest : public ProgramTest {};

TEST_F(CloudCompositionTest, TheCloudPartsComeAfterTheAccountAndGoBeforeIt) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(P().cloudAccountSettings);
    ASSERT_TRUE(P().cloudManager);
    ASSERT_TRUE(P().cloudStorage);
    ASSERT_TRUE(P().cloudFiles);
    EXPECT_EQ(P().cloudAccountSettings, P().settingsController->GetCloudAccountSetting());

    std::vector<std::string> order;
    const std::weak_ptr<Cloud::CloudStorageInfo> storage = P().cloudStorage;
    const std::weak_ptr<Web::IAccount> account = P().account;
    bool storageAfterFiles = false;
    bool storageBeforeManager = false;
    bool accountOutlivesCloud = true;
    const auto watch = [&](QObject* object, const char* name) {
        QObject::connect(object, &QObject::destroyed, [&, name] {
            order.push_back(name);
            accountOutlivesCloud = accountOutlivesCloud && !account.expired();
            if (order.back() == "cloudFiles") {
                storageAfterFiles = !storage.expired();
            } else if (order.back() == "cloudManager") {
                storageBeforeManager = storage.expired();
            }
        });
    };
    watch(P().recentFiles.get(), "recentFiles");
    watch(P().cloudFiles.get(), "cloudFiles");
    watch(P().cloudManager.get(), "cloudManager");
    program.reset();
    EXPECT_EQ(order, (std::vector<std::string>{"recentFiles", "cloudFiles", "cloudManager"}));
    EXPECT_TRUE(storageAfterFiles && storageBeforeManager) << "the record store goes between its neighbours";
    EXPECT_TRUE(accountOutlivesCloud);
}

TEST_F(CloudCompositionTest, WithoutATokenNothingIsSentAndNothingFails) {
    LogCapture log;
    ASSERT_TRUE(Start());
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
    ASSERT_GE(P().proxyRecentFiles->FilesCount(), 1);
    EXPECT_EQ(P().proxyRecentFiles->GetDocumentId(0), "urn:cloud:1");
    EXPECT_EQ(P().proxyRecentFiles->GetDocumentName(0), "report.pdf");
    EXPECT_EQ(P().proxyRecentFiles->GetDocumentState(0), FileInfo::Download);
}

}  // namespace
