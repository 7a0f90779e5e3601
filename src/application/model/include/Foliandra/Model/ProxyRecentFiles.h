#pragma once

#include <Docfila/FileInfo.h>
#include <Facetta/AbstractFileManager.h>
#include <Foliandra/Utils/DelayedWrite.h>

#include <deque>
#include <memory>
#include <string>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF {

// The start page's one list of recent documents, local and cloud mixed, newest first. It keeps
// only the order of record ids ("recentFilesOrder") and looks every id up in the local list
// first, then the cloud list. Ids that neither list resolves are dropped. A local document that
// was uploaded turns into its cloud record; a cloud document that leaves the cloud falls back
// to its local copy. The cloud list may be null (no cloud storage).
class ProxyRecentFiles : public AbstractFileManager {
    Q_OBJECT
public:
    ProxyRecentFiles(const std::shared_ptr<AbstractFileManager>& localFiles,
                     const std::shared_ptr<AbstractFileManager>& cloudFiles,
                     const std::shared_ptr<App::ISettingsManager>& settings);
    ~ProxyRecentFiles() override;

    void SetImageGetCallback(const ImageGetCallback& callback) override;
    // Empty for an empty path or one where no file exists.
    std::string GetIdByPath(const ioPath& path) override;
    // Moves the document to the front.
    void Add(const std::shared_ptr<FileInfo>& file) override;
    // Takes the entry out; a cloud document stays in the cloud list.
    void Remove(const std::shared_ptr<FileInfo>& file) override;
    // Renames in the local list only; the order keeps its ids.
    void Rename(const QStringList& paths, const QString& newName) override;
    // Empties the order and the local list, not the cloud list.
    void Clear() override;
    void Update(const std::shared_ptr<const FileInfo>& file) override;
    int FilesCount() const override;
    int Limit() const override;
    std::shared_ptr<FileInfo> GetFileInfo(const QString& id) override;
    QString GetDocumentName(int index) override;
    QMap<QString, QVariant> GetPreviewsSet(int index) override;
    QString GetDocumentId(int index) override;
    QString GetDocumentPath(int index) override;
    QDateTime GetModifiedDateTime(int index) override;
    // 4 for an invalid index or an unknown id.
    int GetDocumentState(int index) const override;
    qint64 GetFileSize(int index) const override;

private:
    void Load();
    void Save();
    std::shared_ptr<FileInfo> Lookup(const std::string& id) const;
    std::shared_ptr<FileInfo> RecordAt(int index) const;
    std::string CloudIdByPath(const ioPath& path) const;
    // Takes the id out of the order; true when it was there.
    bool Take(const std::string& id);
    void DropUnresolved();
    void Changed();

    void OnCloudFileAdded(const std::shared_ptr<FileInfo>& file);
    void OnCloudFileRemoved(const std::shared_ptr<const FileInfo>& file);
    void OnCloudFileUpdated(const std::string& id);

    std::deque<std::string> order_;
    std::shared_ptr<AbstractFileManager> localFiles_;
    std::shared_ptr<AbstractFileManager> cloudFiles_;
    std::shared_ptr<App::ISettingsManager> settings_;
    Util::DelayedWrite delayedSave_;
};

}  // namespace Zarvel::PDF
