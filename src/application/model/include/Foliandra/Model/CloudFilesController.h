#pragma once

#include <Foundation/ioPath.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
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
namespace Cloud {
class AbstractCloudManager;
}
namespace Settings {
class ICloudAccountSettings;
}

// The application side of the user's cloud documents: owns the model of the cloud list, turns
// the start page's requests into cloud requests, keeps the records up to date with their results
// and keeps local and cloud copies in step ("cloudAutoSync" uploads saved documents and fetches
// new cloud ones).
class CloudFilesController : public QObject {
    Q_OBJECT
public:
    CloudFilesController(const std::shared_ptr<AbstractFileManager>& files,
                         const std::shared_ptr<Cloud::AbstractCloudManager>& cloud,
                         const std::shared_ptr<const Settings::ICloudAccountSettings>& settings,
                         const std::shared_ptr<IFileSystem>& fileSystem,
                         const std::shared_ptr<IHashCalculator>& hashCalculator, QObject* parent = nullptr);
    ~CloudFilesController() override;

    // Publishes "cloudFilesModel", then "cloudFilesController".
    void AttachToQmlEngine(QQmlApplicationEngine* engine);
    QPointer<FilesModel> GetModel() const;

    // Merges one record into the list, keeping the stored local side. Throws on null.
    void AddFile(const std::shared_ptr<FileInfo>& file);
    // Makes the list equal to the given cloud list; an empty list empties it.
    void AddFiles(const QList<std::shared_ptr<FileInfo>>& files);
    // These touch the list only, never the cloud or the disk.
    void ClearFiles();
    void RemoveFile(const std::shared_ptr<FileInfo>& file);
    void RemoveFiles(const QList<std::shared_ptr<FileInfo>>& files);
    void RenameFiles(const QStringList& paths, const QString& newName);

    // Refreshes the saved document's record; with "cloudAutoSync" on it goes to the cloud.
    void FileSaved(const ioPath& path);

    // The path for a copy of the file with the next free number: "report(4).pdf" beside
    // "report(3).pdf".
    static QString MakeCopyFileName(const QString& path);

    // The upload or synchronisation that waited for a sign-in is dropped (the sign-in was not made).
    void DropActionAwaitingSignIn();

    // openFiles and removeFiles may be called from any thread. Signed out, uploadFiles and
    // syncFiles emit SignInRequired and run again once the cloud is signed in.
    Q_INVOKABLE void openFiles(QStringList ids);
    Q_INVOKABLE void removeFiles(QStringList ids);
    Q_INVOKABLE void uploadFiles(QList<QUrl> urls);
    Q_INVOKABLE void downloadFiles(QStringList ids);
    Q_INVOKABLE void syncFiles(const QStringList& ids);
    // Stops the downloads of these documents that were asked for here and have not ended; the
    // target stays as it was before.
    Q_INVOKABLE void cancelDownloads(QStringList ids);

signals:
    void uploadProgressValueUpdated(const QString& filePath, int value);
    void downloadProgressValueUpdated(const QString& id, int value);
    void UploadStarted(const QString& filePath);
    void OpenFile(QString file);
    void CloseFile(const QString& file);
    void SignInRequired();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF
