#pragma once

#include <ZarvelCloud/ICloudProtocol.h>

#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

namespace Zarvel::PDF::Cloud::Testing {

// A cloud protocol that records every request and completes it only when the test says.
// Started requests get ids 1, 2, 3…; an operation named in `refused` returns -1. Finishing a
// cancelled id still calls back, so tests can show that the manager drops it.
class FakeCloudProtocol : public ICloudProtocol {
public:
    struct Call {
        QString operation;  // "auth", "uploadFile", "downloadFile", "retriveFileList", …
        QMap<QString, QString> fields;
        QString path;       // uploadFile's local path
        qint64 id = -1;     // what the call returned
    };

    bool signedIn = true;
    QSet<QString> refused;
    std::vector<Call> calls;
    std::vector<qint64> cancelled;
    int logouts = 0;

    // The calls of one operation, in order.
    std::vector<Call> callsOf(const QString& operation) const;
    // The id of the last call of an operation, -1 when there is none.
    qint64 lastId(const QString& operation) const;

    void finishAuth(qint64 id, Social::RequestResult result);
    void finishUpload(qint64 id, Social::RequestResult result, const Social::ZarvelCloudSharingResult& shared);
    void finishDownload(qint64 id, Social::RequestResult result);
    void finishList(qint64 id, Social::RequestResult result, const QList<CloudFile>& files);
    void finishDelete(qint64 id, Social::RequestResult result);
    void finishQuota(qint64 id, Social::RequestResult result, const QMap<QString, QuotaValue>& quota);
    void finishPreview(qint64 id, Social::RequestResult result, const QPixmap& image);
    // Progress of an upload or a download.
    void progress(qint64 id, int value);

    qint64 auth(const QMap<QString, QString>& fields, Social::Ability::Auth::Completion&& completion) override;
    void logout() override;
    bool loggedIn() const override;
    qint64 userName(NameCompletion&& completion) override;
    qint64 userProfile(ProfileCompletion&& completion) override;
    qint64 userPic(PictureUrlCompletion&& completion) override;
    qint64 userPic(PictureCompletion&& completion) override;
    qint64 retriveFileInfo(const FileFieldData& data, InfoCompletion&& completion) override;
    qint64 retriveFileList(const FileFieldData& data, ListCompletion&& completion) override;
    qint64 downloadFile(const FileFieldData& data, FileAbility::Completion&& completion,
                        Progress&& progress) override;
    qint64 deleteFile(const FileFieldData& data, FileAbility::Completion&& completion) override;
    qint64 uploadFile(const QString& localPath, const QMap<QString, QString>& fields, UploadCompletion&& completion,
                      Progress&& progress) override;
    qint64 userQuota(Social::Ability::Quota::Completion&& completion) override;
    qint64 retrievePreview(const QMap<QString, QString>& fields,
                           Social::Ability::Preview::Completion&& completion) override;
    void cancelOperation(qint64 id) override;

private:
    qint64 record(const QString& operation, const QMap<QString, QString>& fields, const QString& path = {});

    qint64 nextId_ = 1;
    std::map<qint64, Social::Ability::Auth::Completion> auths_;
    std::map<qint64, UploadCompletion> uploads_;
    std::map<qint64, FileAbility::Completion> completions_;  // downloads and deletes
    std::map<qint64, ListCompletion> lists_;
    std::map<qint64, Social::Ability::Quota::Completion> quotas_;
    std::map<qint64, Social::Ability::Preview::Completion> previews_;
    std::map<qint64, Progress> progresses_;
};

}  // namespace Zarvel::PDF::Cloud::Testing
