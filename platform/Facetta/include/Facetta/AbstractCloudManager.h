/*
 * Declares the abstract interface between the program and a cloud storage service. The operations
 * return nothing; a caller connects to the signals first, then calls, and learns the result from
 * the matching group of signals. Transfers, the file list, the quota and previews each have
 * started, finished, canceled and error signals, while removal has only a finished and an error
 * one. Uploads are followed by local path, the other file operations by their record.
 */
#pragma once

#include <Facetta/AbstractFileManager.h>
#include <Facetta/PreviewSizes.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

namespace Zarvel::PDF::Cloud {

// The program's cloud storage: signing in, transfers, the list of cloud documents, previews and
// the quota. Every outcome is a signal, emitted on the caller's thread; operations called while
// signed out only emit AuthorizationRequired. Sizes and quotas are bytes.
class AbstractCloudManager : public QObject {
    Q_OBJECT
public:
    using Record = std::shared_ptr<FileInfo>;
    using ConstRecord = std::shared_ptr<const FileInfo>;
    using Records = QList<std::shared_ptr<FileInfo>>;
    using PreviewSize = PreviewSizes::PreviewSize;

    // Registers the types that the signals carry, so queued connections can deliver them.
    explicit AbstractCloudManager(QObject* parent = nullptr);
    ~AbstractCloudManager() override;

    virtual void Authorization(const QString& token) = 0;
    virtual void Logout() = 0;
    // The three overloads are separate pure virtuals, so a concrete class has to implement each of
    // them.
    virtual void Upload(const std::shared_ptr<FileInfo>& file) = 0;
    virtual void Upload(const QString& path) = 0;
    virtual void Upload(const QList<QString>& paths) = 0;
    virtual void Download(const std::shared_ptr<FileInfo>& file, const QString& folder) = 0;
    virtual void Download(const QList<std::shared_ptr<FileInfo>>& files, const QString& folder) = 0;
    virtual void RetrieveFilesList() = 0;
    virtual void RemoveFile(const std::shared_ptr<FileInfo>& file) = 0;
    // Takes the path, as the upload signals do, whereas a download is cancelled by its record.
    virtual void CancelUploading(const QString& path) = 0;
    virtual void CancelDownloading(const std::shared_ptr<FileInfo>& file) = 0;
    // The figures arrive through RetrievingUserQuotaFinished.
    virtual void UserQuota() = 0;
    // The signals for a started, finished or failed preview carry the size category back, but not
    // the pixel size.
    virtual void RetrieveFilePreview(const std::shared_ptr<FileInfo>& file, PreviewSizes::PreviewSize size,
                                     const QSize& pixels) = 0;

signals:
    void AuthorizationRequired();
    void AuthorizationCompleted();
    void AuthorizationFailed();
    void LoggedOut();

    void UploadingStarted(const QString& path);
    void UploadingProgressValueChanged(const QString& path, int value);
    // Unlike the other upload signals this one carries the record, not the path, so a listener
    // that tracks uploads by path has to match the two itself.
    void UploadingFinished(const std::shared_ptr<FileInfo>& file);
    void UploadingCanceled(const QString& path);
    void UploadingFileRequestError(const QString& path, const QString& text);

    void DownloadingStarted(const std::shared_ptr<FileInfo>& file);
    // A pointer to const is a different meta type from the plain record pointer; a queued
    // connection needs the exact type registered.
    void DownloadingProgressValueChanged(const std::shared_ptr<const FileInfo>& file, int value);
    void DownloadingFinished(const std::shared_ptr<const FileInfo>& file);
    void DownloadingCanceled(const std::shared_ptr<const FileInfo>& file);
    void DownloadingFileRequestError(const std::shared_ptr<const FileInfo>& file, const QString& text);

    void RetrievingFilesListStarted();
    void RetrievingFilesListFinished(const QList<std::shared_ptr<FileInfo>>& files);
    void RetrievingFilesListCanceled();
    void RetrievingFilesListErrorRequested(const QString& text);

    void RetrievingUserQuotaStarted();
    // Both numbers have the same type, so swapped arguments would compile unnoticed: used comes
    // first, then the limit.
    void RetrievingUserQuotaFinished(qint64 used, qint64 limit);
    void RetrievingUserQuotaCanceled();
    void RetrievingUserQuotaErrorRequested(const QString& text);

    void RetrieveFilePreviewStarted(const std::shared_ptr<FileInfo>& file, PreviewSizes::PreviewSize size);
    void RetrieveFilePreviewFinished(const std::shared_ptr<FileInfo>& file, PreviewSizes::PreviewSize size);
    // Carries no size, so a listener that asked for several sizes of one file cannot tell from it
    // which one was cancelled.
    void RetrieveFilePreviewCanceled(const std::shared_ptr<const FileInfo>& file);
    void RetrieveFilePreviewError(const std::shared_ptr<const FileInfo>& file, PreviewSizes::PreviewSize size,
                                  const QString& text);

    void RemoveFileFinished(const std::shared_ptr<FileInfo>& file);
    void RemovingFileError(const std::shared_ptr<const FileInfo>& file, const QString& text);
};

}  // namespace Zarvel::PDF::Cloud

// Has to stay outside the namespace, because the macro specialises a Qt template that lives in
// Qt's own scope.
Q_DECLARE_METATYPE(QList<std::shared_ptr<Zarvel::PDF::FileInfo>>)
