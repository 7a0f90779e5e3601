#pragma once

#include <Facetta/AbstractFileManager.h>

#include <memory>

namespace Zarvel::PDF {
class IFileSystem;
class IHashCalculator;
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::Cloud {

class ICloudInfoStorage;

// The user's cloud documents, newest first, one record per cloud file with its local copy when
// there is one. Kept in the record store: loaded when made, written a moment after each change
// and when destroyed. Every group is rewritten whole, so a record keeps no stale local path.
class ZarvelCloudFilesManager : public AbstractFileManager {
    Q_OBJECT
public:
    // The wait after a change before the records are written.
    static constexpr int kSaveDelayMs = 300;

    ZarvelCloudFilesManager(const std::shared_ptr<ICloudInfoStorage>& storage,
                            const std::shared_ptr<IFileSystem>& fileSystem,
                            const std::shared_ptr<IHashCalculator>& hashCalculator);
    ~ZarvelCloudFilesManager() override;

    void SetImageGetCallback(const ImageGetCallback& callback) override;
    // Empty for a path where no file exists; records whose local file is gone never match.
    std::string GetIdByPath(const ioPath& path) override;
    // At the front; the record object is shared with the caller. Throws on null.
    void Add(const std::shared_ptr<FileInfo>& file) override;
    // The front record with that id; its stored group goes at once. Throws on null.
    void Remove(const std::shared_ptr<FileInfo>& file) override;
    void Rename(const QStringList& paths, const QString& newName) override;
    void Clear() override;
    // Merges cloud data, local file and previews into the stored record with that id.
    void Update(const std::shared_ptr<const FileInfo>& file) override;
    int FilesCount() const override;
    int Limit() const override;
    std::shared_ptr<FileInfo> GetFileInfo(const QString& id) override;
    QString GetDocumentName(int index) override;
    QMap<QString, QVariant> GetPreviewsSet(int index) override;
    QString GetDocumentId(int index) override;
    QString GetDocumentPath(int index) override;
    QDateTime GetModifiedDateTime(int index) override;
    int GetDocumentState(int index) const override;
    // The local size, or the cloud size while the local one is 0.
    qint64 GetFileSize(int index) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::Cloud
