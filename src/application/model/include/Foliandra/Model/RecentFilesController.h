#pragma once

#include <Pagiron/FileIdentity.h>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <memory>

class QQmlApplicationEngine;

namespace Zarvel::PDF {

class AbstractFileManager;
class FileInfo;
class FilesModel;
class IFileSystem;
class IHashCalculator;

// Turns paths into document records for the recent-files list and owns the model that the
// start page shows as "recentFilesModel".
class RecentFilesController : public QObject {
    Q_OBJECT
public:
    RecentFilesController(const std::shared_ptr<AbstractFileManager>& files,
                          const std::shared_ptr<IHashCalculator>& hashCalculator,
                          const std::shared_ptr<IFileSystem>& fileSystem, QObject* parent = nullptr);
    ~RecentFilesController() override;

    // `file` is the one the document was read from, where known: the entry stands for that
    // file, whatever the name leads to by now.
    void AddRecentFile(const QString& path, const FileIdentity& file = {});
    // Each entry is a path, or the id of a row without a local file.
    void RemoveFromRecent(const QStringList& paths);
    void RemoveFromRecent(const QUrl& url);
    void RenameRecentFiles(const QStringList& paths, const QString& newName);
    void ClearRecentFiles();
    // Shows the document as syncing.
    void OnUploadStarted(const QString& path);

    void AttachToQmlEngine(QQmlApplicationEngine* engine) const;
    QPointer<FilesModel> GetModel() const;

private:
    std::shared_ptr<FileInfo> MakeRecord(const QString& path) const;

    std::shared_ptr<AbstractFileManager> files_;
    std::shared_ptr<IHashCalculator> hashCalculator_;
    std::shared_ptr<IFileSystem> fileSystem_;
    FilesModel* model_;
};

}  // namespace Zarvel::PDF
