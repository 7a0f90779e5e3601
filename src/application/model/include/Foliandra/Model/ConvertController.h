#pragma once

#include <Facetta/AbstractConverter.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace Zarvel::PDF {
class IDocumentRegistry;
class IDocumentInteractions;
namespace Service {
class IMergeWorker;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::Convertation {

class ConvertationStatisticsController;

// Turns a list of files into files of one target format: picks a converter per file (the
// conversion service, the PDF copier, the image converter, in that order), runs one task per
// file through the password-free copy and the private-folder wrappers, and reports progress,
// results and failures. On request it merges the inputs before converting, or the converted
// PDFs into one. GUI thread only.
class ConverterController : public QObject {
    Q_OBJECT
public:
    ConverterController(std::shared_ptr<IDocumentRegistry> documentRegistry,
                        std::shared_ptr<ConvertationStatisticsController> statistics, QObject* parent = nullptr);
    // The same chains around other bases and another merger.
    ConverterController(std::shared_ptr<IDocumentRegistry> documentRegistry,
                        std::shared_ptr<ConvertationStatisticsController> statistics,
                        std::shared_ptr<Converter::AbstractConverter> remote,
                        std::shared_ptr<Converter::AbstractConverter> images,
                        std::shared_ptr<Service::IMergeWorker> merger, QObject* parent = nullptr);
    ~ConverterController() override;

    // The password prompt of CheckFile; the real dialog by default.
    void SetInteractions(std::shared_ptr<IDocumentInteractions> interactions);

    // Queued: the request runs on a later turn of the event loop. toExtension is a target name
    // in any letter case ("Word", "JPEG", …); destDir the destination folder.
    void ConvertFiles(const QList<QUrl>& files, const QString& toExtension, const QUrl& destDir, bool merge);
    // 0 accepted, 2 a PDF that cannot be opened, 3 the password prompt was cancelled.
    int CheckFile(const QUrl& file);
    void CancelConvertation();
    bool ConvertationInProgress() const;
    Q_INVOKABLE void clear();

signals:
    void ConvertServiceUnavailable();
    void ConvertationStarted(QUrl file);
    void FileUploadProgress(QUrl file, double percent);
    void FileConvertationProgress(QUrl file, double percent);
    // Pages done of the file's pages, for the converters that work a page at a time.
    void FilePagesConverted(QUrl file, int done, int total);
    void FileDownloadProgress(QUrl file, double percent);
    void ConvertationFinished(QUrl originalFile, QUrl resultFile);
    void ImageConvertationFinished(QUrl originalFile, QList<QUrl> resultFiles);
    void MergeFinished(QUrl resultFile);
    void InvalidExtension();
    // No installed converter handles this file with the target; the other files go on.
    void UnsupportedFormat(QUrl file);
    void Failed(QUrl file);
    void FileInvalidOrEncrypted(QUrl file);
    // The file's conversion crashed its program or reached a limit of time or memory.
    void FileTooComplex(QUrl file);
    // The disk of the working folders had no room for the file's conversion.
    void NotEnoughDiskSpace(QUrl file);
    void FailedToMergeFiles(QList<QUrl> files);
    void ConvertFilesRequested(QList<QUrl> files, QString toExtension, QUrl destDir, bool merge);

private slots:
    void ConvertFileImpl(QList<QUrl> files, QString toExtension, QUrl destDir, bool merge);

private:
    class Impl;
    Impl* impl;
};

}  // namespace Zarvel::PDF::Convertation
