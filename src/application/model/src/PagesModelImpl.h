#pragma once

#include "SearchState.h"

#include <Foliandra/BusinessLogic/AnnotationPageObjectFactory.h>
#include <Foliandra/Model/DocumentFile.h>
#include <Foliandra/Model/DocumentTechData.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Workers/PrintWorker.h>

#include <QColor>
#include <QTimer>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Zarvel::PDF {

class HighlightTextPageObject;
class IDocumentView;
class IFontProvider;

struct PagesModel::Impl {
    // The document's access rights the model checks before an engine call.
    enum class Right { EditPages, EditContent, ExtractPages, CopyContent };

    static const QColor selectionColor;
    static const QColor searchColor;

    uint64_t documentId = 0;
    std::weak_ptr<IDocumentRegistry> registry;
    std::shared_ptr<IDocumentView> documentView;
    bool hasChanges = false;
    bool saving = false;     // a background write of the document is running
    std::vector<SaveDone> afterSave;  // waiting for the running write's answer
    uint64_t savedMark = 0;  // the undo history's place when the document was opened or saved
    std::optional<bool> keptChanges;  // noted by KeepChangesMark until restored
    bool textSelectionActive = false;
    SearchState searchState;
    double contentScale = 1.0;
    double screenScaleFactor = 1.0;
    double dotsPerInchMultiplier = 4.0 / 3.0;
    std::unique_ptr<DocumentTechData> techData;
    PrintWorker* printWorker = nullptr;  // a child of the model
    std::unique_ptr<AnnotationPageObjectFactory> annotationFactory;
    QString filePath;
    std::unique_ptr<DocumentFile> file;
    std::shared_ptr<Settings::DocumentStateSettings> documentStateSettings;
    std::shared_ptr<Statistics::IFileOpenedTrackable> fileOpenedTrackable;
    std::shared_ptr<Statistics::ITextOperationTrackable> textOperationTrackable;
    std::shared_ptr<Statistics::IImageOperationTrackable> imageOperationTrackable;
    std::shared_ptr<IFontProvider> fontProvider;
    int currentPageIndex = 0;
    // Objects taken out of the PDF whose undo block is still open.
    std::vector<QPointer<PageObject>> parsedObjects;
    // Parsed texts left as they were read: their block is taken back, the page as it was.
    std::set<const PageObject*> untouchedParsed;
    // At most one store of the last page per second while the user scrolls.
    QTimer lastPageTimer;
    bool lastPagePending = false;
    // At most one hit count every tenth of a second while a search reports its pages.
    QTimer searchCountTimer;
    bool searchCountPending = false;

    // Whether the document allows it; a refusal is logged.
    bool Allows(Right right, const char* operation) const;
    static const char* Name(Right right);
    bool IsPage(int index) const { return index >= 0 && static_cast<size_t>(index) < techData->PageCount(); }
    QPointF ToPage(int index, double x, double y) const;
    HighlightTextPageObject* Selection(int index) const;
    HighlightTextPageObject* SearchHighlight(int index) const;
    // Moves the start or the end of an active selection's last highlight on the page to the
    // symbol at the view point; false without one of them.
    bool MoveSelectionTo(int index, double x, double y, bool start);
    void ShowSearchHits(unsigned page);
    // A page object made or changed in the view that is not in the PDF yet.
    bool HasUnwrittenObjects() const;
    void StoreLastPage();
};

}  // namespace Zarvel::PDF
