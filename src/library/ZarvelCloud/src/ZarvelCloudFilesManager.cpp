/*
 * Holds a list of cloud file records in memory and mirrors it to a store that keeps one group of
 * text values per record id. Construction turns each stored group into a record. After that the
 * lookups answer from the list, while Add, Remove and Update change it, restart the save timer and
 * then emit their signals. The save turns records back into groups and writes those that differ
 * from the copy last read or written. An index is a position in the list, so it may point to
 * another record after an Add or Remove.
 */
#include <ZarvelCloud/ZarvelCloudFilesManager.h>

#include <ZarvelCloud/ZarvelCloudManager.h>

#include <Docfila/FileInfo.h>
#include <Docfila/IHashCalculator.h>
#include <Foliandra/Cloud/ICloudInfoStorage.h>
#include <Foundation/IFileSystem.h>
#include <Foundation/OwnFolder.h>

#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <glog/logging.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <exception>
#include <optional>
#include <set>

namespace Zarvel::PDF::Cloud {
namespace {

using Group = ICloudInfoStorage::Group;

// These keys are the stored format: after renaming one, values already saved under the old key
// read as missing.
const std::string kFilePath = "file_path";
const std::string kLocalFileHash = "local_file_hash";
const std::string kFileHash = "file_hash";
const std::string kLastSyncFileHash = "last_sync_file_hash";
const std::string kFileName = "file_name";
const std::string kIsPrivate = "is_private";
const std::string kDownloadUrl = "download_url";
const std::string kCreatedAt = "created_at";
const std::string kModifiedTime = "modified_time";
const std::string kLifetime = "lifetime_in_sec";
const std::string kCloudSize = "cloud_size";
const std::string kPreviewPath = "preview_path";
const QChar kPreviewSeparator = ';';
// The position in this array is the position in the stored preview text, so reordering it would
// hand saved paths to the wrong sizes.
const FileInfo::PreviewSize kPreviewOrder[] = {FileInfo::Small, FileInfo::Medium, FileInfo::Large};

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// A missing key reads the same as a key stored with empty text.
std::string Value(const Group& group, const std::string& key) {
    const auto found = group.find(key);
    return found == group.end() ? std::string() : found->second;
}

// ISO 8601 in UTC with milliseconds, readable under every locale.
std::string TimeText(const QDateTime& time) {
    // A local 12:00 at UTC+2 is stored as 10:00:00.000Z. An invalid time becomes empty text, which
    // ParseTime turns back into an invalid time.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs).toStdString() : std::string();
}

// Earlier runs wrote the text date form, which only parses under the locale that wrote it.
QDateTime ParseTime(const std::string& text) {
    const QString value = Text(text);
    const QDateTime iso = QDateTime::fromString(value, Qt::ISODateWithMs);
    return iso.isValid() ? iso : QDateTime::fromString(value, Qt::TextDate);
}

// A damaged number gives the default, with a warning.
template <typename Number, typename Parse>
Number ParseNumber(const std::string& groupName, const Group& group, const std::string& key, Parse parse) {
    // A missing key gives the default silently; only a value that is there but cannot be read,
    // such as 12x, is logged.
    const auto found = group.find(key);
    if (found == group.end()) {
        return Number{};
    }
    bool ok = false;
    const Number value = parse(Text(found->second), &ok);
    if (!ok) {
        LOG(WARNING) << "Zarvel::PDF::Cloud::ZarvelCloudFilesManager::Load: unreadable number in group \""
                     << groupName << "\", key \"" << key << "\"; the default is used";
        return Number{};
    }
    return value;
}

// A stored preview that is there as anything but a regular file (a link, a named pipe), or in a
// folder that is a link, is not shown: the lists would read through it, or wait on the pipe.
bool MayShow(const QString& preview) {
    const QFileInfo info(preview);
    const QFileInfo folder(info.absolutePath());
    // A link whose target is gone also counts as not existing, so the second test keeps it from
    // passing as a folder that is simply absent.
    if (!folder.exists() && !folder.isSymLink()) {
        return true;  // shows as missing
    }
    const Zarvel::Core::OwnFolder own(info.absolutePath());
    const auto kind = own.KindOf(info.fileName());
    // An entry without a kind passes, as a missing folder does; a folder that did not open refuses
    // the preview whatever KindOf returned.
    return own.IsOpen() && (!kind || *kind == Zarvel::Core::OwnFolder::Kind::File);
}

// Reads what PreviewsText writes: three paths in the order of kPreviewOrder. Any other number of
// parts gives no previews at all, as with empty text, which splits into one part. A path that
// MayShow refuses costs only its own size.
FileInfo::PreviewsSet ParsePreviews(const std::string& text) {
    const QStringList parts = Text(text).split(kPreviewSeparator);
    FileInfo::PreviewsSet previews;
    if (parts.size() != static_cast<int>(std::size(kPreviewOrder))) {
        return previews;
    }
    for (int i = 0; i < parts.size(); ++i) {
        if (MayShow(parts[i])) {
            previews[kPreviewOrder[i]] = ioPath(parts[i].toStdString());
        }
    }
    return previews;
}

// A size without a path still keeps its place, since ParsePreviews knows sizes by position alone:
// a set with just a medium preview /p/m.png becomes ;/p/m.png; with both outer parts empty.
std::string PreviewsText(const FileInfo::PreviewsSet& previews) {
    if (previews.empty()) {
        return {};
    }
    QStringList parts;
    for (const auto size : kPreviewOrder) {
        const auto found = previews.find(size);
        parts << (found == previews.end() ? QString() : Text(found->second.utf8string()));
    }
    return parts.join(kPreviewSeparator).toStdString();
}

// The stored form of a record that carries cloud data.
Group ToGroup(const FileInfo& record, const FileInfo::CloudInfo& cloud) {
    Group group;
    // Without a local path both keys are left out, and load then leaves the record without a local
    // file.
    if (!record.GetPath().empty()) {
        group[kFilePath] = record.GetPath().utf8string();
        group[kLocalFileHash] = record.GetMd5Hash();
    }
    group[kFileHash] = cloud.GetMd5Hash();
    group[kLastSyncFileHash] = record.GetCloudHashBeforeChange();
    group[kFileName] = cloud.GetFileName();
    group[kIsPrivate] = cloud.IsPrivate() ? "1" : "0";
    group[kDownloadUrl] = cloud.GetDownloadUrl().toString().toStdString();
    group[kCreatedAt] = TimeText(cloud.GetCreatedAt());
    group[kModifiedTime] = TimeText(cloud.GetModifyTime());
    group[kLifetime] = std::to_string(cloud.GetLifeTime());
    group[kCloudSize] = std::to_string(cloud.GetSize());
    group[kPreviewPath] = PreviewsText(cloud.GetPreviewsSet());
    return group;
}

}  // namespace

// Readers use records alone; stored and removedIds serve the save. load expects an empty list,
// because it adds records without looking for ids already there.
struct ZarvelCloudFilesManager::Impl {
    std::shared_ptr<ICloudInfoStorage> storage;
    std::shared_ptr<IFileSystem> fileSystem;
    std::shared_ptr<IHashCalculator> hashCalculator;
    // Index 0 is the front. Ids are not checked for duplicates, so two records can share one, and
    // find then gives the one nearer the front.
    std::deque<std::shared_ptr<FileInfo>> records;
    // Ids taken off the list since the last save, whose groups the next save drops.
    std::set<std::string> removedIds;
    // What the store holds for each group this manager read or wrote, so unchanged groups
    // are not written again.
    std::map<std::string, Group> stored;
    QTimer saveTimer;

    // The pointer is borrowed from the list and is good only while the record stays there. Callers
    // turn null into an empty or default value, so index -1, or 3 in a list of three, is logged
    // and still answered.
    const FileInfo* recordAt(int index, const char* operation) const {
        if (index < 0 || static_cast<std::size_t>(index) >= records.size()) {
            LOG(ERROR) << "Zarvel::PDF::Cloud::ZarvelCloudFilesManager::" << operation << ": "
                       << "Invalid index requested: " << index << "; max index: " << records.size();
            return nullptr;
        }
        return records[static_cast<std::size_t>(index)].get();
    }

    std::deque<std::shared_ptr<FileInfo>>::iterator find(const std::string& id) {
        return std::find_if(records.begin(), records.end(),
                            [&](const std::shared_ptr<FileInfo>& record) { return record->GetId() == id; });
    }

    void load() {
        // The groups are kept exactly as read. Where load changes something, such as a cleaned
        // name, a defaulted number or a dropped path, the record no longer equals its group and
        // the next save rewrites it.
        stored = storage->GetAllSettings();
        // The map runs in ascending id order and each record goes to the front, so groups a, b, c
        // load as c, b, a.
        for (const auto& [id, group] : stored) {
            const auto size = ParseNumber<qulonglong>(id, group, kCloudSize, [](const QString& text, bool* ok) {
                return text.toULongLong(ok);
            });
            const auto isPrivate = ParseNumber<qlonglong>(id, group, kIsPrivate, [](const QString& text, bool* ok) {
                return text.toLongLong(ok);
            });
            const auto lifetime = ParseNumber<int>(id, group, kLifetime, [](const QString& text, bool* ok) {
                return text.toInt(ok);
            });
            // Names kept by earlier versions may still hold characters that do not show.
            const std::string name = ZarvelCloudManager::ShownFileName(Text(Value(group, kFileName))).toStdString();
            const FileInfo::CloudInfo cloud(id, name, size, isPrivate != 0,
                                            QUrl(Text(Value(group, kDownloadUrl)), QUrl::TolerantMode),
                                            ParseTime(Value(group, kCreatedAt)),
                                            ParseTime(Value(group, kModifiedTime)), lifetime,
                                            Value(group, kFileHash));
            auto record = std::make_shared<FileInfo>(cloud);
            // A record whose local file is gone stays in the list, but without path or previews.
            const ioPath path = fileSystem->GetCanonicalPath(ioPath(Value(group, kFilePath)));
            if (!path.empty() && fileSystem->Exists(path)) {
                // The saved hashes go in first, then the hash of the file as it is now. Swapped,
                // the record would end up with the saved hash even if the file changed between
                // runs.
                record->SetPath(path, Value(group, kLocalFileHash), Value(group, kLastSyncFileHash));
                record->SetPath(path, hashCalculator->GetHash(path));
                record->GetRedactableCloudInfo()->SetPreviewsSet(ParsePreviews(Value(group, kPreviewPath)));
            }
            records.push_front(std::move(record));
        }
    }

    void save() {
        // Matters when the destructor calls save while a delayed save is still pending.
        saveTimer.stop();
        // Removals come before the writes: if another record with the same id is still listed, the
        // loop below finds no stored copy and writes its group afresh.
        for (const std::string& id : removedIds) {
            storage->RemoveGroup(id);
            stored.erase(id);
        }
        removedIds.clear();
        for (const auto& record : records) {
            const auto cloud = record->GetCloudInfo();
            if (!cloud) {
                continue;  // the list holds cloud records only
            }
            const std::string id = record->GetId();
            Group group = ToGroup(*record, *cloud);
            const auto previous = stored.find(id);
            if (previous != stored.end() && previous->second == group) {
                continue;
            }
            // Written whole: a key this record no longer has must not survive from earlier.
            storage->RemoveGroup(id);
            for (const auto& [key, value] : group) {
                storage->Set(id, key, value);
            }
            stored[id] = std::move(group);
        }
    }
};

// The three helpers must be set before load, which uses them all. Loading starts no timer, so
// corrections made by load wait for the first change or for destruction.
ZarvelCloudFilesManager::ZarvelCloudFilesManager(const std::shared_ptr<ICloudInfoStorage>& storage,
                                                 const std::shared_ptr<IFileSystem>& fileSystem,
                                                 const std::shared_ptr<IHashCalculator>& hashCalculator)
    : d(std::make_unique<Impl>()) {
    d->storage = storage;
    d->fileSystem = fileSystem;
    d->hashCalculator = hashCalculator;
    d->saveTimer.setSingleShot(true);
    d->saveTimer.setInterval(kSaveDelayMs);
    connect(&d->saveTimer, &QTimer::timeout, this, [this] { d->save(); });
    d->load();
}

// Writes changes whose delay has not run out yet; d still exists while this body runs.
ZarvelCloudFilesManager::~ZarvelCloudFilesManager() { d->save(); }

void ZarvelCloudFilesManager::SetImageGetCallback(const ImageGetCallback&) {}

std::string ZarvelCloudFilesManager::GetIdByPath(const ioPath& path) {
    const ioPath canonical = d->fileSystem->GetCanonicalPath(path);
    // Stops here because a record whose local file is gone has an empty canonical path too, and
    // the two would compare equal.
    if (canonical.empty()) {
        return {};
    }
    for (const auto& record : d->records) {
        // Both sides are made canonical, so two spellings of one path match.
        if (!record->GetPath().empty() && d->fileSystem->GetCanonicalPath(record->GetPath()) == canonical) {
            return record->GetId();
        }
    }
    return {};
}

void ZarvelCloudFilesManager::Add(const std::shared_ptr<FileInfo>& file) {
    if (!file) {
        throw std::exception();
    }
    d->records.push_front(file);
    // An id added again before the save is no longer a pending removal.
    d->removedIds.erase(file->GetId());
    // Starting a running timer restarts it, so changes at 0 and 200 ms lead to one save at 500 ms.
    d->saveTimer.start();
    emit FileAdded(file);
    emit FileAdded();
}

void ZarvelCloudFilesManager::Remove(const std::shared_ptr<FileInfo>& file) {
    if (!file) {
        throw std::exception();
    }
    const std::string id = file->GetId();
    // Done before the search, so the stored group goes even when the list has no such record; in
    // that case no signal follows.
    if (file->GetCloudInfo()) {
        d->storage->RemoveGroup(id);
        d->stored.erase(id);
    }
    const auto found = d->find(id);
    if (found == d->records.end()) {
        return;
    }
    d->removedIds.insert(id);
    d->records.erase(found);
    d->saveTimer.start();
    emit FileRemoved(std::shared_ptr<const FileInfo>(file));
    emit FileRemoved();
}

void ZarvelCloudFilesManager::Rename(const QStringList&, const QString&) {}

void ZarvelCloudFilesManager::Clear() {}

void ZarvelCloudFilesManager::Update(const std::shared_ptr<const FileInfo>& file) {
    if (!file) {
        return;
    }
    const auto found = d->find(file->GetId());
    if (found == d->records.end()) {
        return;
    }
    FileInfo& stored = **found;
    // The file must carry cloud data here, since value() throws on an empty optional.
    stored.UpdateCloudInfo(file->GetCloudInfo().value());
    const ioPath canonical = d->fileSystem->GetCanonicalPath(file->GetPath());
    const std::string md5 = d->hashCalculator->GetHash(canonical);
    // The hash is compared as well as the path, to notice a file whose contents changed in place.
    if (stored.GetPath() != file->GetPath() || stored.GetMd5Hash() != md5) {
        stored.SetPath(canonical, md5);
    }
    const FileInfo::PreviewsSet previews = file->GetPreviewsSet();
    // An empty set means nothing new to show, so it is not passed on.
    if (!previews.empty() && stored.GetPreviewsSet() != previews) {
        stored.SetPreviewsSet(previews);
    }
    stored.SetIsSyncingInProgress(file->IsSyncingInProgress());
    d->saveTimer.start();
    const std::string id = stored.GetId();
    emit FileUpdated(id);
    // Listeners are told twice, by id and by list position: the third record gives 2.
    emit FileUpdated(static_cast<int>(found - d->records.begin()));
}

int ZarvelCloudFilesManager::FilesCount() const { return static_cast<int>(d->records.size()); }

int ZarvelCloudFilesManager::Limit() const { return 0; }

// Unlike Add, which shares the object, this returns a new FileInfo copied from the record; changes
// to it are brought back through Update.
std::shared_ptr<FileInfo> ZarvelCloudFilesManager::GetFileInfo(const QString& id) {
    const auto found = d->find(id.toStdString());
    return found == d->records.end() ? nullptr : std::make_shared<FileInfo>(**found);
}

QString ZarvelCloudFilesManager::GetDocumentName(int index) {
    const FileInfo* record = d->recordAt(index, "GetDocumentName");
    return record && record->GetCloudInfo() ? Text(record->GetCloudInfo()->GetFileName()) : QString();
}

QMap<QString, QVariant> ZarvelCloudFilesManager::GetPreviewsSet(int index) {
    QMap<QString, QVariant> previews;
    const FileInfo* record = d->recordAt(index, "GetPreviewsSet");
    if (!record || !record->GetCloudInfo()) {
        return previews;
    }
    for (const auto& [size, path] : record->GetCloudInfo()->GetPreviewsSet()) {
        previews.insert(Text(FileInfo::previewSizetoString(size)),
                        QVariant(QUrl::fromLocalFile(Text(path.utf8string()))));
    }
    return previews;
}

QString ZarvelCloudFilesManager::GetDocumentId(int index) {
    const FileInfo* record = d->recordAt(index, "GetDocumentId");
    return record ? Text(record->GetId()) : QString();
}

QString ZarvelCloudFilesManager::GetDocumentPath(int index) {
    const FileInfo* record = d->recordAt(index, "GetDocumentPath");
    return record ? Text(record->GetPath().utf8string()) : QString();
}

QDateTime ZarvelCloudFilesManager::GetModifiedDateTime(int index) {
    const FileInfo* record = d->recordAt(index, "GetModifiedDateTime");
    return record && record->GetCloudInfo() ? record->GetCloudInfo()->GetModifyTime() : QDateTime();
}

int ZarvelCloudFilesManager::GetDocumentState(int index) const {
    const FileInfo* record = d->recordAt(index, "GetDocumentState");
    return record ? record->GetCloudStatus() : FileInfo::Error;
}

qint64 ZarvelCloudFilesManager::GetFileSize(int index) const {
    const FileInfo* record = d->recordAt(index, "GetFileSize");
    if (!record) {
        return 0;
    }
    // With a local size of 0 and a cloud size of 2048 the result is 2048; without cloud data it
    // stays 0.
    if (record->GetSize() != 0 || !record->GetCloudInfo()) {
        return static_cast<qint64>(record->GetSize());
    }
    return static_cast<qint64>(record->GetCloudInfo()->GetSize());
}

}  // namespace Zarvel::PDF::Cloud
