#pragma once

#include <Facetta/PreviewSizes.h>
#include <Foundation/ioPath.h>

#include <QDateTime>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Zarvel::PDF {

// The record of one document as every document list knows it: the local file and, once the
// document is known to the cloud storage, its cloud side. The synchronisation state follows
// from the local MD5, the cloud MD5 and the cloud MD5 that both last had in common.
class FileInfo : public PreviewSizes {
public:
    // Same numbers as the QML `documentStates`.
    enum CloudStatus : std::int32_t {
        Synced = 0,
        Download = 1,
        Upload = 2,
        Syncing = 3,  // only reported while a transfer runs, never stored
        Error = 4,
        NotOnCloud = 5,
    };

    using PreviewsSet = std::map<PreviewSize, ioPath>;

    // The file a document was read from, as the read found it: which file the record stands
    // for, whatever its name leads to by the time the record is listed.
    struct ReadFile {
        unsigned long long device = 0;
        unsigned long long inode = 0;
    };

    class CloudInfo {
    public:
        CloudInfo(const std::string& id, const std::string& fileName, std::uint64_t size,
                  bool isPrivate, const QUrl& downloadUrl, const QDateTime& createdAt,
                  const QDateTime& modifyTime, int lifeTime, const std::string& md5);

        std::string GetFileName() const { return fileName_; }
        std::uint64_t GetSize() const { return size_; }
        bool IsPrivate() const { return isPrivate_; }
        QUrl GetDownloadUrl() const { return downloadUrl_; }
        QDateTime GetCreatedAt() const { return createdAt_; }
        QDateTime GetModifyTime() const { return modifyTime_; }
        int GetLifeTime() const { return lifeTime_; }
        std::string GetMd5Hash() const { return md5_; }
        void SetMd5Hash(const std::string& md5) { md5_ = md5; }

        PreviewsSet GetPreviewsSet() const { return previews_; }
        void SetPreviewsSet(const PreviewsSet& previews) { previews_ = previews; }
        // Throws std::out_of_range when there is no preview of that size.
        ioPath GetPreviewPathBySize(PreviewSize size) const;
        void SetPreviewPathBySize(const ioPath& path, PreviewSize size);

    private:
        friend class FileInfo;  // reads the id, which has no getter of its own

        std::string id_;
        std::string fileName_;
        std::uint64_t size_;
        bool isPrivate_;
        QUrl downloadUrl_;
        QDateTime createdAt_;
        QDateTime modifyTime_;
        std::int32_t lifeTime_;
        std::string md5_;
        PreviewsSet previews_;
    };

    // A local document: NotOnCloud, size and time read from the file.
    FileInfo(const ioPath& path, const std::string& md5);
    // The same, with the MD5 computed by md5 when it is first asked for (a list of many large
    // files is loaded without reading them).
    FileInfo(const ioPath& path, std::function<std::string()> md5);
    // A document that exists only in the cloud: Download, no local path.
    explicit FileInfo(const CloudInfo& info);
    FileInfo(const FileInfo&) = default;
    FileInfo& operator=(const FileInfo&) = default;
    virtual ~FileInfo() = default;

    // Syncing while a transfer runs, else the stored status.
    CloudStatus GetCloudStatus() const;
    bool IsSyncingInProgress() const { return syncing_; }
    void SetIsSyncingInProgress(bool syncing) { syncing_ = syncing; }

    // The cloud id once a cloud side is attached, else the local path as UTF-8.
    std::string GetId() const;
    ioPath GetPath() const { return path_; }
    std::string GetFileName() const { return path_.filename().utf8string(); }
    std::string GetMd5Hash() const;
    std::string GetCloudHashBeforeChange() const { return hashBeforeChange_; }
    std::uint64_t GetSize() const { return size_; }
    QDateTime GetModifyTime() const { return modifyTime_; }
    void SetModifyTime(const QDateTime& time) { modifyTime_ = time; }

    PreviewsSet GetPreviewsSet() const { return previews_; }
    void SetPreviewsSet(const PreviewsSet& previews) { previews_ = previews; }
    // An empty path when there is no preview of that size.
    ioPath GetPreviewPathBySize(PreviewSize size) const;
    void SetPreviewPathBySize(const ioPath& path, PreviewSize size);

    // None for a record made from a name alone: its file is the one the name leads to.
    const std::optional<ReadFile>& GetReadFile() const { return readFile_; }
    void SetReadFile(const std::optional<ReadFile>& file) { readFile_ = file; }

    std::optional<const CloudInfo> GetCloudInfo() const;
    // For edits in place; they do not recompute the status.
    std::optional<CloudInfo>& GetRedactableCloudInfo() { return cloudInfo_; }

    // A new local file and its MD5; recomputes the status.
    void SetPath(const ioPath& path, const std::string& md5);
    // Stores the cloud MD5 the local file is based on, then does the two-argument form.
    void SetPath(const ioPath& path, const std::string& md5, const std::string& hashBeforeChange);
    // Attaches or replaces the cloud side and recomputes the status. True when there was no
    // cloud side before, or when the document now has to be downloaded.
    bool UpdateCloudInfo(const CloudInfo& info);

    // "Small", "Medium", "Large", else "Unknown".
    static std::string previewSizetoString(PreviewSize size);

private:
    struct LaterMd5;

    CloudStatus status_;
    bool syncing_ = false;
    std::string localId_;
    ioPath path_;
    PreviewsSet previews_;
    std::string md5_;
    std::shared_ptr<LaterMd5> laterMd5_;  // while md5_ is still to be computed; copies share it
    std::string hashBeforeChange_;
    std::uint64_t size_ = 0;
    QDateTime modifyTime_;
    std::optional<CloudInfo> cloudInfo_;
    std::optional<ReadFile> readFile_;
};

}  // namespace Zarvel::PDF
