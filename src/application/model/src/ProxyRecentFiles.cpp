/*
 * Merges the local recent files and the cloud files into one list, newest first. The records stay
 * in the two source managers; this class keeps just their ids in order_, and the getters by index
 * find the record anew through RecordAt and Lookup. Add puts an id in front, Take removes it, and
 * DropUnresolved clears ids that neither source knows any more. A changed order is saved later
 * through delayedSave_ and once more in the destructor. Cloud signals move a document between its
 * local and its cloud record, so that it isn't listed twice.
 */
#include <Foliandra/Model/ProxyRecentFiles.h>

#include <Foliandra/Utils/Conversions.h>
#include <Settings/ByteArrayConverter.h>
#include <Settings/ISettingsManager.h>

#include <QDataStream>
#include <QFileInfo>

#include <algorithm>

namespace Zarvel::PDF {

namespace {

const std::string kOrderKey = "recentFilesOrder";

bool FileExists(const ioPath& path) {
    return !path.empty() && QFileInfo::exists(Util::ToQString(path));
}

}  // namespace

ProxyRecentFiles::ProxyRecentFiles(const std::shared_ptr<AbstractFileManager>& localFiles,
                                   const std::shared_ptr<AbstractFileManager>& cloudFiles,
                                   const std::shared_ptr<App::ISettingsManager>& settings)
    : localFiles_(localFiles),
      cloudFiles_(cloudFiles),
      settings_(settings),
      delayedSave_([this] { Save(); }) {
    // The stored order is read after both sources are set, because Load ends by looking up its ids
    // in them.
    Load();
    if (cloudFiles_) {
        const auto* cloud = cloudFiles_.get();
        connect(cloud, qOverload<const std::shared_ptr<FileInfo>&>(&AbstractFileManager::FileAdded),
                this, &ProxyRecentFiles::OnCloudFileAdded);
        connect(cloud,
                qOverload<const std::shared_ptr<const FileInfo>&>(&AbstractFileManager::FileRemoved),
                this, &ProxyRecentFiles::OnCloudFileRemoved);
        connect(cloud, qOverload<const std::string&>(&AbstractFileManager::FileUpdated), this,
                &ProxyRecentFiles::OnCloudFileUpdated);
    }
}

ProxyRecentFiles::~ProxyRecentFiles() {
    // Saves at once, so a change whose scheduled save has not run yet is still stored.
    Save();
}

void ProxyRecentFiles::Load() {
    const QByteArray bytes =
        App::ByteArrayConverter<QByteArray>::FromVector(settings_->GetByteArray(kOrderKey, {}));
    QDataStream stream(bytes);
    // Save must write with this same stream version, or the stored ids could not be read back.
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 count = 0;
    stream >> count;
    order_.clear();
    // A damaged count must not make start-up read forever: stop at the first read error.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString id;
        stream >> id;
        // The id of a failed read is not kept, but those before it are: a count of 5 with data for
        // 3 ids gives 3 entries.
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        order_.push_back(id.toStdString());
    }
    DropUnresolved();
}

void ProxyRecentFiles::Save() {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << static_cast<qint32>(order_.size());
    for (const std::string& id : order_) {
        stream << QString::fromStdString(id);
    }
    settings_->SetByteArray(kOrderKey, App::ByteArrayConverter<QByteArray>::ToVector(bytes));
}

void ProxyRecentFiles::SetImageGetCallback(const ImageGetCallback& /*callback*/) {}

std::string ProxyRecentFiles::CloudIdByPath(const ioPath& path) const {
    // The cloud list matches an empty path with any document that has no local copy.
    if (!cloudFiles_ || !FileExists(path)) {
        return {};
    }
    return cloudFiles_->GetIdByPath(path);
}

std::string ProxyRecentFiles::GetIdByPath(const ioPath& path) {
    if (!FileExists(path)) {
        return {};
    }
    // A cloud id comes first here; the local list is asked when the cloud does not know the path
    // or there is no cloud list.
    const std::string cloudId = CloudIdByPath(path);
    return cloudId.empty() ? localFiles_->GetIdByPath(path) : cloudId;
}

std::shared_ptr<FileInfo> ProxyRecentFiles::Lookup(const std::string& id) const {
    const QString key = QString::fromStdString(id);
    // The local record wins when both sources know the id. The result is null when neither does,
    // and callers must check for that.
    if (auto local = localFiles_->GetFileInfo(key)) {
        return local;
    }
    return cloudFiles_ ? cloudFiles_->GetFileInfo(key) : nullptr;
}

bool ProxyRecentFiles::Take(const std::string& id) {
    // Removes the first match. Add calls this before it puts the id in front, so adding a known
    // document moves it: with A, B, C in the list, adding C gives C, A, B.
    const auto found = std::find(order_.begin(), order_.end(), id);
    if (found == order_.end()) {
        return false;
    }
    order_.erase(found);
    return true;
}

void ProxyRecentFiles::DropUnresolved() {
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [this](const std::string& id) { return id.empty() || !Lookup(id); }),
                 order_.end());
}

void ProxyRecentFiles::Changed() {
    delayedSave_.Schedule();
}

void ProxyRecentFiles::Add(const std::shared_ptr<FileInfo>& file) {
    std::shared_ptr<FileInfo> current = file;
    const ioPath path = file->GetPath();
    // The record to list is chosen in steps: the one passed in, then the cloud record of the same
    // path, then the local record if the file exists on disk.
    const std::string cloudId = CloudIdByPath(path);
    if (!cloudId.empty()) {
        if (auto cloud = cloudFiles_->GetFileInfo(QString::fromStdString(cloudId))) {
            current = cloud;
        }
    }
    if (FileExists(path)) {
        // The file must be in the local list before its id is asked for, as the id is taken from
        // that list and not from the passed record.
        localFiles_->Add(file);
        const std::string localId = localFiles_->GetIdByPath(path);
        if (!localId.empty()) {
            if (auto local = localFiles_->GetFileInfo(QString::fromStdString(localId))) {
                current = local;  // the local record wins over the cloud one
            }
        }
    }
    const std::string id = current->GetId();
    Take(id);
    // An id that can't be looked up would make a row without a record, so it is left out.
    if (!id.empty() && Lookup(id)) {
        order_.push_front(id);
    }
    // The local list drops its oldest record past its limit without telling anyone.
    DropUnresolved();
    Changed();
    emit FileAdded();
}

void ProxyRecentFiles::Remove(const std::shared_ptr<FileInfo>& file) {
    // A document added by its path stays under that path while it is also in the cloud, so
    // both its own id and its cloud id are taken out. The cloud list is never changed.
    localFiles_->Remove(file);
    bool taken = Take(file->GetId());
    const std::string cloudId = CloudIdByPath(file->GetPath());
    if (!cloudId.empty()) {
        // Take stands first in the condition so that it runs even when the file's own id was
        // already taken; the other way round, the cloud id would stay in the list.
        taken = Take(cloudId) || taken;
    }
    if (taken) {
        Changed();
    }
    emit FileRemoved();
}

void ProxyRecentFiles::Rename(const QStringList& paths, const QString& newName) {
    localFiles_->Rename(paths, newName);
}

void ProxyRecentFiles::Clear() {
    // The cloud list keeps its documents; just their places in the recent order go.
    localFiles_->Clear();
    order_.clear();
    Changed();
    emit Cleared();
}

void ProxyRecentFiles::Update(const std::shared_ptr<const FileInfo>& file) {
    localFiles_->Update(file);
    const auto found = std::find(order_.begin(), order_.end(), file->GetId());
    if (found != order_.end()) {
        // The signal carries the position in order_, which is the index the getters take. A file
        // outside the order is updated in the local list without a signal.
        emit FileUpdated(static_cast<int>(found - order_.begin()));
    }
}

int ProxyRecentFiles::FilesCount() const {
    return static_cast<int>(order_.size());
}

int ProxyRecentFiles::Limit() const {
    return localFiles_->Limit();
}

std::shared_ptr<FileInfo> ProxyRecentFiles::GetFileInfo(const QString& id) {
    return Lookup(id.toStdString());
}

std::shared_ptr<FileInfo> ProxyRecentFiles::RecordAt(int index) const {
    // An index out of range gives null, as does an id whose record has gone since. The getters
    // below turn null into an empty or zero value.
    if (index < 0 || index >= FilesCount()) {
        return nullptr;
    }
    return Lookup(order_[static_cast<std::size_t>(index)]);
}

QString ProxyRecentFiles::GetDocumentName(int index) {
    const auto record = RecordAt(index);
    if (!record) {
        return {};
    }
    // A record with cloud information shows the cloud's file name, which may differ from the name
    // of the file on disk.
    const auto& cloud = record->GetRedactableCloudInfo();
    return QString::fromStdString(cloud ? cloud->GetFileName() : record->GetFileName());
}

QMap<QString, QVariant> ProxyRecentFiles::GetPreviewsSet(int index) {
    QMap<QString, QVariant> previews;
    if (const auto record = RecordAt(index)) {
        for (const auto& [size, path] : record->GetPreviewsSet()) {
            previews.insert(QString::fromStdString(FileInfo::previewSizetoString(size)),
                            QUrl::fromLocalFile(Util::ToQString(path)));
        }
    }
    return previews;
}

QString ProxyRecentFiles::GetDocumentId(int index) {
    const auto record = RecordAt(index);
    return record ? QString::fromStdString(record->GetId()) : QString();
}

QString ProxyRecentFiles::GetDocumentPath(int index) {
    const auto record = RecordAt(index);
    return record ? Util::ToQString(record->GetPath()) : QString();
}

QDateTime ProxyRecentFiles::GetModifiedDateTime(int index) {
    const auto record = RecordAt(index);
    return record ? record->GetModifyTime() : QDateTime();
}

int ProxyRecentFiles::GetDocumentState(int index) const {
    const auto record = RecordAt(index);
    // A missing record is reported as the Error state, since the return type has no empty value.
    return record ? static_cast<int>(record->GetCloudStatus()) : static_cast<int>(FileInfo::Error);
}

qint64 ProxyRecentFiles::GetFileSize(int index) const {
    const auto record = RecordAt(index);
    return record ? static_cast<qint64>(record->GetSize()) : 0;
}

void ProxyRecentFiles::OnCloudFileAdded(const std::shared_ptr<FileInfo>& file) {
    // A cloud document without a local path has no local record to replace, so it is not brought
    // into the recent list.
    if (!file || file->GetPath().empty()) {
        return;
    }
    // This record is built just to get the id under which the same file would stand in the local
    // list. The old entry goes first, then Add lists the document again in front.
    const auto local = std::make_shared<FileInfo>(file->GetPath(), file->GetMd5Hash());
    localFiles_->Remove(local);
    if (Take(local->GetId())) {
        Changed();
    }
    emit FileRemoved();
    Add(file);
}

void ProxyRecentFiles::OnCloudFileRemoved(const std::shared_ptr<const FileInfo>& file) {
    if (!file) {
        return;
    }
    if (Take(file->GetId())) {
        Changed();
        emit FileRemoved();
    }
    // A document that leaves the cloud but has a local path is added again as a plain local file,
    // so it stays in the list as long as its file exists.
    if (!file->GetPath().empty()) {
        Add(std::make_shared<FileInfo>(file->GetPath(), file->GetMd5Hash()));
    }
}

void ProxyRecentFiles::OnCloudFileUpdated(const std::string& id) {
    const auto found = std::find(order_.begin(), order_.end(), id);
    if (found != order_.end()) {
        emit FileUpdated(static_cast<int>(found - order_.begin()));
    }
}

}  // namespace Zarvel::PDF
