#pragma once

#include "MuForms.h"

#include <QPointF>
#include <QPolygonF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zarvel::PDF::Core {

class DocumentCore;

// What a render of the focused page draws over the page: the caret and the selection, in
// fractions of the page's drawn size.
struct FormOverlay {
    int pageObject = 0;  // 0 when nothing is drawn
    QPolygonF caret;     // a line: top and bottom
    std::vector<QPolygonF> selection;
};

// Focus, caret, selection and key input of one document's form fields. Lives inside its
// DocumentCore and runs on the GUI thread; MuPDF is reached under the document lock.
class FormEditor {
public:
    explicit FormEditor(DocumentCore& core);

    int FieldType(int pageObject, const QPointF& point);
    std::wstring SelectedText(int pageObject) const;
    // A click. On a list box that takes several choices, Ctrl adds or removes the option under
    // the point and Shift chooses the options from the last one clicked to it; a plain click
    // chooses that option alone.
    bool Focus(int pageObject, const QPointF& point, int modifiers);
    bool Key(int key, int modifiers, bool pressed);
    bool Char(char16_t character, int modifiers);
    void Paste(const std::wstring& text);
    void Cut();
    // The options of the focused combo or list box as shown, with the chosen one (-1 for
    // none); no options for other fields.
    std::vector<std::wstring> Options(int* chosen) const;
    // Chooses an option of the focused combo or list box.
    bool Choose(int index);
    std::optional<int> FocusedPage() const;
    bool HasFocus() const { return session.has_value(); }
    // Ends the editing; keep = false puts back the value from before the focus.
    void End(bool keep = true);
    // The document is closing: everything is dropped without reports.
    void Forget();

private:
    struct Position {
        int line = 0;
        double x = 0;
    };
    struct Session {
        int pageObject = 0;
        Mu::Widget widget;
        std::vector<int> pages;  // page objects that show the field
        std::vector<std::string> options, exports;
        std::vector<std::string> chosen;  // export values, of a list box that takes several
        std::u32string text, written;
        size_t caret = 0, anchor = 0;
        size_t historyStart = 0;
        Mu::TextLayout layout;
        std::vector<Position> positions;  // per caret index
    };
    // A key-down whose code is also a character's: undone when that character follows.
    struct Pending {
        char16_t character = 0;
        std::u32string text;
        size_t caret = 0, anchor = 0;
    };

    const std::vector<Mu::Widget>& Widgets(int pageObject);
    const Mu::Widget* WidgetAt(int pageObject, const QPointF& point);
    bool Start(int pageObject, const Mu::Widget& widget, const QPointF* point, bool toggle, int modifiers = 0);
    // A click on an option of a list box that takes several choices; see Focus.
    bool ChooseInList(int option, int modifiers);
    // The document lets the user fill in its fields.
    bool Fillable() const;
    bool Editable() const;  // keeps a text: text fields and editable combo boxes
    bool Choice() const;
    bool Multiline() const;
    using Change = std::function<bool(fz_context*, pdf_document*, int page, int widget, const std::vector<int>& pages)>;
    // One change of the focused field as an undo step, with the current index of its page and
    // those of the pages that show it.
    bool Write(const Change& change);
    bool Toggle();
    // Writes the text when it differs from the field's value; one report per write.
    void Apply();
    void Relayout();
    void UpdateOverlay();
    size_t NearestIndex(const QPointF& drawing) const;
    size_t IndexOnLine(int line, double x) const;
    void Insert(std::u32string text);
    void EraseSelection();
    bool MoveCaret(int key, bool extend);
    bool ChooseOption(int key);
    int ChosenOption() const;
    bool ChooseByLetter(char32_t letter);
    bool FocusNeighbour(bool backwards);

    DocumentCore& core;
    std::optional<Session> session;
    std::optional<Pending> pending;
    std::unordered_map<int, std::pair<uint64_t, std::vector<Mu::Widget>>> widgets;
    // Where a Shift click on a list box chooses from: the widget and option last clicked.
    std::pair<int, int> listAnchor{0, -1};
};

}  // namespace Zarvel::PDF::Core
