#pragma once

#include <Docfila/FileInfo.h>
#include <Facetta/AbstractFileManager.h>
#include <Foundation/NotNull.h>

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

namespace Zarvel::App {
class ISettingsManager;
}

namespace Zarvel::PDF {

class IFileSystem;
class IHashCalculator;

// The recently opened documents, newest first and up to a limit, each with a PNG preview in a
// folder of its own. The list is kept in the settings value "recentFiles" and written after
// every change, so a crash loses nothing.
class ImagedFileManager : public AbstractFileManager {
    Q_OBJECT
public:
    ImagedFileManager(NotNull<std::shared_ptr<App::ISettingsManager>> settings,
                      NotNull<std::shared_ptr<IHashCalculator>> hashCalculator,
                      NotNull<std::shared_ptr<IFileSystem>> fileSystem, std::uint64_t limit);
    ~ImagedFileManager() override;

    // Hands done the preview of the document at path, later; a null image means none.
    using PreviewRequest = std::function<void(const QString& path, std::function<void(QImage)> done)>;

    // The image callback draws on the calling thread, inside Add.
    void SetImageGetCallback(const ImageGetCallback& callback) override;
    // A preview request may draw elsewhere and answer later on the GUI thread: Add returns
    // before the drawing. Replaces the image callback.
    void SetPreviewRequest(PreviewRequest request);
    std::string GetIdByPath(const ioPath& path) override;
    // Moves an existing record of the document to the front; drops the oldest past the limit.
    // The record is listed and stored at once; its preview is asked for then, and its PNG file
    // follows once drawn and encoded (FileUpdated with its index). A null record throws std::exception.
    void Add(const std::shared_ptr<FileInfo>& file) override;
    // A null record throws std::exception.
    void Remove(const std::shared_ptr<FileInfo>& file) override;
    // Renames the listed recent documents on disk to newName, newName(1), … in their folders.
    void Rename(const QStringList& paths, const QString& newName) override;
    void Clear() override;
    // Takes only the syncing flag of the record.
    void Update(const std::shared_ptr<const FileInfo>& file) override;
    int FilesCount() const override;
    int Limit() const override;
    std::shared_ptr<FileInfo> GetFileInfo(const QString& id) override;
    QString GetDocumentName(int index) override;
    QMap<QString, QVariant> GetPreviewsSet(int index) override;
    QString GetDocumentId(int index) override;
    QString GetDocumentPath(int index) override;
    QDateTime GetModifiedDateTime(int index) override;
    // Always 4 (FileInfo::Error), for any index: recent documents carry no cloud state.
    int GetDocumentState(int index) const override;
    qint64 GetFileSize(int index) const override;

private:
    void EncodePreview(const std::shared_ptr<FileInfo>& file, const QString& documentPath, const QString& previewPath,
                       std::uint64_t preview, const QImage& image);
    void PreviewWritten(const QString& documentPath, const QString& previewPath, std::uint64_t preview, bool written);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::PDF
