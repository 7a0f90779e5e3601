#pragma once

#include <CloudProtocol/Protocol.h>

#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>
#include <string>

namespace Zarvel::Social {

// The cloud storage client over WebDAV (RFC 4918, quota properties of RFC 4331).
//
// Base and app collection: the base URL B is the signed-in user's root; it must be https, or http
// to a loopback host. The app collection is A = B/<APP_ID_ON_CLOUD>/. Every request carries
// "Authorization: Bearer <SSO_TOKEN>"; the token is never put in a URL or a log. Redirects are
// followed only to the same origin, certificates are always checked, and every transfer ends
// after twice the process-wide transfer time-out without a byte (a minute by default), or once,
// after that first while, it averages less than a slow real link moves (16 KiB a second). As no
// transfer brings more than its byte cap, none runs longer than that while and its cap at that
// pace; its progress is reported and it can be cancelled meanwhile.
//
// auth: PROPFIND A (Depth 0); 207 with a collection is Success, 404 makes A with MKCOL. The sign-in
// holds until logout or a 401 on any request. AuthInfo and API_VERSION are not sent.
//
// Ids: the server's DAV:resource-id when it is an absolute URI other than file:, else "path:" and
// the member's decoded path below A ("path:report.pdf"). Each id maps to its href and validator
// (getetag, else getlastmodified with getcontentlength); an id not seen in this run is looked up
// by one PROPFIND A, Depth 1.
//
// Lists: PROPFIND A, Depth 1. Entries are the non-collection members named "*.pdf" (any case)
// that do not begin with ".". The MD5 is the dead property md5 ("urn:folvane:cloud") when its
// md5-validator matches, else the private MD5 cache file, else the hash of a GET of the member
// (then stored with PROPPATCH). A member that cannot be hashed fails the list.
//
// Downloads: FILE_NAME is the absolute local target. Before downloadFile returns, missing parent
// folders and, when nothing is there, an empty placeholder exist. The GET streams into a temporary
// file beside the target that replaces it on Success: only when its bytes match the listed size
// (else the announced length) and the MD5 known for that version; a body that only the
// connection's close ended, without a length, never counts unless it matches the listed MD5. A listed size that the free
// disk or the account (its quota, read with every list) cannot hold fails at once. On Error or
// cancel the temporary file and the placeholder go and an existing target stays as it was.
// Links are never written through.
//
// Uploads: without ID the name is the local file's, made unique as "name(N).pdf", and the PUT has
// If-None-Match: *. With ID the server's validator must still be the one last seen (else Error,
// nothing written) and the PUT has If-Match. Afterwards md5 and md5-validator are set with
// PROPPATCH and the preview A/.previews/<name>.png is stored.
//
// deleteFile: DELETE of the resource and its preview; 2xx or 404 is Success.
// userQuota: quota-used-bytes and quota-available-bytes of A as {"pdf": {used, used + available}},
// else an empty map.
// retrievePreview: GET of A/.previews/<name>.png, answered from memory while the document is
// unchanged; a missing preview is rendered from a local copy of this run with the renderer.
// userName, userProfile, userPic: no WebDAV counterpart; they complete with Error.
//
// Every started request completes exactly once, from the event loop, after the call returned;
// nothing is called back for a request that returned -1 or was cancelled.
class ZarvelCloudProtocol
    : public QObject,
      public Protocol<Ability::Auth, Ability::File<ZarvelCloudSharingResult>, Ability::Quota, Ability::Preview> {
    Q_OBJECT

public:
    using FileAbility = Ability::File<ZarvelCloudSharingResult>;
    using FileFieldData = FileAbility::FileFieldData;
    using FileInfo = FileAbility::FileInfo;
    using QuotaValue = Ability::Quota::QuotaValue;
    // Draws page 0 of the document at `localPath` fitted into `box`; a null image when it cannot.
    using PreviewRenderer = std::function<QImage(const QString& localPath, const QSize& box)>;

    // Request field names.
    static const QString ID;
    static const QString FILE_NAME;
    static const QString FILE_SIZE;
    static const QString FILE_MIME_TYPE;
    static const QString CHUNK_MIME_TYPE;
    static const QString MD5_HASH;
    static const QString SSO_TOKEN;
    static const QString FILE_PREVIEW_WIDTH;
    static const QString FILE_PREVIEW_HEIGHT;
    static const QString APP_ID_ON_CLOUD;
    static const QString API_VERSION;

    ZarvelCloudProtocol(const OAuth2::AuthInfo& authInfo, const std::string& baseUrl, QObject* parent = nullptr);
    ~ZarvelCloudProtocol() override;

    // Ability::Auth
    qint64 auth(const QMap<QString, QString>& fields, Ability::Auth::Completion&& completion) override;
    void logout() override;
    bool loggedIn() const override;
    qint64 userName(NameCompletion&& completion) override;
    qint64 userProfile(ProfileCompletion&& completion) override;
    qint64 userPic(PictureUrlCompletion&& completion) override;
    qint64 userPic(PictureCompletion&& completion) override;

    // Ability::File
    qint64 retriveFileInfo(const FileFieldData& data, InfoCompletion&& completion) override;
    qint64 retriveFileList(const FileFieldData& data, ListCompletion&& completion) override;
    qint64 downloadFile(const FileFieldData& data, FileAbility::Completion&& completion, Progress&& progress) override;
    qint64 deleteFile(const FileFieldData& data, FileAbility::Completion&& completion) override;
    qint64 uploadFile(const QString& localPath, const QMap<QString, QString>& fields, UploadCompletion&& completion,
                      Progress&& progress) override;

    // Ability::Quota
    qint64 userQuota(Ability::Quota::Completion&& completion) override;

    // Ability::Preview
    qint64 retrievePreview(const QMap<QString, QString>& fields, Ability::Preview::Completion&& completion) override;

    // Ability::Cancel
    void cancelOperation(qint64 id) override;

    // Draws the previews stored after uploads and for missing server previews.
    void SetPreviewRenderer(PreviewRenderer renderer);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::Social
