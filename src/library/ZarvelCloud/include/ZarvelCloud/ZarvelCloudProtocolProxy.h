#pragma once

#include <ZarvelCloud/ICloudProtocol.h>

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace Zarvel::Social {
class ZarvelCloudProtocol;
}

namespace Zarvel::PDF::Cloud {

// The cloud protocol as an ICloudProtocol: owns one protocol object and hands every call on.
class ZarvelCloudProtocolProxy : public ICloudProtocol {
public:
    // Draws page 0 of a local document fitted into the box; a null image when it cannot.
    using PreviewRenderer = std::function<QImage(const QString& localPath, const QSize& box)>;

    ZarvelCloudProtocolProxy(const Social::OAuth2::AuthInfo& authInfo, const std::string& baseUrl);
    ~ZarvelCloudProtocolProxy() override;
    ZarvelCloudProtocolProxy(const ZarvelCloudProtocolProxy&) = delete;
    ZarvelCloudProtocolProxy& operator=(const ZarvelCloudProtocolProxy&) = delete;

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

    // The renderer of the previews that the protocol stores on the server.
    void SetPreviewRenderer(PreviewRenderer renderer);

private:
    std::unique_ptr<Social::ZarvelCloudProtocol> protocol_;
};

}  // namespace Zarvel::PDF::Cloud
