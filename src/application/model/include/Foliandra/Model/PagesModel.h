#pragma once

#include <Foliandra/Model/DocumentTechData.h>
#include <Foliandra/Workers/PrintDialogParams.h>
#include <Foundation/ioPathMetaType.h>
#include <Pagiron/IUndoRedoObserver.h>

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF {

class DocumentFile;
class IDocumentController;
class IDocumentRegistry;
class IFontProviderFactory;
class IUndoRedoController;
class PageObject;

namespace Settings {
class DocumentStateSettings;
}
namespace Statistics {
class IFileOpenedTrackable;
class ITextOperationTrackable;
class IImageOperationTrackable;
}  // namespace Statistics
namespace UI {
class Page;
class Preview;
}  // namespace UI

// The model of one open document: one row per page, whose roles hand QML the page and preview
// holders, and the QML-facing interface of everything that can be done to the document.
class PagesModel : public QAbstractListModel, public IUndoRedoObserver {
    Q_OBJECT
    Q_PROPERTY(bool hasChanges READ HasChanges NOTIFY hasChangesChanged)
    // The document's file on disk (a DocumentFile): whether another program has changed it.
    Q_PROPERTY(QObject* documentFile READ DocumentFileObject CONSTANT)
    Q_PROPERTY(bool isUndoAllowed READ IsUndoAllowed NOTIFY IsUndoAllowedChanged)
    Q_PROPERTY(bool isRedoAllowed READ IsRedoAllowed NOTIFY IsRedoAllowedChanged)
    // True while the document is being written: the write runs on the engine's thread.
    Q_PROPERTY(bool saving READ IsSaving NOTIFY savingChanged)
public:
    enum Roles { PreviewDataRole = Qt::UserRole + 1, PageDataRole = Qt::UserRole + 2 };

    PagesModel(uint64_t documentId, QString filePath,
               std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel,
               const std::shared_ptr<IDocumentRegistry>& registry,
               std::shared_ptr<Settings::DocumentStateSettings> documentStateSettings,
               std::shared_ptr<Statistics::IFileOpenedTrackable> fileOpenedTrackable,
               std::shared_ptr<Statistics::ITextOperationTrackable> textOperationTrackable,
               std::shared_ptr<Statistics::IImageOperationTrackable> imageOperationTrackable,
               const std::shared_ptr<IFontProviderFactory>& fontProviderFactory, QObject* parent = nullptr);
    ~PagesModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool HasChanges() const;
    // Changes that are taken back again (a presentation's page turns) leave the mark as it was:
    // KeepChangesMark notes it now, RestoreChangesMark sets it back once the reports of the
    // changes made so far have been handled.
    void KeepChangesMark();
    void RestoreChangesMark();
    bool IsUndoAllowed() const;
    bool IsRedoAllowed() const;

    // Throw std::runtime_error once the registry has gone.
    std::shared_ptr<IDocumentController> GetDocumentController() const;
    std::shared_ptr<IUndoRedoController> GetUndoRedoController() const;
    void RefreshPage(int index);
    QString GetFilePath() const;
    DocumentFile& File() const;
    int GetCurrentPageIndex() const;
    int GetPageCount() const;
    QSizeF GetPageSize(int index) const;
    std::map<std::string, std::string> GetMetadata() const;
    QImage RenderPageImage(int index, const QSize& size) const;

    // Page list.
    void AddBlankPage(int index);
    void DeletePagesRequested(const QVariantList& indexes);
    // The number of pages inserted: 0 when the import was refused or failed. With mergeTitle, the
    // pages go at the end as a merge's: the source's outline under one entry of that title, and
    // the first source's document information.
    int ImportDocumentPages(uint64_t sourceDocumentId, unsigned index, const std::string* mergeTitle = nullptr);
    // Inserts the pages of an engine document read from a file to append at index (as a merge's
    // with mergeTitle); the number of pages inserted, or nullopt when the file cannot be appended
    // (this document's pages may not be edited, or it has no pages or does not allow extracting
    // them). Closes nothing.
    std::optional<int> AppendDocument(long long sourceDocumentId, int index, const std::string* mergeTitle = nullptr);
    void ReversePagesRequested(const QVariantList& indexes);
    void RotatePagesRequested(const QVariantList& indexes, bool clockwise);
    // Whether the pages were moved.
    bool MovePagesRequested(const QVariantList& indexes, int destination);
    void SavePagesRequested(const QVariantList& indexes, const QUrl& url);
    void SavePagesToImagesRequested(const QVariantList& indexes, const QUrl& url, bool override);

    // Display factors.
    void SetContentScale(int percent);
    // Gives back the memory of the page images while the document's view is out of sight.
    void ReleasePageImages();
    void SetDotsPerInchMultiplier(double value);
    void SetScreenScaleFactor(double value);

    // Saving; a document with page objects that could not be written is not saved. The file is
    // written on the engine's thread and the call returns at once: true when the write started,
    // and then `done` answers once from the event loop, after DocumentSaved or fileSaveError.
    // False, with fileSaveError and no answer, when nothing was started.
    using SaveDone = std::function<void(bool saved)>;
    bool SaveDocument(SaveDone done = {});
    // Throws std::invalid_argument for an empty path.
    bool SaveDocumentAs(const QString& path, SaveDone done = {});
    // Writes a copy; the document keeps its file and its changes.
    bool SaveTemporaryCopy(const QString& path, SaveDone done = {});
    bool IsSaving() const;
    // Runs `done` with the running write's answer, after the answer of the call that started
    // it; false, and nothing runs, when no write is running.
    bool AfterSave(SaveDone done);
    // Prints from the current page on; `printed` gets the choices once a print was accepted,
    // later, from the event loop (never for a print-protected document or one not printed).
    void Print(std::function<void(const PrintDialogParams&)> printed);

    // Page objects: a new image centred on the view point; its index on the page, -1 when refused.
    int AddImageObject(const QImage& image, int pageIndex, double x, double y);
    // Ends the object's open undo block once, when it is saved or removed.
    void AttachParsedObject(int pageIndex, QPointer<PageObject> object);
    void CommitPendingEdits();

    Q_INVOKABLE void saveDocState();
    Q_INVOKABLE void restoreDocState();
    Q_INVOKABLE bool containsTempDoc();
    Q_INVOKABLE int getDocumentId();
    Q_INVOKABLE int addImage(int pageIndex, QUrl url, double dx, double dy);
    Q_INVOKABLE int addText(int pageIndex, QString fontFamily, QString fontStyle, double fontSize, QColor fontColor,
                            double dx, double dy);
    Q_INVOKABLE int addAnnotation(int annotationType, QVariantMap annotationData);
    Q_INVOKABLE int addAnnotation(int annotationType);
    // infoOpening: "urls" and "passwords"; "titles", for a merge, names each file's outline entry.
    Q_INVOKABLE void appendFiles(QVariantMap infoOpening, int index);
    Q_INVOKABLE int parseImageObject(int index, double x, double y);
    Q_INVOKABLE int parseTextObject(int index, double x, double y);
    Q_INVOKABLE int parseAnnotationObject(int index, double x, double y);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE QVariantMap getObjectFrameInfo(int pageIndex, double x, double y, int objectType);
    Q_INVOKABLE int typeInsideFormField(int index, double x, double y);
    // mouseModifiers: the Qt keyboard modifiers of the click (Ctrl and Shift choose several
    // options of a list box that takes them).
    Q_INVOKABLE bool focusFormField(int index, double x, double y, int mouseModifiers = 0);
    Q_INVOKABLE bool formFieldOnKeyUp(int key, bool isAutoRepeat, bool shiftMod, bool ctrlMod, bool altMod,
                                      bool metaMod, bool keypadMod);
    Q_INVOKABLE bool formFieldOnKeyDown(int key, bool isAutoRepeat, bool shiftMod, bool ctrlMod, bool altMod,
                                        bool metaMod, bool keypadMod);
    Q_INVOKABLE bool formFieldOnChar(QString key, bool isAutoRepeat, bool shiftMod, bool ctrlMod, bool altMod,
                                     bool metaMod, bool keypadMod);
    Q_INVOKABLE void formFieldOnCopy(int index);
    Q_INVOKABLE void formFieldOnPaste();
    Q_INVOKABLE void formFieldOnCut(int index);
    // The focused combo or list box: { options: the texts shown, chosen: index or -1 }.
    Q_INVOKABLE QVariantMap formFieldChoices();
    Q_INVOKABLE bool chooseFormFieldOption(int index);
    Q_INVOKABLE void deselectText();
    Q_INVOKABLE bool startTextSelection(int index, double x, double y);
    Q_INVOKABLE void stopTextSelection();
    Q_INVOKABLE bool isInsideObject(int index, double x, double y, int objectType);
    Q_INVOKABLE bool isAnyTextSelected();
    Q_INVOKABLE bool changeTextSelection(int index, double x, double y);
    // Moves the start of the page's selection to the point and keeps its end: the part of a
    // page above an upward drag's first page runs from the mouse to the page's end.
    Q_INVOKABLE bool changeTextSelectionStart(int index, double x, double y);
    Q_INVOKABLE bool extendTextSelectionToBegin(int index);
    Q_INVOKABLE bool extendTextSelectionToEnd(int index);
    Q_INVOKABLE bool extendTextSelectionToWord(int index, double x, double y);
    Q_INVOKABLE int checkIfInsideAnnotationAndGetType(int pageIndex, double x, double y);
    Q_INVOKABLE void copySelectedTextToClipboard();
    Q_INVOKABLE void copyObjectToClipboard(int pageIndex, int pageObjectIndex);
    Q_INVOKABLE int pasteObjectFromClipboard(int pageIndex, double x, double y, bool isHotkeySource);
    Q_INVOKABLE bool isEditContentProtected();
    Q_INVOKABLE bool isEditPagesProtected();
    Q_INVOKABLE bool isCopyTextAndGraphicsProtected();
    Q_INVOKABLE bool isExtractingPagesProtected();
    Q_INVOKABLE bool isPrintProtected();
    Q_INVOKABLE bool isPrintLowResolution();
    Q_INVOKABLE bool isInsideLinkArea(int index, double x, double y);
    Q_INVOKABLE void handleLink(int index, double x, double y);
    Q_INVOKABLE void applyChangesToPdf();
    Q_INVOKABLE void searchText(int currentPageIndex, QString text);
    Q_INVOKABLE void goToNextSearchResult();
    Q_INVOKABLE void goToPreviousSearchResult();
    Q_INVOKABLE void resetSearchResults();
    Q_INVOKABLE void setCurrentPageIndex(int pageIndex);
    Q_INVOKABLE void selectAllTextInPage(int index);
    Q_INVOKABLE int getContentScale();
    Q_INVOKABLE int getSearchResultsCount();
    Q_INVOKABLE QString getSearchText();
    Q_INVOKABLE int getPageWidth(int index);
    Q_INVOKABLE int getPageHeight(int index);

    // Search: 1 the next hit, 0 the previous one.
    void MoveToSearchResult(int direction);
    void ChooseSearchResult(int pageIndex, int hitIndex);

    void OnUndoAvailabilityChanged() override;
    void OnRedoAvailabilityChanged() override;
    void OnBlockBegun() override;
    void OnBlockEnded() override;

signals:
    void hasChangesChanged(bool change);
    void unknownError();
    void unsupportedFormatError(QString filePath, QString description);
    void fileExistsError(QString filePath, QUrl url, int idx);
    // The file was not written, or not all of the document; problem says why, in words.
    void fileSaveError(QString problem);
    void savingChanged(bool saving);
    void pagesInserted(int documentId, int index, int count);
    void appendError(QString filePath);
    void printError();
    // A print job that was handed over will not print; the text says why.
    void printJobLost(QString message);
    // A link was clicked whose target the program does not follow (a file, a script, a share,
    // a program to launch); the message says so.
    void linkNotOpened(QString message);
    void showDestination(int page, double x, double y);
    void showCenteredDestination(int page, double x, double y);
    void setSearchResultsCount(int count);
    // How far the running search has come; (0, 0) once it is reset.
    void searchProgress(int searchedPages, int pageCount);
    void setFont(QString fontName, QString styleName, double fontSizeF);
    void onPageAdded(int newPageIndex);
    void DocumentSaved(Zarvel::ioPath documentPath);
    void IsUndoAllowedChanged();
    void IsRedoAllowedChanged();

private:
    struct Impl;
    friend class EditedPagesRefresh;

    void OnSearchDataFound(const DocumentTechData::SearchData& data);
    // Emits the hit count now, or once the interval since the last one has passed; final
    // counts go out at once.
    void ReportSearchCount(bool final);
    // Adds the object to the page, marks the document changed and gives the object's index.
    int AddToPage(int pageIndex, PageObject* object);
    // AddImageObject once the rights were checked.
    int PlaceImage(const QImage& image, int pageIndex, double x, double y);
    void SetHasChanges(bool value);
    // The document has changes while its undo history is elsewhere than where the file was
    // opened or saved, or while page objects wait to be written: an edit and its undo leave
    // none.
    void FollowHistory();
    QObject* DocumentFileObject() const;
    // Runs the call once the reports of every change made so far have been handled.
    void AfterPendingReports(std::function<void()> call);
    // Page size in screen units; 1 × 1 past the end.
    QSizeF ScreenPageSize(int index);
    enum class WriteKind { Save, SaveAs, Copy };
    bool Save(const QString* path, SaveDone done);
    // The model's own reports of a write's answer; returns the answer its callers hear.
    using Report = std::function<bool(bool written, const QString& problem)>;
    // Starts the engine's background write; false when none started.
    bool WriteInBackground(WriteKind kind, const QString& path, Report report, SaveDone done);
    // Whether any page object failed to be written; reportFailure announces a failure as
    // unknownError (saving reports it as fileSaveError instead).
    bool ApplyChanges(bool reportFailure = true);

    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF
