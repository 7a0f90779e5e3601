/*
 * Checks that queued connections deliver a cloud manager's signals with their arguments whole. A
 * manager with empty methods supplies the signals, and one receiver object is the target of a
 * string-based connection and the context of two lambda connections. The test connects, emits,
 * runs the event loop until the last value is in, and then compares.
 */
#include <Facetta/AbstractCloudManager.h>

#include <gtest/gtest.h>

#include <QTest>

namespace Zarvel::PDF::Cloud {

namespace {

// The smallest implementation: the interface is complete when this compiles.
class NullCloudManager : public AbstractCloudManager {
public:
    void Authorization(const QString&) override {}
    void Logout() override {}
    void Upload(const std::shared_ptr<FileInfo>&) override {}
    void Upload(const QString&) override {}
    void Upload(const QList<QString>&) override {}
    void Download(const std::shared_ptr<FileInfo>&, const QString&) override {}
    void Download(const QList<std::shared_ptr<FileInfo>>&, const QString&) override {}
    void RetrieveFilesList() override {}
    void RemoveFile(const std::shared_ptr<FileInfo>&) override {}
    void CancelUploading(const QString&) override {}
    void CancelDownloading(const std::shared_ptr<FileInfo>&) override {}
    void UserQuota() override {}
    void RetrieveFilePreview(const std::shared_ptr<FileInfo>&, PreviewSizes::PreviewSize, const QSize&) override {}
};

}  // namespace

class CloudReceiver : public QObject {
    Q_OBJECT
public slots:
    void onPreview(const std::shared_ptr<FileInfo>&, PreviewSizes::PreviewSize size) { previewSize = size; }

public:
    // Starts at -1, which equals none of the PreviewSize values, so a signal that never arrives
    // shows.
    int previewSize = -1;
};

namespace {

TEST(AbstractCloudManager, QueuedSignalsCarryListsSizesAndLargeQuotas) {
    NullCloudManager manager;
    CloudReceiver byName;
    // A queued string-based connection looks its argument types up by these spellings and fails if
    // one isn't registered, so the manager must be constructed first.
    ASSERT_TRUE(QObject::connect(&manager,
                                 SIGNAL(RetrieveFilePreviewStarted(std::shared_ptr<FileInfo>, PreviewSizes::PreviewSize)),
                                 &byName, SLOT(onPreview(std::shared_ptr<FileInfo>, PreviewSizes::PreviewSize)),
                                 Qt::QueuedConnection));
    int listSize = -1;
    qint64 used = 0;
    QObject::connect(&manager, &AbstractCloudManager::RetrievingFilesListFinished, &byName,
                     [&](const QList<std::shared_ptr<FileInfo>>& files) { listSize = files.size(); },
                     Qt::QueuedConnection);
    QObject::connect(&manager, &AbstractCloudManager::RetrievingUserQuotaFinished, &byName,
                     [&](qint64 value, qint64) { used = value; }, Qt::QueuedConnection);

    emit manager.RetrieveFilePreviewStarted(nullptr, PreviewSizes::Large);
    emit manager.RetrievingFilesListFinished({nullptr, nullptr});
    // 4294967301 needs more than 32 bits; cut to 32 bits it would arrive as 5.
    emit manager.RetrievingUserQuotaFinished((qint64(1) << 32) + 5, 0);
    // Calls queued for one receiver run in the order posted, so once the quota is there the
    // preview and the list have been handled too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return used != 0; }, 5000));
    EXPECT_EQ(byName.previewSize, PreviewSizes::Large);
    EXPECT_EQ(listSize, 2);
    EXPECT_EQ(used, (qint64(1) << 32) + 5);
}

}  // namespace
}  // namespace Zarvel::PDF::Cloud

#include "AbstractCloudManagerTests.moc"
