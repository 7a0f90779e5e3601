#pragma once

#include <Foliandra/Statistics/StatisticsEnums.h>
#include <Foliandra/Workers/PrintDialogParams.h>
#include <Foundation/ioPathMetaType.h>
#include <Pagiron/FileIdentity.h>

#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF {

class IDocumentInteractions;
class IDocumentRegistry;
class IFontProviderFactory;
class IGSHelper;
class PagesModel;
struct OpeningFileInfo;

namespace Presentation {
class PresentationController;
}
namespace Settings {
class SettingsController;
}
namespace Statistics {
class IFileOpenedTrackable;
class ITextOperationTrackable;
class IImageOperationTrackable;
}  // namespace Statistics

// The one way documents enter and leave the document model: it opens, creates, merges, saves
// and closes documents through the engine, keeps one pages model per open document and
// publishes each to QML as "pagesModel_<file path>". Document ids travel as int and are
// widened back with sign extension. GUI thread only; no exception leaves it.
struct AppendBatch;
struct OpenRequest;

class ModelController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPagesClipboardEmpty READ IsPagesClipboardEmpty NOTIFY isPagesClipboardEmptyChanged)
    // True from ExpectStartupFiles until the files named at start have been read (or refused):
    // an empty tab's start page waits meanwhile, as the first file takes that tab's place.
    Q_PROPERTY(bool openingStartupFiles READ IsOpeningStartupFiles NOTIFY openingStartupFilesChanged)
public:
    ModelController(const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                    const std::shared_ptr<IDocumentRegistry>& documentRegistry,
                    const std::shared_ptr<const Settings::SettingsController>& settingsController,
                    const std::shared_ptr<const IGSHelper>& gsHelper,
                    const std::shared_ptr<IFontProviderFactory>& fontProviderFactory,
                    const std::shared_ptr<Presentation::PresentationController>& presentationController,
                    const std::shared_ptr<Statistics::IFileOpenedTrackable>& fileOpenedTrackable,
                    const std::shared_ptr<Statistics::ITextOperationTrackable>& textOperationTrackable,
                    const std::shared_ptr<Statistics::IImageOperationTrackable>& imageOperationTrackable,
                    QObject* parent = nullptr);
    ~ModelController() override;

    // Before any document is opened.
    void AttachToQmlEngine(QQmlApplicationEngine* engine);
    // The dialogs the controller asks through; the default ones when never set.
    void SetInteractions(std::shared_ptr<IDocumentInteractions> interactions);

    std::optional<PagesModel*> GetModel(int documentId) const;
    bool IsPagesClipboardEmpty() const;

    // The start names files that are about to be sent (StartupFilesSent once they are): from
    // here until their opening has ended, openingStartupFiles is true.
    void ExpectStartupFiles();
    void StartupFilesSent();
    bool IsOpeningStartupFiles() const;

    // Starts one new document of the inputs' pages, named after the first input inside
    // basePath. Images go in as the PDFs the conversion sandbox makes of them, while the event
    // loop goes on. False when nothing was started (no inputs); otherwise MergeFinished follows,
    // unless CancelMerge comes first. One merge at a time: a new one cancels a running one.
    bool MergeFiles(const QList<OpeningFileInfo>& files, const QString& basePath);
    // Stops the running merge: no document is made and MergeFinished does not come.
    void CancelMerge();
    // The first page, at most 1024 pixels on its larger side; null on failure.
    QImage GetDocumentPreview(const QString& path);
    // The same, drawn on the engine's pool and handed to done on the GUI thread (a null image
    // on failure); a document opened for it stays open until then.
    void RequestDocumentPreview(const QString& path, std::function<void(QImage)> done);

public slots:
    void OpenDocument(const QString& path);
    void OpenDocument(const QString& path, const QString& method);
    void CloseDocument(const QString& path);

signals:
    void documentOpened(QUrl filePath, int documentId);
    void documentOpenFailed(QUrl filePath, QString description);
    // The open errors of late, told together in one box (OpenFailures): its heading, then a
    // line per file. The box shows it until closed, then calls openFailuresSeen.
    void openFailuresReported(QStringList lines);
    // The document was read again from its file under a new id; its tab shows the new one.
    void documentReloaded(int documentId, int reloadedId);
    // The file needs a password (another one, when the last one typed did not open it). Its
    // request and those after it wait until openDocumentWithPassword or cancelPassword answers.
    void passwordRequested(QUrl filePath, bool afterWrongPassword);
    void tabSwitchRequested(QUrl filePath);
    // `file` is the one the document was read from (or last written to), as its read took it.
    void addToRecent(QString filePath, Zarvel::PDF::FileIdentity file);
    void removeRecent(QUrl filePath);
    void selectChanged(int documentId, int fromIndex, int pagesCount);
    void errorDialogRequested(QString text);
    void fileExistsError(QString text, QUrl filePath, int idx);
    void allDocumentsOpened();
    void isPagesClipboardEmptyChanged();
    void openingStartupFilesChanged();
    void DocumentSaved(Zarvel::ioPath documentPath);
    void CloseDocumentRequested(int documentId);
    void refreshTabRequest(int documentId, QUrl newPath);
    void quitProgramRequest();
    void appendError(QUrl filePath);
    // Several files of one append or merge could not be read: one report names them all.
    void appendErrors(QList<QUrl> filePaths);
    void printError();
    void switchToFSP(int documentId);
    void createNewFileError();
    void TrackOpenGettingStarted();
    void TrackDocumentSaved(Zarvel::PDF::Statistics::SaveType type, bool success);
    void TrackError(Zarvel::PDF::Statistics::ErrorType type);
    void TrackPrint(Zarvel::PDF::PrintDialogParams printDialogParams,
                    Zarvel::PDF::Statistics::PrintParams::Source source);
    void fitToWidth(int documentId);
    void signatureAdded(int documentId, int pageIndex, int signatureId);
    void imageDialogRequestedForSigning();
    void AddSignatureInternal(int documentId, int pageIndex, double imageCenterPositionX,
                              double imageCenterPositionY);
    void slidaraEntered(int documentId);
    void switchToNormalModeRequested(int documentId);
    void closeWindowFromPreviewModeRequested(int documentId);
    void pageRotationChanged();
    // The images of the running merge converted so far, of how many.
    void MergeProgress(int converted, int images);
    // The merge has ended: whether the merged document was created and shown.
    void MergeFinished(bool merged);

public:
    // Page operations.
    Q_INVOKABLE void addBlankPage(int documentId, int dstIndex);
    Q_INVOKABLE void appendFiles(int documentId, QVariantMap infoOpening, int index);
    Q_INVOKABLE void movePages(int documentId, QVariantList pageIndexes, int dstIndex);
    Q_INVOKABLE void rotatePages(int documentId, QVariantList pageIndexes, bool clockwise);
    Q_INVOKABLE void reversePages(int documentId, QVariantList pageIndexes);
    Q_INVOKABLE void deletePages(int documentId, QVariantList pageIndexes);
    Q_INVOKABLE void copyPages(int documentId, QVariantList pageIndexes);
    Q_INVOKABLE void pastePages(int documentId, int index);
    Q_INVOKABLE void savePages(int documentId, QVariantList pageIndexes, QUrl url);
    Q_INVOKABLE void savePagesToImages(int documentId, QVariantList pageIndexes, QUrl url, bool override = false);
    Q_INVOKABLE void changeContentZoomRequested(int documentId, int value);

    // Queries and housekeeping.
    Q_INVOKABLE bool isFileChanged(int documentId);
    Q_INVOKABLE bool isGettingStarted(int documentId);
    Q_INVOKABLE QImage getPageCustomImage(int documentId, int index, QSizeF requiredSize);
    Q_INVOKABLE QStringList getOpenedDocumentsPaths();
    Q_INVOKABLE QVariant getModel(QUrl doc);
    Q_INVOKABLE bool isClipboardEmpty();
    Q_INVOKABLE void closeModel(int documentId);
    Q_INVOKABLE void tabOpenFailed(int documentId);
    Q_INVOKABLE void processUnopenedFiles();
    Q_INVOKABLE void unsupportedFileOpenRequested();

    // Document commands.
    Q_INVOKABLE void createNewDocument();
    Q_INVOKABLE void openDocuments(QVariantMap infoOpening);
    Q_INVOKABLE void openDocument(QVariantMap infoOpening);
    // The answer to passwordRequested of the map's "url", or a new request with its "password".
    Q_INVOKABLE void openDocumentWithPassword(QVariantMap infoOpening);
    // The password prompt of the file was closed: its request ends with nothing opened (a
    // document being read again stays as it is) and the queue goes on.
    Q_INVOKABLE void cancelPassword(QUrl filePath);
    Q_INVOKABLE void openFailuresSeen();
    // Reads the document's file again (another program changed it), in the same tab, through
    // the open queue like any open; the document's unsaved changes are dropped once the file
    // is read. Runs from the event loop.
    Q_INVOKABLE void reloadDocument(int documentId);
    // Whether the write started; TrackDocumentSaved tells its answer.
    Q_INVOKABLE bool onSaveAs(int documentId, QUrl path);
    // Writes a copy of the document's current state in the background, in a private folder of
    // this run, under the document's file name; `made` gets it from the event loop (empty when
    // none was made). The caller may delete it, the rest goes with the controller.
    void MakeTemporaryCopy(int documentId, std::function<void(const QUrl& copy)> made);
    Q_INVOKABLE QUrl getFilePathFromSaveDialog(QUrl dir);
    Q_INVOKABLE void printDocument(int documentId, Zarvel::PDF::Statistics::PrintParams::Source source);
    Q_INVOKABLE void sendDocumentByEmail(int documentId);
    Q_INVOKABLE void showDocumentPropertiesWindow(int documentId);
    Q_INVOKABLE void enterPreviewMode(int documentId);
    Q_INVOKABLE void closePreviewMode();
    Q_INVOKABLE void requestAddSignature(int documentId, int pageIndex, double imageCenterPositionX,
                                         double imageCenterPositionY);

private slots:
    // Saves in place, or asks for a path when the document has no file yet. Whether a write
    // started; TrackDocumentSaved tells its answer.
    bool SaveDocument(int documentId);

private:
    struct Impl;
    struct PreviewSource {
        long long id = -1;
        bool openedHere = false;
    };

    PreviewSource OpenForPreview(const QString& path, const char* caller);
    // Starts a save with a callback that tells TrackDocumentSaved its answer; a save that did
    // not start is told at once.
    bool TrackedSave(Statistics::SaveType type, const char* operation,
                     const std::function<bool(std::function<void(bool)>)>& start);
    // The local file of the request after the checks before the engine: empty (and reported)
    // when there is no file.
    QString FileToOpen(const QVariantMap& infoOpening);
    // What follows the engine's answer for the request's file: a password asked for, a new
    // tab, the document read again, or the failure told.
    void Answered(OpenRequest request, const QString& localPath, long long id, bool needsPassword, bool tooLarge,
                  FileProblem problem, bool triedPassword);
    // The request waits for its password in its place; passwordRequested asks for it.
    void AskForPassword(OpenRequest request, bool afterWrongPassword);
    // A new tab for the document the engine read, or the failure told.
    QVariantMap Opened(QVariantMap infoOpening, const QString& localPath, long long id, FileProblem problem);
    // The document read again takes the tab of the open one, which goes.
    void Reloaded(int documentId, const QString& path, long long id, FileProblem problem);
    // The pages of the document read go into the document of the append, in their place.
    void Appended(const OpenRequest& request, const QString& path, long long id);
    // The file is told with the others not appended, once the append has ended.
    void NotAppended(const QString& path);
    // The appended pages are selected, and the files not appended told.
    void AppendEnded(const AppendBatch& batch);
    // Tells of a file that could not be opened: documentOpenFailed with the description, and
    // the reason in the next box of open errors.
    void ReportOpenFailure(const QString& path, const QString& description, const QString& reason);
    void ReportOpenFailure(const QString& path, const QString& reason) { ReportOpenFailure(path, reason, reason); }
    // Opens the queued requests in order, one file at a time: the next waits until the
    // engine answered for the one being read in the background.
    void TakeOpenQueue();
    void EndStartupFilesIfSent();
    // Starts reading the request's file in the background, or reports at once why it cannot be.
    void OpenInBackground(const OpenRequest& request);
    void TrackOpened(const OpenRequest& request, const QVariantMap& result);
    // An image beyond the limits every road shares: refused, naming the file.
    void ReportTooLarge(const QString& path);
    std::optional<PagesModel*> AddNewModel(uint64_t documentId, const QString& path, const QString& sourcePath = {});
    void HandleFileOpenError(const QString& path);
    // No model could be made for the engine document: it is closed and the failure reported.
    void ReportModelNotMade(const char* operation, long long documentId, const QString& path);
    bool HasUnopenedFileUrls() const;
    QUrl TakeFirstUnopenedFileUrl();
    bool IsGettingStarted(const QString& path) const;
    void CopyPagesFromDocument(int documentId, const QVariantList& pageIndexes);
    void PastePagesToDocument(int documentId, int pageIndex);
    void AddSignature(int documentId, int pageIndex, double x, double y);
    void OnPresentationLeft(int documentId, int pageIndex, bool closeWindow);
    // The merged document of the inputs' PDFs (with their passwords), shown once it has pages;
    // each input's outline goes under an entry of its title.
    bool MergePages(const QString& path, const QVariantList& urls, const QStringList& passwords,
                    const QStringList& titles, const QList<QUrl>& unusable);

    // The model of an open document, or null after the common ERROR line naming the operation.
    PagesModel* Find(int documentId, const char* operation) const;
    // Hands a merge's inputs, with their passwords, to the model and starts reporting the files
    // it could not take.
    void AppendToModel(PagesModel* model, const QVariantMap& request, int index);
    // Takes the model out of the map and out of QML; this destroys it.
    void RemoveModel(uint64_t documentId);
    // Clears the QML name while it still points to this model.
    void Unpublish(const QString& path, const PagesModel* model);
    // The path, or with " (2)", " (3)", … before ".pdf" when an open model uses it.
    QString UniquePath(const QString& path) const;

    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF
