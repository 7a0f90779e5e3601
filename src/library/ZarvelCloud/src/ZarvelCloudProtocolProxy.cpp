/*
 * Hands cloud calls on to one Social::ZarvelCloudProtocol, which is created at construction and
 * owned through protocol_. Returned operation ids go back unchanged, so the id from downloadFile
 * or auth is the one to give to cancelOperation. Callbacks are moved along and run by the inner
 * protocol directly, with nothing added on the way.
 */
#include <ZarvelCloud/ZarvelCloudProtocolProxy.h>

#include <CloudProtocol/ZarvelCloudProtocol.h>

#include <utility>

namespace Zarvel::PDF::Cloud {

// The inner object exists from here until the destructor, which is why the forwarding methods use
// it without a null check.
ZarvelCloudProtocolProxy::ZarvelCloudProtocolProxy(const Social::OAuth2::AuthInfo& authInfo,
                                                   const std::string& baseUrl)
    : protocol_(std::make_unique<Social::ZarvelCloudProtocol>(authInfo, baseUrl, nullptr)) {}

// Defined here because unique_ptr can delete its object only where the class is complete, which
// the include above provides.
ZarvelCloudProtocolProxy::~ZarvelCloudProtocolProxy() = default;

qint64 ZarvelCloudProtocolProxy::auth(const QMap<QString, QString>& fields,
                                      Social::Ability::Auth::Completion&& completion) {
    // A named rvalue reference is an lvalue, so std::move is needed to pass the callback on
    // without copying it. The same holds for the methods below.
    return protocol_->auth(fields, std::move(completion));
}

void ZarvelCloudProtocolProxy::logout() { protocol_->logout(); }

bool ZarvelCloudProtocolProxy::loggedIn() const { return protocol_->loggedIn(); }

qint64 ZarvelCloudProtocolProxy::userName(NameCompletion&& completion) {
    return protocol_->userName(std::move(completion));
}

qint64 ZarvelCloudProtocolProxy::userProfile(ProfileCompletion&& completion) {
    return protocol_->userProfile(std::move(completion));
}

// The callback type selects the overload: this one asks for the picture's URL, the next for the
// picture itself.
qint64 ZarvelCloudProtocolProxy::userPic(PictureUrlCompletion&& completion) {
    return protocol_->userPic(std::move(completion));
}

qint64 ZarvelCloudProtocolProxy::userPic(PictureCompletion&& completion) {
    return protocol_->userPic(std::move(completion));
}

qint64 ZarvelCloudProtocolProxy::retriveFileInfo(const FileFieldData& data, InfoCompletion&& completion) {
    return protocol_->retriveFileInfo(data, std::move(completion));
}

qint64 ZarvelCloudProtocolProxy::retriveFileList(const FileFieldData& data, ListCompletion&& completion) {
    return protocol_->retriveFileList(data, std::move(completion));
}

qint64 ZarvelCloudProtocolProxy::downloadFile(const FileFieldData& data, FileAbility::Completion&& completion,
                                              Progress&& progress) {
    return protocol_->downloadFile(data, std::move(completion), std::move(progress));
}

qint64 ZarvelCloudProtocolProxy::deleteFile(const FileFieldData& data, FileAbility::Completion&& completion) {
    return protocol_->deleteFile(data, std::move(completion));
}

qint64 ZarvelCloudProtocolProxy::uploadFile(const QString& localPath, const QMap<QString, QString>& fields,
                                            UploadCompletion&& completion, Progress&& progress) {
    return protocol_->uploadFile(localPath, fields, std::move(completion), std::move(progress));
}

qint64 ZarvelCloudProtocolProxy::userQuota(Social::Ability::Quota::Completion&& completion) {
    return protocol_->userQuota(std::move(completion));
}

qint64 ZarvelCloudProtocolProxy::retrievePreview(const QMap<QString, QString>& fields,
                                                 Social::Ability::Preview::Completion&& completion) {
    return protocol_->retrievePreview(fields, std::move(completion));
}

void ZarvelCloudProtocolProxy::cancelOperation(qint64 id) { protocol_->cancelOperation(id); }

// Taken by value, so a caller may pass a copy or move its own in; from here it is moved on.
void ZarvelCloudProtocolProxy::SetPreviewRenderer(PreviewRenderer renderer) {
    protocol_->SetPreviewRenderer(std::move(renderer));
}

}  // namespace Zarvel::PDF::Cloud
