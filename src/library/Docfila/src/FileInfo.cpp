/*
 * Keeps the record of a document that may exist as a local file, as a cloud entry or as both, and
 * derives its status by comparing MD5s. Three hashes decide: the local one, the cloud one and the
 * hash before change, which is the MD5 at which both sides last agreed unless a caller passes
 * another. SetPath recomputes the status when the local side changes, UpdateCloudInfo when the
 * cloud side does. The local MD5 can be left to be computed on first use.
 */
#include <Docfila/FileInfo.h>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace Zarvel::PDF {

// Held through a shared pointer, so copies of a record share one computation and its result.
struct FileInfo::LaterMd5 {
    std::once_flag once;
    std::function<std::string()> compute;
    std::string value;
};

FileInfo::CloudInfo::CloudInfo(const std::string& id, const std::string& fileName,
                               std::uint64_t size, bool isPrivate, const QUrl& downloadUrl,
                               const QDateTime& createdAt, const QDateTime& modifyTime,
                               int lifeTime, const std::string& md5)
    : id_(id),
      fileName_(fileName),
      size_(size),
      isPrivate_(isPrivate),
      downloadUrl_(downloadUrl),
      createdAt_(createdAt),
      modifyTime_(modifyTime),
      lifeTime_(lifeTime),
      md5_(md5) {}

// An absent size throws here, while the FileInfo method of the same name returns an empty path.
ioPath FileInfo::CloudInfo::GetPreviewPathBySize(PreviewSize size) const {
    const auto found = previews_.find(size);
    if (found == previews_.end()) {
        throw std::out_of_range("invalid map<K, T> key");
    }
    return found->second;
}

void FileInfo::CloudInfo::SetPreviewPathBySize(const ioPath& path, PreviewSize size) {
    previews_[size] = path;
}

FileInfo::FileInfo(const ioPath& path, const std::string& md5)
    : status_(NotOnCloud),
      localId_(path.utf8string()),
      path_(path),
      md5_(md5),
      size_(path.file_size()) {
    modifyTime_.setSecsSinceEpoch(path.last_write_time());
}

FileInfo::FileInfo(const ioPath& path, std::function<std::string()> md5) : FileInfo(path, std::string()) {
    laterMd5_ = std::make_shared<LaterMd5>();
    laterMd5_->compute = std::move(md5);
}

std::string FileInfo::GetMd5Hash() const {
    if (!laterMd5_) {
        return md5_;
    }
    // Concurrent first callers wait for one computation. Moving the function out releases what it
    // captured as soon as it has run.
    std::call_once(laterMd5_->once, [this] { laterMd5_->value = std::exchange(laterMd5_->compute, nullptr)(); });
    return laterMd5_->value;
}

FileInfo::FileInfo(const CloudInfo& info) : status_(Download) { UpdateCloudInfo(info); }

// The flag only covers the stored status, which shows again once the flag is cleared. Decisions in
// SetPath and UpdateCloudInfo use the stored one.
FileInfo::CloudStatus FileInfo::GetCloudStatus() const { return syncing_ ? Syncing : status_; }

std::string FileInfo::GetId() const { return cloudInfo_ ? cloudInfo_->id_ : localId_; }

ioPath FileInfo::GetPreviewPathBySize(PreviewSize size) const {
    const auto found = previews_.find(size);
    return found == previews_.end() ? ioPath() : found->second;
}

void FileInfo::SetPreviewPathBySize(const ioPath& path, PreviewSize size) {
    previews_[size] = path;
}

std::optional<const FileInfo::CloudInfo> FileInfo::GetCloudInfo() const {
    if (!cloudInfo_) {
        return std::nullopt;
    }
    return *cloudInfo_;
}

void FileInfo::SetPath(const ioPath& path, const std::string& md5) {
    path_ = path;
    localId_ = path.utf8string();
    if (cloudInfo_) {
        const std::string& cloudMd5 = cloudInfo_->md5_;
        if (path_.empty()) {
            status_ = Download;
        } else if (md5 == cloudMd5) {
            // Tested before the unchanged case, so a file that kept its MD5 still becomes Synced
            // if the cloud now has the same.
            status_ = Synced;
            hashBeforeChange_ = md5;
        } else if (md5 == GetMd5Hash()) {
            // The local file did not change: the status stays.
        } else if (hashBeforeChange_ == cloudMd5) {
            // Only the local side moved: with a before the change, a in the cloud and n as the new
            // MD5, the local file is the newer one.
            status_ = Upload;
        } else {
            status_ = Error;
        }
    }
    // The MD5 is taken before the file is queried, so it is replaced on every way out.
    md5_ = md5;
    // Dropped only after the comparison above, which may still need the old MD5.
    laterMd5_.reset();
    if (!path_.empty()) {
        size_ = path_.file_size();
        modifyTime_.setSecsSinceEpoch(path_.last_write_time());
    }
}

void FileInfo::SetPath(const ioPath& path, const std::string& md5,
                       const std::string& hashBeforeChange) {
    // If the new MD5 equals the cloud's, the call below replaces this value with it.
    hashBeforeChange_ = hashBeforeChange;
    SetPath(path, md5);
}

bool FileInfo::UpdateCloudInfo(const CloudInfo& info) {
    const bool firstLink = !cloudInfo_;
    cloudInfo_ = info;
    const std::string& cloudMd5 = cloudInfo_->md5_;
    if (firstLink) {
        localId_ = info.id_;
        if (path_.empty()) {
            status_ = Download;
        } else if (GetMd5Hash() == cloudMd5) {
            status_ = Synced;
            hashBeforeChange_ = cloudMd5;
        } else {
            // The hash before change is not consulted on a first link, so differing MD5s cannot
            // become Upload here.
            status_ = Error;
        }
        return true;
    }
    if (GetMd5Hash() == cloudMd5) {
        status_ = Synced;
        hashBeforeChange_ = cloudMd5;
    } else if (status_ == Synced || path_.empty()) {
        // A Synced record has no local edit to lose, and one without a path has no local file, so
        // the cloud's version wins.
        status_ = Download;
    } else if (hashBeforeChange_ == cloudMd5) {
        status_ = Upload;
    } else {
        status_ = Error;
    }
    // From the second update on, true means the file is to be downloaded; a first link returns
    // true whatever the status.
    return status_ == Download;
}

std::string FileInfo::previewSizetoString(PreviewSize size) {
    switch (size) {
        case Small:
            return "Small";
        case Medium:
            return "Medium";
        case Large:
            return "Large";
    }
    return "Unknown";
}

}  // namespace Zarvel::PDF
