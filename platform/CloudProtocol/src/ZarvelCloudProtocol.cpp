#include <CloudProtocol/ZarvelCloudProtocol.h>

namespace Zarvel::Social {

const QString ZarvelCloudProtocol::ID = QStringLiteral("id");
const QString ZarvelCloudProtocol::FILE_NAME = QStringLiteral("file_name");
const QString ZarvelCloudProtocol::FILE_SIZE = QStringLiteral("file_size");
const QString ZarvelCloudProtocol::FILE_MIME_TYPE = QStringLiteral("file_mime_type");
const QString ZarvelCloudProtocol::CHUNK_MIME_TYPE = QStringLiteral("chunk_mime_type");
const QString ZarvelCloudProtocol::MD5_HASH = QStringLiteral("md5_hash");
const QString ZarvelCloudProtocol::SSO_TOKEN = QStringLiteral("sso_token");
const QString ZarvelCloudProtocol::FILE_PREVIEW_WIDTH = QStringLiteral("file_preview_width");
const QString ZarvelCloudProtocol::FILE_PREVIEW_HEIGHT = QStringLiteral("file_preview_height");
const QString ZarvelCloudProtocol::APP_ID_ON_CLOUD = QStringLiteral("app_id_on_cloud");
const QString ZarvelCloudProtocol::API_VERSION = QStringLiteral("api_version");

class ZarvelCloudProtocol::Impl {};

ZarvelCloudProtocol::ZarvelCloudProtocol(const OAuth2::AuthInfo&, const std::string&, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>()) {}

ZarvelCloudProtocol::~ZarvelCloudProtocol() = default;

qint64 ZarvelCloudProtocol::auth(const QMap<QString, QString>&, Ability::Auth::Completion&&) { return -1; }
void ZarvelCloudProtocol::logout() {}
bool ZarvelCloudProtocol::loggedIn() const { return false; }
qint64 ZarvelCloudProtocol::userName(NameCompletion&&) { return -1; }
qint64 ZarvelCloudProtocol::userProfile(ProfileCompletion&&) { return -1; }
qint64 ZarvelCloudProtocol::userPic(PictureUrlCompletion&&) { return -1; }
qint64 ZarvelCloudProtocol::userPic(PictureCompletion&&) { return -1; }
qint64 ZarvelCloudProtocol::retriveFileInfo(const FileFieldData&, InfoCompletion&&) { return -1; }
qint64 ZarvelCloudProtocol::retriveFileList(const FileFieldData&, ListCompletion&&) { return -1; }
qint64 ZarvelCloudProtocol::downloadFile(const FileFieldData&, FileAbility::Completion&&, Progress&&) { return -1; }
qint64 ZarvelCloudProtocol::deleteFile(const FileFieldData&, FileAbility::Completion&&) { return -1; }
qint64 ZarvelCloudProtocol::uploadFile(const QString&, const QMap<QString, QString>&, UploadCompletion&&,
                                       Progress&&) {
    return -1;
}
qint64 ZarvelCloudProtocol::userQuota(Ability::Quota::Completion&&) { return -1; }
qint64 ZarvelCloudProtocol::retrievePreview(const QMap<QString, QString>&, Ability::Preview::Completion&&) {
    return -1;
}
void ZarvelCloudProtocol::cancelOperation(qint64) {}
void ZarvelCloudProtocol::SetPreviewRenderer(PreviewRenderer) {}

}  // namespace Zarvel::Social
