#pragma once

#include <Pagiron/IBitmap.h>
#include <Pagiron/ITextModel.h>
#include <Pagiron/Types.h>

#include <Foundation/ioPath.h>

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zarvel::PDF {

// Edits and saving of one open document. Each edit is one undo step and posts its reports
// before it returns.
class IDocumentController {
public:
    virtual ~IDocumentController() = default;

    // Writing never destroys the existing file: a temporary file beside it is renamed over it.
    // Save, SaveAs, SaveCopy and SavePages keep the encryption.
    virtual bool Save() = 0;
    // Writes there and retargets the document.
    virtual bool SaveAs(const ioPath& path) = 0;
    // Writes a copy; the document keeps its path.
    virtual bool SaveCopy(const ioPath& path) = 0;
    // A copy without encryption or restrictions, created with mode 0600.
    virtual bool SaveDecryptedCopy(const ioPath& path) = 0;
    // Save (an empty path) or Save As, written on a thread of the engine's own: returns at once,
    // and `saved` answers on the GUI thread, with what went wrong in words (a full disk, a
    // read-only file). Until then the document refuses edits, undo, redo and other saves. False,
    // with no answer, when no write started.
    using SavedCallback = std::function<void(bool saved, const std::string& problem)>;
    virtual bool SaveInBackground(const ioPath& path, SavedCallback saved) = 0;
    // SaveCopy, written and answered as SaveInBackground is; the document keeps its path.
    virtual bool SaveCopyInBackground(const ioPath& path, SavedCallback saved) = 0;

    // Adds quarter turns clockwise.
    virtual void RotatePage(int index, Rotation rotation) = 0;
    // Reports OnPagesDeleted before it returns; false when no page was deleted.
    virtual bool DeletePages(const std::vector<int>& indexes) = 0;
    virtual void InsertBlankPage(int index, const QSizeF& points) = 0;
    // Ascending indexes go before the page that had index destination; throws
    // std::invalid_argument on unsorted, duplicate or out-of-range input.
    virtual void MovePages(const std::vector<unsigned>& indexes, int destination) = 0;
    // A new PDF of those pages in list order; the document is unchanged.
    virtual bool SavePages(const std::vector<unsigned>& indexes, const ioPath& path) = 0;
    // Clears the undo history after a merge.
    virtual void FinishMerge() = 0;

    // Page objects. The adds return false when the page was left unchanged.
    virtual bool AddImage(int page, std::unique_ptr<IBitmap> bitmap, const TransformMatrix& matrix) = 0;
    virtual void RemoveImageObject(int page, const QPointF& point) = 0;
    // Non-zero on success.
    virtual int AddText(int page, const ITextModel& model) = 0;
    // Removes the glyphs of a run read from the page (IPageView::GetTextModel), found by what
    // they show and where, however the page changed meanwhile; false, with nothing removed, when
    // one of them is not there.
    virtual bool RemoveTextObject(int page, const ITextModel& model, const Box& bounds,
                                  const std::wstring& sourceText) = 0;
    virtual bool AddAnnotation(int page, uint32_t type, const AnnotationProperties& properties) = 0;

    // Form fields.
    // A click on a field. With Ctrl held, a list box that takes several choices adds or removes
    // the option under the point; with Shift, it chooses the options from the last one clicked.
    virtual bool FocusFormField(int page, const QPointF& point, KeyModifiers modifiers) = 0;
    bool FocusFormField(int page, const QPointF& point) { return FocusFormField(page, point, 0); }
    virtual bool FormFieldKey(int key, KeyModifiers modifiers, bool pressed) = 0;
    virtual bool FormFieldChar(char16_t character, KeyModifiers modifiers) = 0;
    virtual void FormFieldPaste(const std::wstring& text) = 0;
    virtual void FormFieldCut() = 0;
    virtual std::optional<int> GetFocusedFormFieldPage() const = 0;
    virtual void CommitFormField() = 0;
    // The options of the focused combo or list box as it shows them, and the chosen one in
    // chosen (-1 for none); no options for other fields.
    virtual std::vector<std::wstring> GetFormFieldOptions(int* chosen) const = 0;
    // Chooses an option of the focused combo or list box; false when nothing changed.
    virtual bool ChooseFormFieldOption(int index) = 0;
};

}  // namespace Zarvel::PDF
