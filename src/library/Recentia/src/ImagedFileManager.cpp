#include <Recentia/ImagedFileManager.h>

#include <Foundation/IFileSystem.h>
#include <Docfila/IHashCalculator.h>
#include <Foundation/OwnFolder.h>
#include <Foundation/PrivateFiles.h>
#include <Pagiron/FileIdentity.h>
#include <Settings/ByteArrayConverter.h>
#include <Settings/ISettingsManager.h>

#include <glog/logging.h>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace Zarvel::PDF {
namespace {

constexpr char kSettingsKey[] = "recentFiles";
constexpr char kPreviewFolderName[] = "RecentFiles";
constexpr auto kStreamVersion = QDataStream::Qt_5_12;
constexpr std::uint8_t kLastNumber = 255;  // numbered names run from (1) to (255)

// 64-bit FNV-1a over the exact bytes, so names differing only in case get different hashes.
std::uint64_t fnv1a64(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

QString toQString(const ioPath& path) { return QString::fromStdString(path.utf8string()); }

ioPath toPath(const QString& path) { return ioPath(path.toStdString()); }

// One PNG stands for every preview size.
FileInfo::PreviewsSet allSizes(const ioPath& preview) {
    return {{FileInfo::Small, preview}, {FileInfo::Medium, preview}, {FileInfo::Large, preview}};
}

// A plain file name: no path separators, no dot names, no control characters.
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') ||
               c.category() == QChar::Other_Control;
    });
}

// The PNG bytes of the image; empty when it cannot be encoded.
QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

// A preview is written over a regular file only: whatever else holds its name goes first,
// as a file saved over a link would land on the link's target.
bool mayWritePreview(const QString& folderPath, const QString& path) {
    const Zarvel::Core::OwnFolder folder(folderPath);
    const QString name = QFileInfo(path).fileName();
    const auto kind = folder.KindOf(name);
    return folder.IsOpen() && (!kind || *kind == Zarvel::Core::OwnFolder::Kind::File || folder.Remove(name));
}

// A preview on its way to the disk; `dropped` once a later Add of its document, or the
// record's removal, made it stale.
struct PreviewWrite {
    QImage image;
    QString path;
    QString folder;
    std::shared_ptr<std::atomic<bool>> dropped;
    std::shared_ptr<std::mutex> commits;  // one write of the manager's previews at a time
};

// Encodes and writes the preview on a worker: PNG encoding costs several times the drawing,
// and the write waits for the disk. False when it was not written.
bool writePreview(const PreviewWrite& write) {
    const QByteArray png = encodePng(write.image);
    if (png.isEmpty())
        return false;
    // The start page may be reading the previous preview of this document on its image
    // thread: the new one replaces it whole, never half written. A write that started before
    // a later one of the same preview was asked for ends before that one begins.
    const std::lock_guard<std::mutex> lock(*write.commits);
    if (*write.dropped)
        return false;
    QSaveFile file(write.path);
    // A preview shows what the user has read: it is the user's alone from the start.
    return mayWritePreview(write.folder, write.path) && file.open(QIODevice::WriteOnly) &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(png) == png.size() &&
           file.commit();
}

}  // namespace

struct ImagedFileManager::Impl {
    using Records = std::deque<std::shared_ptr<FileInfo>>;

    QDir previewFolder;
    Records records;
    std::shared_ptr<App::ISettingsManager> settings;
    std::shared_ptr<IHashCalculator> hashCalculator;
    std::shared_ptr<IFileSystem> fileSystem;
    std::uint64_t limit;
    PreviewRequest requestPreview;
    // Previews asked for and not yet written, by preview path: only the latest one of a path
    // is written.
    struct Pending {
        std::uint64_t number;
        std::shared_ptr<std::atomic<bool>> dropped;
    };
    std::map<QString, Pending> pendingPreviews;
    std::uint64_t lastPreview = 0;
    const std::shared_ptr<std::mutex> previewCommits = std::make_shared<std::mutex>();

    // The preview of that path that is still to be written is not wanted any more.
    void dropPendingPreview(const QString& path) {
        const auto pending = pendingPreviews.find(path);
        if (pending == pendingPreviews.end())
            return;
        *pending->second.dropped = true;
        pendingPreviews.erase(pending);
    }
    // Which file each record's name led to when it was listed: a file listed under one name
    // and opened under another (a second link to it, or the name it was moved to) is one entry.
    std::unordered_map<const FileInfo*, FileIdentity> identities;

    static FileIdentity identityAt(const ioPath& path) { return FileIdentity::Of(path.utf8string()); }
    // The file the record's document was read from, where the read told; else the one its name
    // leads to now.
    static FileIdentity identityOf(const FileInfo& record) {
        const auto& read = record.GetReadFile();
        if (!read)
            return identityAt(record.GetPath());
        FileIdentity identity;
        identity.exists = true;
        identity.device = read->device;
        identity.inode = read->inode;
        return identity;
    }

    // Whether the record stands for the file of `identity`: its name leads to that file now, or
    // to nothing while the file it led to when listed is that one (the file was moved).
    bool isSameFile(const std::shared_ptr<FileInfo>& record, const FileIdentity& identity) const {
        const auto listed = identities.find(record.get());
        if (!identity.exists || listed == identities.end() || !listed->second.IsSameFile(identity)) {
            return false;
        }
        const FileIdentity now = identityAt(record->GetPath());
        return !now.exists || now.IsSameFile(identity);
    }

    void list(Records::iterator where, const std::shared_ptr<FileInfo>& record, const FileIdentity& identity) {
        identities[record.get()] = identity;
        records.insert(where, record);
    }

    QString previewPathFor(const ioPath& document) const {
        return previewFolder.absolutePath() + "/" +
               QString::number(fnv1a64(document.utf8string())) + ".png";
    }

    // Only files directly inside the preview folder are ever read as previews or deleted.
    bool isInPreviewFolder(const QString& path) const {
        const QFileInfo info(QDir::cleanPath(path));
        return info.isAbsolute() && !info.fileName().isEmpty() &&
               info.absolutePath() == QDir::cleanPath(previewFolder.absolutePath());
    }

    // The folder and the files in it are looked at as what they are: a link or a named pipe
    // there is never a preview, and nothing is read, written or deleted through it.
    bool hasPreview(const QString& path) const {
        return isInPreviewFolder(path) &&
               Zarvel::Core::OwnFolder(previewFolder.absolutePath()).KindOf(QFileInfo(path).fileName()) ==
                   Zarvel::Core::OwnFolder::Kind::File;
    }

    bool removePreview(const QString& path) const {
        return isInPreviewFolder(path) &&
               Zarvel::Core::OwnFolder(previewFolder.absolutePath()).Remove(QFileInfo(path).fileName());
    }

    void logPreviewNotSaved(const QString& documentPath, const QString& previewPath) const {
        LOG(ERROR) << "Zarvel::PDF::ImagedFileManager::Add: "
                   << "Cannot save preview for: " << documentPath.toStdString();
        removePreview(previewPath);  // no stale image of an earlier run stands in for it
    }

    Records::iterator findById(const std::string& id) {
        return std::find_if(records.begin(), records.end(),
                            [&id](const auto& record) { return record->GetId() == id; });
    }

    Records::iterator findByPreview(const QString& preview) {
        return std::find_if(records.begin(), records.end(),
                            [this, &preview](const auto& record) { return previewPathFor(record->GetPath()) == preview; });
    }

    Records::iterator findByPath(const ioPath& path) {
        return std::find_if(records.begin(), records.end(),
                            [&path](const auto& record) { return record->GetPath() == path; });
    }

    // Deletes the record's preview file and drops the record; the record after it.
    Records::iterator removeAt(Records::iterator record) {
        dropPendingPreview(previewPathFor((*record)->GetPath()));
        for (const auto& [size, preview] : (*record)->GetPreviewsSet()) {
            const QString path = toQString(preview);
            if (isInPreviewFolder(path) && !removePreview(path)) {
                LOG(ERROR) << "Zarvel::PDF::ImagedFileManager::Remove: "
                           << "Can't remove recent file preview" << path.toStdString();
            }
        }
        identities.erase(record->get());
        return records.erase(record);
    }

    bool removeById(const std::string& id) {
        const auto record = findById(id);
        if (record == records.end()) {
            return false;
        }
        removeAt(record);
        return true;
    }

    const FileInfo* recordAt(int index, const char* operation) const {
        if (static_cast<unsigned>(index) >= records.size()) {
            LOG(ERROR) << "Zarvel::PDF::ImagedFileManager::" << operation << ": "
                       << "Invalid recent document index requested: " << index
                       << "; max index: " << records.size();
            return nullptr;
        }
        return records[static_cast<std::size_t>(index)].get();
    }

    void load();
    void save() const;
};

void ImagedFileManager::Impl::load() {
    const QByteArray bytes =
        App::ByteArrayConverter<QByteArray>::FromVector(settings->GetByteArray(kSettingsKey, {}));
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    qint32 count = 0;
    stream >> count;
    records.clear();
    identities.clear();
    // Previews of entries past the limit, which go unless a kept record shows them.
    std::set<QString> droppedPreviews;
    // A damaged value ends at its first unreadable entry; what came before is kept.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString path;
        QString preview;
        stream >> path >> preview;
        if (stream.status() != QDataStream::Ok || path.isEmpty()) {
            continue;
        }
        // The list is capped as it is read, as when it is written: a longer one (written by
        // another version, or by hand) costs no look at the files past the limit.
        if (static_cast<std::uint64_t>(i) >= limit) {
            droppedPreviews.insert(preview);
            continue;
        }
        const ioPath document = toPath(path);
        const ioPath canonical = fileSystem->GetCanonicalPath(document);
        if (canonical.empty()) {
            LOG(INFO) << "Zarvel::PDF::ImagedFileManager::Load: "
                      << "Recent document no longer exists, dropped: " << document;
            removePreview(preview);
            continue;
        }
        // A file is listed once, where it came first, under whichever name.
        const FileIdentity identity = identityAt(canonical);
        if (findByPath(canonical) != records.end() ||
            std::any_of(records.begin(), records.end(),
                        [this, &identity](const auto& record) { return isSameFile(record, identity); })) {
            continue;
        }
        // Hashed when first asked for: a start does not read every recent file.
        auto record = std::make_shared<FileInfo>(
            canonical, [hasher = hashCalculator, document] { return hasher->GetHash(document); });
        const ioPath previewPath =
            toPath(isInPreviewFolder(preview) ? preview : previewPathFor(canonical));
        // A preview not written before the last run ended is made again when the file is next
        // opened; until then the lists show their placeholder.
        record->SetPreviewsSet(hasPreview(toQString(previewPath)) ? allSizes(previewPath) : FileInfo::PreviewsSet{});
        record->SetModifyTime(QFileInfo(path).lastModified());
        list(records.end(), record, identity);
    }
    if (static_cast<std::uint64_t>(std::max(count, 0)) > limit) {
        LOG(INFO) << "Zarvel::PDF::ImagedFileManager::Load: " << count << " recent documents stored, "
                  << records.size() << " kept within the limit of " << limit;
    }
    std::set<QString> shown;
    for (const auto& record : records) {
        for (const auto& [size, preview] : record->GetPreviewsSet())
            shown.insert(toQString(preview));
    }
    for (const QString& preview : droppedPreviews) {
        if (!shown.count(preview) && isInPreviewFolder(preview))
            removePreview(preview);
    }
}

void ImagedFileManager::Impl::save() const {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << static_cast<qint32>(records.size());
    for (const auto& record : records) {
        // A record whose preview is not written yet names the place it will have.
        const auto previews = record->GetPreviewsSet();
        stream << toQString(record->GetPath())
               << (previews.empty() ? previewPathFor(record->GetPath()) : toQString(previews.begin()->second));
    }
    settings->SetByteArray(kSettingsKey, App::ByteArrayConverter<QByteArray>::ToVector(bytes));
}

ImagedFileManager::ImagedFileManager(NotNull<std::shared_ptr<App::ISettingsManager>> settings,
                                     NotNull<std::shared_ptr<IHashCalculator>> hashCalculator,
                                     NotNull<std::shared_ptr<IFileSystem>> fileSystem,
                                     std::uint64_t limit)
    : impl_(std::make_unique<Impl>()) {
    impl_->previewFolder.setPath(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/" +
        kPreviewFolderName);
    impl_->settings = settings;
    impl_->hashCalculator = hashCalculator;
    impl_->fileSystem = fileSystem;
    impl_->limit = limit;
    impl_->load();
    if (impl_->records.empty()) {
        // A link in the folder's place goes itself; nothing it points to is the list's.
        const QString folder = impl_->previewFolder.absolutePath();
        if (QFileInfo(folder).isSymLink()) {
            QFile::remove(folder);
        } else {
            Zarvel::Core::RemoveTree(folder);
        }
    }
    if (!impl_->previewFolder.exists()) {
        LOG(INFO) << "Zarvel::PDF::ImagedFileManager::ImagedFileManager: "
                  << "Recent files folder doesn't exist. Creating one.";
    }
    // Also a folder of an earlier version, made with the usual modes, becomes private.
    Zarvel::Core::MakePrivateFolder(impl_->previewFolder.absolutePath());
}

ImagedFileManager::~ImagedFileManager() {
    impl_->save();
    // Previews not written yet are made again when their files are next opened; one being
    // written now ends first, so the next run finds it whole or not at all.
    for (auto& [path, pending] : impl_->pendingPreviews)
        *pending.dropped = true;
    const std::lock_guard<std::mutex> writesEnded(*impl_->previewCommits);
}

void ImagedFileManager::SetImageGetCallback(const ImageGetCallback& callback) {
    if (!callback) {
        impl_->requestPreview = nullptr;
        return;
    }
    impl_->requestPreview = [callback](const QString& path, std::function<void(QImage)> done) { done(callback(path)); };
}

void ImagedFileManager::SetPreviewRequest(PreviewRequest request) {
    impl_->requestPreview = std::move(request);
}

std::string ImagedFileManager::GetIdByPath(const ioPath& path) {
    const auto record = impl_->findByPath(path);
    return record == impl_->records.end() ? std::string() : (*record)->GetId();
}

void ImagedFileManager::Add(const std::shared_ptr<FileInfo>& file) {
    if (!file) {
        throw std::exception();
    }
    const QString documentPath = toQString(file->GetPath());
    const QString previewPath = impl_->previewPathFor(file->GetPath());
    const FileIdentity identity = Impl::identityOf(*file);
    // The earlier records of the file go, by its name or under another one, but a preview at
    // the new one's place stays until it is replaced: the start page may be showing it meanwhile.
    for (auto earlier = impl_->records.begin(); earlier != impl_->records.end();) {
        if ((*earlier)->GetId() != file->GetId() && !impl_->isSameFile(*earlier, identity)) {
            ++earlier;
            continue;
        }
        auto previews = (*earlier)->GetPreviewsSet();
        for (auto it = previews.begin(); it != previews.end();) {
            it = toQString(it->second) == previewPath ? previews.erase(it) : std::next(it);
        }
        (*earlier)->SetPreviewsSet(previews);
        earlier = impl_->removeAt(earlier);
    }
    // Until its preview is written the record names the earlier one, or none: the lists show
    // their placeholder meanwhile, not a missing image.
    file->SetPreviewsSet(impl_->hasPreview(previewPath) ? allSizes(toPath(previewPath)) : FileInfo::PreviewsSet{});

    impl_->list(impl_->records.begin(), file, identity);
    if (impl_->records.size() > impl_->limit) {
        impl_->removeAt(std::prev(impl_->records.end()));
    }
    impl_->save();
    emit FileAdded();

    // Only the latest preview asked for of a path is written.
    const std::uint64_t preview = ++impl_->lastPreview;
    impl_->dropPendingPreview(previewPath);
    impl_->pendingPreviews[previewPath] = {preview, std::make_shared<std::atomic<bool>>(false)};
    if (!impl_->requestPreview) {
        EncodePreview(file, documentPath, previewPath, preview, QImage());
        return;
    }
    // The answer may come late or never (its document closed first): it holds neither the
    // manager nor the record.
    QPointer<ImagedFileManager> self(this);
    std::weak_ptr<FileInfo> weakFile = file;
    impl_->requestPreview(documentPath, [self, weakFile, documentPath, previewPath, preview](QImage image) {
        const auto record = weakFile.lock();
        if (self && record)
            self->EncodePreview(record, documentPath, previewPath, preview, image);
    });
}

void ImagedFileManager::EncodePreview(const std::shared_ptr<FileInfo>& file, const QString& documentPath,
                                      const QString& previewPath, std::uint64_t preview, const QImage& image) {
    const auto pending = impl_->pendingPreviews.find(previewPath);
    if (pending == impl_->pendingPreviews.end() || pending->second.number != preview) {
        return;  // a later Add of the document asked for it again
    }
    if (image.isNull()) {
        impl_->pendingPreviews.erase(pending);
        file->SetPreviewsSet({});
        impl_->logPreviewNotSaved(documentPath, previewPath);
        return;
    }
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, documentPath, previewPath, preview] {
        watcher->deleteLater();
        PreviewWritten(documentPath, previewPath, preview, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(writePreview, PreviewWrite{image, previewPath, impl_->previewFolder.absolutePath(),
                                                                    pending->second.dropped, impl_->previewCommits}));
}

void ImagedFileManager::PreviewWritten(const QString& documentPath, const QString& previewPath,
                                       std::uint64_t preview, bool written) {
    const auto record = impl_->findByPreview(previewPath);
    const auto pending = impl_->pendingPreviews.find(previewPath);
    const bool latest = pending != impl_->pendingPreviews.end() && pending->second.number == preview;
    if (latest) {
        impl_->pendingPreviews.erase(pending);
    }
    if (record == impl_->records.end()) {
        // The record went, or was renamed, while the preview was written: nothing shows it.
        if (written)
            impl_->removePreview(previewPath);
        return;
    }
    if (!latest) {
        return;  // a later Add of the document writes its own
    }
    if (!written) {
        impl_->logPreviewNotSaved(documentPath, previewPath);
        (*record)->SetPreviewsSet({});
        return;
    }
    (*record)->SetPreviewsSet(allSizes(toPath(previewPath)));
    emit FileUpdated(static_cast<int>(record - impl_->records.begin()));
}

void ImagedFileManager::Remove(const std::shared_ptr<FileInfo>& file) {
    if (!file) {
        throw std::exception();
    }
    if (impl_->removeById(file->GetId())) {
        impl_->save();
        emit FileRemoved();
    }
}

void ImagedFileManager::Rename(const QStringList& paths, const QString& newName) {
    if (!isPlainFileName(newName)) {
        LOG(ERROR) << "Zarvel::PDF::ImagedFileManager::Rename: "
                   << "Refused new name: empty, a dot name, or holding a path separator or a "
                      "control character";
        emit FilesRenamed();
        return;
    }
    // Shared by the whole call: the files become newName, newName(1), newName(2), …
    std::uint8_t counter = 0;
    for (const QString& path : paths) {
        const QFileInfo old(path);
        QString candidate;
        for (;;) {
            const QString number = counter == 0 ? QString() : QStringLiteral("(%1)").arg(counter);
            // One multi-argument arg(), so a "%2" inside the new name stays as it is.
            candidate = QFileInfo(old.absoluteDir(),
                                  QStringLiteral("%1%2.%3").arg(newName, number, old.suffix()))
                            .absoluteFilePath();
            if (!QFileInfo::exists(candidate) || counter == kLastNumber) {
                break;
            }
            ++counter;
        }
        if (QFileInfo::exists(candidate)) {
            LOG(ERROR) << "Zarvel::PDF::ImagedFileManager::Rename: "
                       << "No free numbered name left, not renamed: " << path.toStdString();
            continue;
        }
        if (!QFile::rename(path, candidate)) {
            LOG(ERROR) << "Zarvel::PDF::ImagedFileManager::Rename: "
                       << "Cannot rename " << path.toStdString() << " to "
                       << candidate.toStdString();
            continue;
        }
        // A file that is not in the list is renamed all the same; only a listed one has a record.
        const auto record = impl_->findByPath(toPath(path));
        if (record != impl_->records.end()) {
            const ioPath renamed = toPath(candidate);
            (*record)->SetPath(impl_->fileSystem->GetCanonicalPath(renamed),
                               impl_->hashCalculator->GetHash(renamed));
        }
        if (counter < kLastNumber) {
            ++counter;
        }
    }
    impl_->save();
    emit FilesRenamed();
}

void ImagedFileManager::Clear() {
    while (!impl_->records.empty()) {
        impl_->removeAt(impl_->records.begin());
    }
    impl_->save();
    emit Cleared();
}

void ImagedFileManager::Update(const std::shared_ptr<const FileInfo>& file) {
    if (!file) {
        return;
    }
    const auto record = impl_->findById(file->GetId());
    if (record == impl_->records.end()) {
        return;
    }
    (*record)->SetIsSyncingInProgress(file->IsSyncingInProgress());
    emit FileUpdated(static_cast<int>(record - impl_->records.begin()));
}

int ImagedFileManager::FilesCount() const { return static_cast<int>(impl_->records.size()); }

int ImagedFileManager::Limit() const { return static_cast<int>(impl_->limit); }

std::shared_ptr<FileInfo> ImagedFileManager::GetFileInfo(const QString& id) {
    const auto record = impl_->findById(id.toStdString());
    return record == impl_->records.end() ? nullptr : std::make_shared<FileInfo>(**record);
}

QString ImagedFileManager::GetDocumentName(int index) {
    return QFileInfo(GetDocumentPath(index)).fileName();
}

QMap<QString, QVariant> ImagedFileManager::GetPreviewsSet(int index) {
    QMap<QString, QVariant> previews;
    if (const FileInfo* record = impl_->recordAt(index, "GetPreviewsSet")) {
        for (const auto& [size, path] : record->GetPreviewsSet()) {
            previews.insert(QString::fromStdString(FileInfo::previewSizetoString(size)),
                            QUrl::fromLocalFile(toQString(path)));
        }
    }
    return previews;
}

QString ImagedFileManager::GetDocumentId(int index) { return GetDocumentPath(index); }

QString ImagedFileManager::GetDocumentPath(int index) {
    const FileInfo* record = impl_->recordAt(index, "GetDocumentPath");
    return record ? toQString(record->GetPath()) : QString();
}

QDateTime ImagedFileManager::GetModifiedDateTime(int index) {
    const FileInfo* record = impl_->recordAt(index, "GetModifiedDateTime");
    return record ? record->GetModifyTime() : QDateTime();
}

int ImagedFileManager::GetDocumentState(int) const { return FileInfo::Error; }

qint64 ImagedFileManager::GetFileSize(int index) const {
    const FileInfo* record = impl_->recordAt(index, "GetFileSize");
    return record ? static_cast<qint64>(record->GetSize()) : 0;
}

}  // namespace Zarvel::PDF
