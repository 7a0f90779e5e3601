/*
 * Sends cloud requests through ICloudProtocol and reports what becomes of them as Qt signals. A
 * public call checks the session, emits its Started signal if it has one, starts the operation and
 * stores the returned id in Impl::pending; uploads and downloads also go into Impl::sync. The
 * completion comes back later through Impl::pass, which takes the id out again and lets the
 * handler emit the outcome. A return of -1 means that nothing was started, so the error is emitted
 * at once and no id is stored. Names and ids from the server are filtered or hashed before they
 * become file names.
 */
#include <ZarvelCloud/ZarvelCloudManager.h>

#include <ZarvelCloud/ICloudProtocol.h>

#include <CloudProtocol/ZarvelCloudProtocol.h>
#include <Docfila/FileInfo.h>
#include <Docfila/IHashCalculator.h>
#include <Foliandra/Settings/ICloudAccountSettings.h>
#include <Foundation/IFileSystem.h>
#include <Foundation/OwnFolder.h>
#include <Foundation/PrivateFiles.h>
#include <Indexa/NextAvailableIndex.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <glog/logging.h>

#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace Zarvel::PDF::Cloud {
namespace {

using Social::RequestResult;
using Social::ZarvelCloudProtocol;
using Social::ZarvelCloudSharingResult;
using Records = QList<std::shared_ptr<FileInfo>>;

const QString kAppId = QStringLiteral("pdf");
const QString kApiVersion = QStringLiteral("2");
const QString kPdfMimeType = QStringLiteral("application/pdf");
const QString kDefaultFileName = QStringLiteral("document.pdf");
// Counted in UTF-8 bytes, not characters. Common file systems allow 255 bytes for a name, so 200
// leaves room for the "(n)" that downloadTarget may add.
constexpr int kMaxFileNameBytes = 200;
// List entries are given the largest int as their lifetime, while an upload answer brings its own
// value.
constexpr int kListLifetime = std::numeric_limits<int>::max();

// The sides requested for each preview size after a list arrives.
const std::pair<FileInfo::PreviewSize, int> kPreviewSides[] = {
    {FileInfo::Small, 40}, {FileInfo::Medium, 100}, {FileInfo::Large, 191}};

const char kNotUploaded[] = "Can`t retrieving preview for not upload files";

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
ioPath ToPath(const QString& text) { return ioPath(text.toStdString()); }

// Returns the text it has logged, so the log and the error signal say the same. The text is read
// as Latin-1, so keep it to plain ASCII.
QString LogFailure(const char* text) {
    LOG(ERROR) << text;
    return QString::fromLatin1(text);
}

// Characters that draw nothing, break the line or reorder what follows (U+202E makes "fdp.exe"
// show as "exe.pdf"): controls, format characters (bidirectional marks, zero-width spaces and
// joiners, U+FEFF), line and paragraph separators, and the other default-ignorable code points.
bool IsHidden(char32_t u) {
    // Takes whole code points: ShownName joins surrogate pairs first, so a surrogate that gets
    // here is a lone half and counts as hidden.
    switch (QChar::category(u)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // These draw nothing either, but their category does not give them away: U+3164 is classed as
    // a letter and U+FE00 to U+FE0F as combining marks, so the switch above lets them through.
    return u == 0x034F || u == 0x115F || u == 0x1160 || u == 0x17B4 || u == 0x17B5 || (u >= 0x180B && u <= 0x180F) ||
           u == 0x3164 || (u >= 0xFE00 && u <= 0xFE0F) || u == 0xFFA0 || (u >= 0xFFF0 && u <= 0xFFF8) ||
           (u >= 0x1BCA0 && u <= 0x1BCA3) || (u >= 0x1D173 && u <= 0x1D17A) || (u >= 0xE0000 && u <= 0xE0FFF);
}

// The name as the server gives it, less what would not show as it is; empty only when it was.
QString ShownName(const QString& cloudName) {
    QString name;
    for (int i = 0; i < cloudName.size(); ++i) {
        char32_t u = cloudName.at(i).unicode();
        // A character above U+FFFF takes two QChars. Both are read as one code point and the index
        // skips the second; otherwise each half would be dropped as a lone surrogate.
        if (QChar::isHighSurrogate(u) && i + 1 < cloudName.size() && cloudName.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(cloudName.at(i), cloudName.at(i + 1));
            ++i;
        }
        if (!IsHidden(u)) {
            name += QString::fromUcs4(&u, 1);
        }
    }
    // A name made up of hidden characters alone turns into document.pdf, while an empty one stays
    // empty so that a caller can still tell that the server gave none.
    return name.isEmpty() && !cloudName.isEmpty() ? kDefaultFileName : name;
}

// A name that cannot take the download out of its folder or disguise itself: one shown as it
// is, without separators, at most kMaxFileNameBytes of UTF-8 with the suffix kept.
QString SafeName(const QString& cloudName) {
    QString name = ShownName(cloudName);
    // With the separators replaced, "../x.pdf" becomes ".._x.pdf", one plain name inside the
    // folder. This has to come before the check for "." and "..", which looks at the final text.
    name.replace('/', '_').replace('\\', '_');
    if (name.isEmpty() || name == "." || name == "..") {
        return kDefaultFileName;
    }
    if (name.toUtf8().size() <= kMaxFileNameBytes) {
        return name;
    }
    // Too long: the stem gives way, so the suffix stays.
    const QString extension = QFileInfo(name).suffix();
    // suffix() is what follows the last dot, without the dot: "a.tar.gz" gives "gz". The dot goes
    // back on here so that its byte counts towards the limit.
    const QString suffix = extension.isEmpty() ? QString() : "." + extension;
    QString stem = name.left(name.size() - suffix.size());
    // Measured again after each cut, because one character may take one to four bytes. For 300
    // letters "a" and ".pdf" the loop starts at 304 bytes and stops at a stem of 196, which makes
    // 200.
    while ((stem + suffix).toUtf8().size() > kMaxFileNameBytes && !stem.isEmpty()) {
        // A low surrogate at the end goes together with its high half; cutting between them would
        // leave text that is not valid UTF-8.
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    // The stem runs out when the suffix alone is over the limit, as with "a." and 250 more
    // letters; the default name is used then.
    return stem.isEmpty() ? kDefaultFileName : stem + suffix;
}

// exists() follows a link and is false when the link's target is gone. isSymLink() catches that
// case, so a dangling link still counts as taken.
bool Occupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

// State and result handlers behind the manager. An id in sync is also in pending: acceptTransfer
// adds it to both, and pass, cancelTransfer and the destructor remove it from both. Keep the two
// together, or a finished transfer would hold back the file list for good.
struct ZarvelCloudManager::Impl {
    ZarvelCloudManager* self = nullptr;
    std::shared_ptr<ICloudProtocol> protocol;
    std::shared_ptr<IHashCalculator> hashCalculator;
    std::shared_ptr<IFileSystem> fileSystem;
    // Ids of all operations still waited for. A result whose id is not in here is ignored.
    QSet<qint64> pending;
    // Running transfers by operation id. The value is the local path for an upload and the
    // record's id for a download, the same text by which cancelTransfer finds them.
    QMap<qint64, std::string> sync;
    // Callbacks hold this weakly: none acts once the manager is gone.
    std::shared_ptr<Impl*> alive;

    bool loggedIn() const { return protocol->loggedIn(); }

    // Signed out, the operation only asks for a sign-in.
    bool signedIn() {
        if (loggedIn()) {
            return true;
        }
        // The call ends after this signal; nothing is queued, so the caller has to repeat the
        // operation once signed in.
        emit self->AuthorizationRequired();
        return false;
    }

    std::weak_ptr<Impl*> token() const { return alive; }

    // The gate of every result: true once for an id this manager still waits for.
    static bool pass(const std::weak_ptr<Impl*>& token, qint64 id, Impl*& impl) {
        // The lock fails once the destructor has reset alive. Callbacks that captured the manager
        // as a raw pointer may use it only after this check has passed.
        const auto held = token.lock();
        if (!held) {
            return false;
        }
        impl = *held;
        // remove() reports whether the id was there, so a second result for the same id, or one
        // for a cancelled operation, stops here. The id is stored after the protocol call has
        // returned it, so a completion has to arrive later than that; one run inside the call
        // would be dropped.
        if (!impl->pending.remove(id)) {
            return false;
        }
        // Done before the handler runs, so a slot that asks for the file list on UploadingFinished
        // is not held back by the upload that has just ended.
        impl->sync.remove(id);
        return true;
    }

    // The check for progress reports. Unlike pass it leaves the id in place, since many reports
    // may come before the result.
    static Impl* stillPending(const std::weak_ptr<Impl*>& token, qint64 id) {
        const auto held = token.lock();
        return held && (*held)->pending.contains(id) ? *held : nullptr;
    }

    void accept(qint64 id) { pending.insert(id); }
    void acceptTransfer(qint64 id, const std::string& value) {
        pending.insert(id);
        sync.insert(id, value);
    }

    // Cancels the transfer of that path or id with the smallest operation id; the protocol is told
    // before the id is forgotten, so whatever it reports afterwards is dropped.
    bool cancelTransfer(const std::string& value) {
        // QMap iterates in key order, which makes the first match the smallest id. If the same
        // path is being uploaded as operations 7 and 9, one call cancels 7 and a second call
        // cancels 9.
        for (auto it = sync.cbegin(); it != sync.cend(); ++it) {
            if (it.value() == value) {
                // Copied out because removing the entry below invalidates the iterator.
                const qint64 id = it.key();
                protocol->cancelOperation(id);
                pending.remove(id);
                sync.remove(id);
                return true;
            }
        }
        return false;
    }

    // Where a download of the record into the folder goes. A file already there is replaced only
    // when it is the record's own copy or already holds the cloud bytes; otherwise the download
    // takes the next free numbered name.
    QString downloadTarget(const FileInfo& record, const FileInfo::CloudInfo& cloud, const QString& folder) {
        const QDir dir(folder);
        const QString name = SafeName(Text(cloud.GetFileName()));
        const QString target = dir.filePath(name);
        if (!Occupied(target)) {
            return target;
        }
        // A link is never reused as the target, even if it leads to the right bytes; the download
        // takes a numbered name instead of writing through it.
        if (!QFileInfo(target).isSymLink()) {
            // Both paths are compared in canonical form, so two spellings of one file count as the
            // same copy.
            const ioPath canonical = fileSystem->GetCanonicalPath(ToPath(target));
            const bool ownCopy =
                !record.GetPath().empty() && fileSystem->GetCanonicalPath(record.GetPath()) == canonical;
            // The tests run from cheap to costly: the file is hashed only if it is not the
            // record's own copy and the cloud hash is known. An empty cloud hash says nothing
            // about the content and is not compared.
            if (ownCopy || (!cloud.GetMd5Hash().empty() && hashCalculator->GetHash(canonical) == cloud.GetMd5Hash())) {
                return target;
            }
        }
        // Splits the name so that the number lands before the suffix: "report.pdf" becomes
        // "report" and ".pdf", which gives "report(3).pdf".
        const QFileInfo parts(name);
        const QString suffix = parts.suffix().isEmpty() ? QString() : "." + parts.suffix();
        const QString stem = name.left(name.size() - suffix.size());
        const std::regex pattern = Util::MakeNumberedNamePattern(stem.toStdString(), suffix.toStdString(), false);
        // The index comes as text; toULongLong yields 0 for text that is not a number, and the
        // loop below counts up from there.
        qulonglong index = Text(Util::GetNextAvailableIndex(ToPath(dir.absolutePath()), pattern)).toULongLong();
        QString numbered;
        // The suggested index is only a start. Each candidate is tested with Occupied, which also
        // sees dangling links: if the start is 3 and "report(3).pdf" is taken, the next try is
        // "report(4).pdf".
        do {
            numbered = dir.filePath(QStringLiteral("%1(%2)%3").arg(stem).arg(index++).arg(suffix));
        } while (Occupied(numbered));
        return numbered;
    }

    void onUploadCompleted(const QString& path, bool replacement, RequestResult result,
                           const ZarvelCloudSharingResult& shared) {
        // Any other result value ends without a signal, though pass has already forgotten the id.
        if (result != RequestResult::Success && result != RequestResult::Error && result != RequestResult::Canceled) {
            return;
        }
        const ioPath canonical = fileSystem->GetCanonicalPath(ToPath(path));
        // The local file is hashed once the upload has ended, and the value goes into the record
        // twice, as the cloud hash and as the local one, so both sides agree.
        const std::string md5 = hashCalculator->GetHash(canonical);
        // Name, id, dates and link come from the server's answer and the size from the local file.
        // If there is no file at the path by now, the size is 0.
        const FileInfo::CloudInfo cloud(shared.id.toStdString(), ShownName(shared.name).toStdString(),
                                        QFileInfo(path).isFile() ? static_cast<std::uint64_t>(QFileInfo(path).size()) : 0,
                                        shared.isPrivate, shared.downloadUrl, shared.created, shared.modified,
                                        shared.lifetime, md5);
        auto record = std::make_shared<FileInfo>(cloud);
        record->SetPath(canonical, md5);
        if (result == RequestResult::Success) {
            emit self->UploadingFinished(record);
            // The upload has changed the space in use, so the quota is asked for again.
            self->UserQuota();
            return;
        }
        const bool canceled = result == RequestResult::Canceled;
        if (canceled) {
            LOG(INFO) << "Upload file canceled";
        } else {
            LOG(ERROR) << "Upload file error";
        }
        // Only a new document that the server did create goes again; a failed replacement
        // leaves the user's cloud copy alone.
        if (!replacement && !shared.id.isEmpty()) {
            // Starts an operation with an id and signals of its own; the upload's signal below
            // does not wait for it.
            self->RemoveFile(record);
        }
        if (canceled) {
            emit self->UploadingCanceled(path);
        } else {
            emit self->UploadingFileRequestError(path, QStringLiteral("Upload file error"));
        }
    }

    // The protocol removes what a failed or cancelled download created; a file that was at the
    // target before stays.
    void onDownloadCompleted(const FileInfo& record, RequestResult result) {
        if (result != RequestResult::Success && result != RequestResult::Error && result != RequestResult::Canceled) {
            return;
        }
        // The signal carries a copy, so clearing the syncing flag leaves the record passed to
        // Download as it was. Receivers have to take the state from the copy.
        auto copy = std::make_shared<FileInfo>(record);
        copy->SetIsSyncingInProgress(false);
        if (result == RequestResult::Success) {
            emit self->DownloadingFinished(copy);
        } else if (result == RequestResult::Error) {
            LOG(ERROR) << "Download file error";
            emit self->DownloadingFileRequestError(copy, QStringLiteral("Download file error"));
        } else {
            LOG(INFO) << "Download file canceled";
            emit self->DownloadingCanceled(copy);
        }
    }

    void onRetrieveFilesListCompleted(RequestResult result, const QList<ICloudProtocol::CloudFile>& entries) {
        if (result == RequestResult::Error) {
            emit self->RetrievingFilesListErrorRequested(LogFailure("Files list request error"));
            return;
        }
        if (result == RequestResult::Canceled) {
            LOG(INFO) << "Files list request canceled";
            emit self->RetrievingFilesListCanceled();
            return;
        }
        if (result != RequestResult::Success) {
            return;
        }
        Records records;
        for (const auto& entry : entries) {
            // Entries are entered as private and without a download link, whereas
            // onUploadCompleted takes both from the server. The dates are read as ISO text; text
            // in another form gives an invalid QDateTime.
            const FileInfo::CloudInfo cloud(entry.id.toStdString(), ShownName(entry.name).toStdString(),
                                            static_cast<std::uint64_t>(entry.size), true, QUrl(),
                                            QDateTime::fromString(entry.created, Qt::ISODate),
                                            QDateTime::fromString(entry.modified, Qt::ISODate), kListLifetime,
                                            entry.md5.toStdString());
            auto record = std::make_shared<FileInfo>(cloud);
            records.append(record);
            // One request for each size, so a list of 50 files starts 150 of them. They go out
            // before the list signal, which means that RetrieveFilePreviewStarted for these
            // records precedes RetrievingFilesListFinished.
            for (const auto& [size, side] : kPreviewSides) {
                self->RetrieveFilePreview(record, size, QSize(side, side));
            }
        }
        // The listeners receive the same record objects that the preview requests hold, so preview
        // paths show up in them later without a new list.
        emit self->RetrievingFilesListFinished(records);
    }

    void onRetrieveUserQuotaCompleted(RequestResult result, QMap<QString, ICloudProtocol::QuotaValue> quota) {
        if (result == RequestResult::Success) {
            // The map is taken by value because operator[] is not const here: it inserts a default
            // value if the answer has no entry for this application, and that is then reported as
            // the quota.
            const ICloudProtocol::QuotaValue value = quota[kAppId];
            emit self->RetrievingUserQuotaFinished(value.used, value.limit);
        } else if (result == RequestResult::Error) {
            emit self->RetrievingUserQuotaErrorRequested(LogFailure("User quota request error"));
        } else if (result == RequestResult::Canceled) {
            LOG(INFO) << "User quota request canceled";
            emit self->RetrievingUserQuotaCanceled();
        }
    }

    void onRetrieveFilePreviewCompleted(const std::shared_ptr<FileInfo>& record, FileInfo::PreviewSize size,
                                        RequestResult result, const QPixmap& image) {
        if (result == RequestResult::Error) {
            emit self->RetrieveFilePreviewError(record, size, LogFailure("Retrieving file preview error"));
            return;
        }
        if (result == RequestResult::Canceled) {
            LOG(INFO) << "Retrieving file preview canceled";
            emit self->RetrieveFilePreviewCanceled(record);
            return;
        }
        if (result != RequestResult::Success) {
            return;
        }
        const QString file = previewFile(*record, size);
        // The order matters: without a folder there is no path to save to. A record without cloud
        // info has no place for the path, so it ends as an error too, even though the picture has
        // been written.
        if (file.isEmpty() || !savePreview(image, file) || !record->GetRedactableCloudInfo()) {
            const QString text = QStringLiteral("Cannot save preview for: %1 with size: %2")
                                     .arg(Text(record->GetId()), Text(FileInfo::previewSizetoString(size)));
            LOG(ERROR) << text.toStdString();
            emit self->RetrieveFilePreviewError(record, size, text);
            return;
        }
        // Set after the file is on disk and before the signal, so a slot can open the preview
        // straight away.
        record->GetRedactableCloudInfo()->SetPreviewPathBySize(ToPath(file), size);
        emit self->RetrieveFilePreviewFinished(record, size);
    }

    // Both upload forms; a new document sends no id.
    void startUpload(const QString& path, const std::optional<QString>& cloudId) {
        // The file is hashed before the transfer starts, from the path exactly as the caller wrote
        // it.
        QMap<QString, QString> fields{{ZarvelCloudProtocol::FILE_MIME_TYPE, kPdfMimeType},
                                      {ZarvelCloudProtocol::CHUNK_MIME_TYPE, kPdfMimeType},
                                      {ZarvelCloudProtocol::MD5_HASH, Text(hashCalculator->GetHash(ToPath(path)))}};
        const bool replacement = cloudId.has_value();
        // The presence of the id decides between the two forms: with it the server is asked to
        // replace that document, without it to create a new one.
        if (replacement) {
            fields.insert(ZarvelCloudProtocol::ID, *cloudId);
        }
        // Emitted ahead of the protocol call, so an upload that cannot start still shows as a
        // Started followed by an error.
        emit self->UploadingStarted(path);
        ZarvelCloudManager* manager = self;
        const qint64 id = protocol->uploadFile(
            path, fields,
            [token = token(), path, replacement](qint64 id, RequestResult result,
                                                 const ZarvelCloudSharingResult& shared) {
                Impl* impl = nullptr;
                if (pass(token, id, impl)) {
                    impl->onUploadCompleted(path, replacement, result, shared);
                }
            },
            [token = token(), path, manager](qint64 id, int value) {
                if (stillPending(token, id)) {
                    emit manager->UploadingProgressValueChanged(path, value);
                }
            });
        if (id == -1) {
            emit self->UploadingFileRequestError(path, LogFailure("Upload file failed"));
            return;
        }
        // Stored under the path as given, not its canonical form; CancelUploading has to be called
        // with the same text.
        acceptTransfer(id, path.toStdString());
    }

    // The id comes from the server, so it only names the file through its hash.
    static QString previewFile(const FileInfo& record, FileInfo::PreviewSize size) {
        const QString folder = PreviewFolder();
        if (!Zarvel::Core::MakePrivateFolder(folder)) {
            return {};
        }
        // The hash is 40 hexadecimal digits whatever the id contains, so an id such as "urn:x/y"
        // cannot add a folder to the path. It depends on the id alone, so a refresh finds the file
        // of the last one.
        const QByteArray hash =
            QCryptographicHash::hash(QByteArray::fromStdString(record.GetId()), QCryptographicHash::Sha1).toHex();
        return QDir(folder).filePath(
            QStringLiteral("%1_%2.png").arg(QString::fromLatin1(hash), Text(FileInfo::previewSizetoString(size))));
    }

    // Written only when its bytes change: each list refresh fetches every preview again. A link
    // or a pipe in the preview's place goes first: saved over a link, it would land on the target.
    static bool savePreview(const QPixmap& image, const QString& file) {
        // The picture is encoded in memory first, which gives both the bytes to compare and the
        // bytes to write. A null picture fails here, before the folder is touched.
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            return false;
        }
        const Zarvel::Core::OwnFolder folder(QFileInfo(file).path());
        const QString name = QFileInfo(file).fileName();
        const auto kind = folder.KindOf(name);
        // An empty kind skips the removal, since there is nothing to take away. If something other
        // than a regular file cannot be removed, the save gives up instead of writing over it.
        if (!folder.IsOpen() || (kind && *kind != Zarvel::Core::OwnFolder::Kind::File && !folder.Remove(name))) {
            return false;
        }
        QFile existing;
        const int fd = kind == Zarvel::Core::OwnFolder::Kind::File ? folder.OpenFile(name) : -1;
        // The sizes are compared first, so a preview of another length is not read at all.
        // AutoCloseHandle hands the descriptor to the QFile, which closes it on every way out.
        if (fd >= 0 && existing.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
            existing.size() == png.size() && existing.readAll() == png) {
            return true;
        }
        // QSaveFile writes to a temporary file and renames it on commit. After a failed or short
        // write commit is not reached, and the previous preview stays whole.
        QSaveFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(png) == png.size() && out.commit();
    }
};

ZarvelCloudManager::ZarvelCloudManager(const std::shared_ptr<ICloudProtocol>& protocol,
                                       const std::shared_ptr<IHashCalculator>& hashCalculator,
                                       const std::shared_ptr<IFileSystem>& fileSystem,
                                       const std::shared_ptr<Settings::ICloudAccountSettings>& settings)
    : d(std::make_unique<Impl>()) {
    // The destructor and the callbacks rely on these members, so they are set before the timer can
    // lead to a request.
    d->self = this;
    d->protocol = protocol;
    d->hashCalculator = hashCalculator;
    d->fileSystem = fileSystem;
    // The one strong reference to the pointer that callbacks see weakly. Callbacks lock it for the
    // length of a check and must not store it.
    d->alive = std::make_shared<Impl*>(d.get());

    auto* timer = new QTimer(this);
    // Both settings are read once, here; a later change does not reach this manager. With
    // automatic updates off, the timer is never started.
    if (!settings->GetAutoUpdateCloudFileList()) {
        return;
    }
    timer->start(settings->GetFileListUpdateIntervalInMilliseconds());
    // Connecting after start() loses no tick, as timeouts are delivered by the event loop. A tick
    // while signed out ends in AuthorizationRequired.
    connect(timer, &QTimer::timeout, this, &ZarvelCloudManager::RetrieveFilesList);
}

ZarvelCloudManager::~ZarvelCloudManager() {
    // Has to come first: cancelOperation may report back at once, and with the token gone that
    // report finds no manager to act on.
    d->alive.reset();
    // Takes the first id anew in each round, because removing one invalidates the set's iterators.
    while (!d->pending.isEmpty()) {
        const qint64 id = *d->pending.begin();
        d->protocol->cancelOperation(id);
        d->pending.remove(id);
        d->sync.remove(id);
    }
    d->fileSystem.reset();
    d->hashCalculator.reset();
    // Released last, after the cancels above. If others still share the protocol, the expired
    // token turns away whatever it reports later.
    d->protocol.reset();
}

// Signs in with a single sign-on token. This is the way into a session, so it does not go through
// signedIn() as the other requests do.
void ZarvelCloudManager::Authorization(const QString& token) {
    if (token.isEmpty()) {
        LOG(ERROR) << "Zarvel::PDF::Cloud::ZarvelCloudManager::Authorization: invalid token";
        emit AuthorizationFailed();
        return;
    }
    const QMap<QString, QString> fields{{ZarvelCloudProtocol::API_VERSION, kApiVersion},
                                        {ZarvelCloudProtocol::SSO_TOKEN, token},
                                        {ZarvelCloudProtocol::APP_ID_ON_CLOUD, kAppId}};
    // Inside the callback, token is the lifetime token and hides the parameter of the same name,
    // so the sign-in token is not kept in it. Any result but Success counts as failed, a cancel
    // included.
    const qint64 id = d->protocol->auth(fields, [token = d->token(), this](qint64 id, RequestResult result) {
        Impl* impl = nullptr;
        if (!Impl::pass(token, id, impl)) {
            return;
        }
        if (result == RequestResult::Success) {
            LOG(INFO) << "Auth completed";
            emit AuthorizationCompleted();
        } else {
            LOG(ERROR) << "Auth failed";
            emit AuthorizationFailed();
        }
    });
    if (id == -1) {
        LOG(ERROR) << "Auth failed";
        emit AuthorizationFailed();
        return;
    }
    d->accept(id);
}

void ZarvelCloudManager::Logout() {
    if (!d->loggedIn()) {
        return;
    }
    // LoggedOut follows only if there was a session. The ids already in pending stay there, so
    // results of running operations still pass.
    d->protocol->logout();
    emit LoggedOut();
}

void ZarvelCloudManager::Upload(const std::shared_ptr<FileInfo>& file) {
    if (!d->signedIn()) {
        return;
    }
    // Checked after the session, so a null record throws only while signed in; signed out, the
    // call just asks for a sign-in.
    if (!file) {
        throw std::exception();
    }
    // Passing the record's id makes this a replacement of the document the cloud already has.
    d->startUpload(Text(file->GetPath().utf8string()), Text(file->GetId()));
}

void ZarvelCloudManager::Upload(const QString& path) {
    if (!d->signedIn()) {
        return;
    }
    // No id is sent, so uploading the same path again asks for another new document.
    d->startUpload(path, std::nullopt);
}

void ZarvelCloudManager::Upload(const QList<QString>& paths) {
    // Asked once up front, so a long list while signed out gives one AuthorizationRequired and not
    // one for each path. Upload(path) checks again for its own part.
    if (!d->signedIn()) {
        return;
    }
    for (const QString& path : paths) {
        Upload(path);
    }
}

void ZarvelCloudManager::Download(const std::shared_ptr<FileInfo>& file, const QString& folder) {
    if (!d->signedIn()) {
        return;
    }
    if (!file) {
        throw std::exception();
    }
    // A record without cloud info has no name or size to ask for, so it ends as an error before a
    // target is chosen.
    if (!file->GetCloudInfo()) {
        emit DownloadingFileRequestError(file, LogFailure("Download file failed"));
        return;
    }
    const FileInfo::CloudInfo cloud = *file->GetCloudInfo();
    const QString target = d->downloadTarget(*file, cloud, folder);
    ICloudProtocol::FileFieldData data;
    data.fields.insert(ZarvelCloudProtocol::ID, Text(file->GetId()));
    // The field takes the full target path, not the bare name, so the protocol writes to the place
    // downloadTarget has picked.
    data.fields.insert(ZarvelCloudProtocol::FILE_NAME, target);
    data.fields.insert(ZarvelCloudProtocol::FILE_SIZE, QString::number(cloud.GetSize()));
    emit DownloadingStarted(file);
    const qint64 id = d->protocol->downloadFile(
        data,
        [token = d->token(), file](qint64 id, RequestResult result) {
            Impl* impl = nullptr;
            if (Impl::pass(token, id, impl)) {
                impl->onDownloadCompleted(*file, result);
            }
        },
        [token = d->token(), file, this](qint64 id, int value) {
            if (Impl::stillPending(token, id)) {
                emit DownloadingProgressValueChanged(file, value);
            }
        });
    if (id == -1) {
        emit DownloadingFileRequestError(file, LogFailure("Download file failed"));
        return;
    }
    const ioPath canonical = d->fileSystem->GetCanonicalPath(ToPath(target));
    // The path is set once the protocol has taken the download, so a start that fails leaves the
    // record's old path alone, and the copy sent at completion already carries the new one.
    file->SetPath(canonical, d->hashCalculator->GetHash(canonical));
    // Stored under the record's id, by which CancelDownloading looks it up.
    d->acceptTransfer(id, file->GetId());
}

void ZarvelCloudManager::Download(const QList<std::shared_ptr<FileInfo>>& files, const QString& folder) {
    if (!d->signedIn()) {
        return;
    }
    for (const auto& file : files) {
        Download(file, folder);
    }
}

void ZarvelCloudManager::RetrieveFilesList() {
    if (!d->signedIn()) {
        return;
    }
    // Skipped without a signal and not repeated from here; the next tick or call has to ask again.
    // Running previews, quota and delete requests do not hold it back.
    if (!d->sync.isEmpty()) {
        return;  // the list waits until every transfer is done
    }
    emit RetrievingFilesListStarted();
    const qint64 id = d->protocol->retriveFileList(
        ICloudProtocol::FileFieldData(),
        [token = d->token()](qint64 id, RequestResult result, QList<ICloudProtocol::CloudFile> entries) {
            Impl* impl = nullptr;
            if (Impl::pass(token, id, impl)) {
                impl->onRetrieveFilesListCompleted(result, entries);
            }
        });
    if (id == -1) {
        emit RetrievingFilesListErrorRequested(LogFailure("Retrieve files information failed"));
        return;
    }
    d->accept(id);
}

void ZarvelCloudManager::RemoveFile(const std::shared_ptr<FileInfo>& file) {
    if (!d->signedIn()) {
        return;
    }
    if (!file) {
        throw std::exception();
    }
    ICloudProtocol::FileFieldData data;
    data.fields.insert(ZarvelCloudProtocol::ID, Text(file->GetId()));
    // A cancel counts as an error here, unlike for transfers. Only the cloud document is asked to
    // go; the local file is not touched.
    const qint64 id = d->protocol->deleteFile(data, [token = d->token(), file, this](qint64 id, RequestResult result) {
        Impl* impl = nullptr;
        if (!Impl::pass(token, id, impl)) {
            return;
        }
        if (result != RequestResult::Success) {
            emit RemovingFileError(file, LogFailure("Remove file error"));
            return;
        }
        emit RemoveFileFinished(file);
        UserQuota();
    });
    if (id == -1) {
        emit RemovingFileError(file, LogFailure("Remove file failed"));
        return;
    }
    d->accept(id);
}

void ZarvelCloudManager::CancelUploading(const QString& path) {
    if (!d->signedIn()) {
        return;
    }
    // The signal follows only if a transfer was found, so an unknown or finished path passes
    // silently.
    if (d->cancelTransfer(path.toStdString())) {
        emit UploadingCanceled(path);
    }
}

// What the protocol made for the download goes with the cancel; nothing else is deleted.
void ZarvelCloudManager::CancelDownloading(const std::shared_ptr<FileInfo>& file) {
    if (!d->signedIn()) {
        return;
    }
    if (!file) {
        throw std::exception();
    }
    if (d->cancelTransfer(file->GetId())) {
        emit DownloadingCanceled(file);
    }
}

// Also run after a finished upload and a finished removal, so its signals may come without a
// direct request.
void ZarvelCloudManager::UserQuota() {
    if (!d->signedIn()) {
        return;
    }
    emit RetrievingUserQuotaStarted();
    const qint64 id = d->protocol->userQuota(
        [token = d->token()](qint64 id, RequestResult result, const QMap<QString, ICloudProtocol::QuotaValue>& quota) {
            Impl* impl = nullptr;
            if (Impl::pass(token, id, impl)) {
                impl->onRetrieveUserQuotaCompleted(result, quota);
            }
        });
    if (id == -1) {
        emit RetrievingUserQuotaErrorRequested(LogFailure("Retrieve user quota information failed"));
        return;
    }
    d->accept(id);
}

void ZarvelCloudManager::RetrieveFilePreview(const std::shared_ptr<FileInfo>& file, PreviewSizes::PreviewSize size,
                                             const QSize& pixels) {
    if (!d->signedIn()) {
        return;
    }
    if (!file) {
        throw std::exception();
    }
    // A purely local record has no preview on the server, so the error comes before any Started
    // signal.
    if (file->GetCloudStatus() == FileInfo::NotOnCloud) {
        emit RetrieveFilePreviewError(file, size, LogFailure(kNotUploaded));
        return;
    }
    const QMap<QString, QString> fields{{ZarvelCloudProtocol::ID, Text(file->GetId())},
                                        {ZarvelCloudProtocol::FILE_PREVIEW_HEIGHT, QString::number(pixels.height())},
                                        {ZarvelCloudProtocol::FILE_PREVIEW_WIDTH, QString::number(pixels.width())}};
    emit RetrieveFilePreviewStarted(file, size);
    // Each size is an operation with its own id, so the three previews of a listed file may finish
    // in any order.
    const qint64 id =
        d->protocol->retrievePreview(fields, [token = d->token(), file, size](qint64 id, RequestResult result,
                                                                              QPixmap image) {
            Impl* impl = nullptr;
            if (Impl::pass(token, id, impl)) {
                impl->onRetrieveFilePreviewCompleted(file, size, result, image);
            }
        });
    if (id == -1) {
        emit RetrieveFilePreviewError(file, size, LogFailure("Retrieve file preview failed"));
        return;
    }
    d->accept(id);
}

// Counts uploads and downloads only; list, quota, preview and delete requests do not make it true.
bool ZarvelCloudManager::IsSyncInProgressWithCloud() const { return !d->sync.isEmpty(); }

// Works out the path and creates nothing; previewFile makes the folder when a preview is to be
// saved.
QString ZarvelCloudManager::PreviewFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("cloudPreviews");
}

// The rule downloads use for their base name, before a number is added for a name already taken.
QString ZarvelCloudManager::SafeFileName(const QString& cloudName) { return SafeName(cloudName); }

// For display, not for paths: separators are kept and the length is not limited.
QString ZarvelCloudManager::ShownFileName(const QString& cloudName) { return ShownName(cloudName); }

}  // namespace Zarvel::PDF::Cloud
