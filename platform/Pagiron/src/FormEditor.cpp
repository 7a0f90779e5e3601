/*
 * Fills in a PDF page's form fields in place, one focused field at a time. Focus finds the widget
 * under a click and Start opens a session with the field's text, caret and options. Key, Char,
 * Paste, Cut and Choose change that text, and Apply writes it to the document through Write. A
 * text field is then laid out again, and its caret positions serve the overlay, clicks and arrow
 * keys. End closes the session, telling the core where in the history it began and whether to keep
 * its edits. Helpers such as Write and Apply need an open session.
 */
#include "FormEditor.h"

#include "DocumentCore.h"

#include <QString>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF::Core {
namespace {

// The editor lays out the whole value and keeps a position for each of its characters; a
// longer value (a file's megabytes) is shown but not edited in place.
constexpr size_t kMaxEditedValueBytes = size_t(256) << 10;

// Windows virtual-key codes that the page view sends.
enum Key : int {
    KeyBackspace = 0x08,
    KeyTab = 0x09,
    KeyReturn = 0x0D,
    KeyEscape = 0x1B,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyDelete = 0x2E,
};

// Key-down codes that equal the code of a character the page view sends right after.
bool SharesCodeWithCharacter(int key) {
    // The range runs from 0x23 to 0x28, the codes of '#' to '(', and KeyDelete is 0x2E, the code
    // of '.'. Key saves the state before such a key so that Char can take its effect back.
    return key == KeyDelete || (key >= KeyEnd && key <= KeyDown);
}

// The session edits UTF-32, so one caret step is one code point, while field values and layout
// offsets are UTF-8: "é" is one element of the text but two bytes of the value.
std::string ToUtf8(const std::u32string& text) { return QString::fromStdU32String(text).toStdString(); }
std::u32string FromUtf8(const std::string& text) { return QString::fromStdString(text).toStdU32String(); }

// Keeps control characters, DEL and surrogate halves out of the text. Char and Paste test what
// they insert with it, apart from the line breaks and spaces they make themselves.
bool Printable(char32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

// m is an affine matrix with its offsets last: {2, 0, 0, 2, 10, 20} takes (3, 4) to (16, 28).
QPointF Transform(const double m[6], double x, double y) {
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

// m and out must be different arrays, as m is still read after out is partly written. For {2, 0,
// 0, 2, 10, 20} the determinant is 4 and the result {0.5, 0, 0, 0.5, -5, -10}, which takes (16,
// 28) back to (3, 4).
bool Invert(const double m[6], double out[6]) {
    const double det = m[0] * m[3] - m[1] * m[2];
    // A matrix that flattens the plane to a line or a point has no inverse; out is then left
    // unset, so the result must be tested.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    out[0] = m[3] / det;
    out[1] = -m[1] / det;
    out[2] = -m[2] / det;
    out[3] = m[0] / det;
    out[4] = -(out[0] * m[4] + out[2] * m[5]);
    out[5] = -(out[1] * m[4] + out[3] * m[5]);
    return true;
}

}  // namespace

FormEditor::FormEditor(DocumentCore& core_) : core(core_) {}

// ---- Widgets ------------------------------------------------------------------------------

const std::vector<Mu::Widget>& FormEditor::Widgets(int pageObject) {
    // The list is kept per page object and read again only when the page's version differs. The
    // reference returned, and the pointers WidgetAt takes from it, hold only until that entry is
    // refilled or Forget clears the map.
    const uint64_t version = core.PageVersion(pageObject);
    auto it = widgets.find(pageObject);
    if (it != widgets.end() && it->second.first == version)
        return it->second.second;
    std::vector<Mu::Widget> found;
    core.WithPage(pageObject, [&](fz_context* ctx, pdf_document* doc, int index) {
        return Mu::PageWidgets(ctx, doc, index, &found);
    });
    auto& entry = widgets[pageObject];
    entry = {version, std::move(found)};
    return entry.second;
}

const Mu::Widget* FormEditor::WidgetAt(int pageObject, const QPointF& p) {
    const auto& all = Widgets(pageObject);
    // The last widget drawn is the one on top.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!it->hidden && p.x() >= it->left && p.x() <= it->right && p.y() >= it->bottom && p.y() <= it->top)
            return &*it;
    return nullptr;
}

// Kinds from CheckBox up are those Focus would start a session on. When the form cannot be filled
// in they are reported as UnknownField, in step with Focus, which then refuses them.
int FormEditor::FieldType(int pageObject, const QPointF& point) {
    const Mu::Widget* w = WidgetAt(pageObject, point);
    if (!w)
        return Mu::NoField;
    // A document that forbids filling in its form shows every field as read-only.
    return w->kind >= Mu::CheckBox && !Fillable() ? Mu::UnknownField : w->kind;
}

bool FormEditor::Fillable() const {
    if (core.OwnerAccess())
        return true;
    const Mu::Permissions p = core.Permissions();
    // n counts from 1, so bit(6) tests the mask 0x20 and bit(9) the mask 0x100.
    auto bit = [&](int n) { return (p.bits & (1u << (n - 1))) != 0; };
    // Filling in is allowed with the right to annotate, or on its own from revision 3.
    return !p.encrypted || bit(6) || (p.revision >= 3 && bit(9));
}

// ---- Focus --------------------------------------------------------------------------------

std::optional<int> FormEditor::FocusedPage() const {
    return session ? core.IndexOf(session->pageObject) : std::nullopt;
}

bool FormEditor::Editable() const {
    return session && (session->widget.kind == Mu::TextField ||
                       (session->widget.kind == Mu::ComboBox && session->widget.editable));
}

// An editable combo box is both Choice and Editable, so the order in which Key and Char test the
// two matters.
bool FormEditor::Choice() const {
    return session && (session->widget.kind == Mu::ComboBox || session->widget.kind == Mu::ListBox);
}

bool FormEditor::Multiline() const {
    return session && session->widget.kind == Mu::TextField && session->widget.multiline;
}

bool FormEditor::Focus(int pageObject, const QPointF& point, int modifiers) {
    pending.reset();
    const Mu::Widget* hit = WidgetAt(pageObject, point);
    // A click in the text field that already has the focus only moves the caret; the session and
    // its history start stay. Any other click ends the session, so a second click on a list box
    // opens a new one.
    if (session && hit && hit->object == session->widget.object && session->pageObject == pageObject &&
        session->widget.kind == Mu::TextField) {
        // fromUser takes the point to the page drawing; NearestIndex takes it from there to the
        // layout's own space.
        session->caret = session->anchor = NearestIndex(Transform(session->layout.fromUser, point.x(), point.y()));
        UpdateOverlay();
        return true;
    }
    // hit points into the cached widget list, which may be refilled once the session has ended, so
    // the widget is copied first.
    const std::optional<Mu::Widget> target = hit ? std::optional<Mu::Widget>(*hit) : std::nullopt;
    End(true);
    // The old session is closed by now, so a click beside the fields, or on one that cannot be
    // filled in, simply drops the focus.
    if (!target || target->kind < Mu::CheckBox || !Fillable())
        return false;
    return Start(pageObject, *target, &point, true, modifiers);
}

// The previous session must have been ended. point is null when the focus comes from the keyboard:
// the caret then goes to the end of the text and no list option is chosen. toggle is false there
// too, so that tabbing to a check box does not flip it.
bool FormEditor::Start(int pageObject, const Mu::Widget& widget, const QPointF* point, bool toggle, int modifiers) {
    // Every page that shows the field must have its index when the value is written.
    core.ReadAllPages();
    Mu::FieldState state;
    const bool read = core.WithPage(pageObject, [&](fz_context* ctx, pdf_document* doc, int index) {
        return Mu::ReadField(ctx, doc, index, widget.object, &state);
    });
    // No session exists yet, so a failed read or a value that is too long leaves none behind, and
    // FocusNeighbour goes on to the next field.
    if (!read)
        return false;
    if (widget.kind == Mu::TextField && state.value.size() > kMaxEditedValueBytes) {
        LOG(INFO) << "A text field's value of " << state.value.size() << " bytes is too long to edit in place";
        return false;
    }
    Session s;
    s.pageObject = pageObject;
    s.widget = widget;
    s.pages = std::move(state.pages);
    // The page that has the focus must be among those Write edits, even when the field's own list
    // lacks it.
    if (std::find(s.pages.begin(), s.pages.end(), pageObject) == s.pages.end())
        s.pages.push_back(pageObject);
    s.options = std::move(state.options);
    s.exports = std::move(state.exports);
    s.chosen = std::move(state.chosen);
    // text is what the user edits and written what the document holds; as they start equal, Apply
    // does nothing until an edit.
    s.text = s.written = FromUtf8(state.value);
    s.caret = s.anchor = s.text.size();
    // Taken before the click toggles or chooses anything, so that the span End reports covers that
    // first change too.
    s.historyStart = core.HistoryPosition();
    session = std::move(s);
    if (widget.kind == Mu::TextField) {
        Relayout();
        if (point)
            session->caret = session->anchor = NearestIndex(Transform(session->layout.fromUser, point->x(), point->y()));
        UpdateOverlay();
    }
    if (toggle && (widget.kind == Mu::CheckBox || widget.kind == Mu::RadioButton))
        Toggle();
    // A click on a list box chooses the option under it.
    if (point && widget.kind == Mu::ListBox) {
        int option = -1;
        core.WithPage(pageObject, [&](fz_context* ctx, pdf_document* doc, int index) {
            option = Mu::ListOptionAt(ctx, doc, index, widget.object, point->x(), point->y());
            return true;
        });
        if (option >= 0 && widget.multiSelect)
            ChooseInList(option, modifiers);
        else if (option >= 0)
            Choose(option);
        // Shift leaves the anchor alone, so that repeated Shift clicks stretch from the same
        // option. The anchor lies outside the session because each click on a list box opens a new
        // one.
        if (option >= 0 && !(modifiers & Shift))
            listAnchor = {widget.object, option};
    }
    return true;
}

// Works out the whole set of chosen options and writes it at once. With the anchor at 1, a Shift
// click on 3 chooses 1 to 3, and another on 0 chooses 0 and 1. Ctrl flips just the clicked option,
// and a plain click leaves only that one.
bool FormEditor::ChooseInList(int option, int modifiers) {
    Session& s = *session;
    const int n = static_cast<int>(s.exports.size());
    std::vector<bool> chosen(static_cast<size_t>(n), false);
    if (modifiers & Shift) {
        // An anchor from another list, or past the end of this one, is ignored, and the range is
        // the clicked option alone.
        const int from = listAnchor.first == s.widget.object && listAnchor.second < n ? listAnchor.second : option;
        for (int i = std::min(from, option); i <= std::max(from, option); ++i)
            chosen[static_cast<size_t>(i)] = i >= 0;
    } else if (modifiers & Ctrl) {
        for (int i = 0; i < n; ++i)
            chosen[static_cast<size_t>(i)] = std::count(s.chosen.begin(), s.chosen.end(), s.exports[static_cast<size_t>(i)]) > 0;
        chosen[static_cast<size_t>(option)] = !chosen[static_cast<size_t>(option)];
    } else {
        chosen[static_cast<size_t>(option)] = true;
    }
    std::vector<std::string> exports;
    for (int i = 0; i < n; ++i)
        if (chosen[static_cast<size_t>(i)])
            exports.push_back(s.exports[static_cast<size_t>(i)]);
    if (!Write([&](fz_context* ctx, pdf_document* doc, int page, int widget, const std::vector<int>& pages) {
            return Mu::SetFieldChoices(ctx, doc, page, widget, exports, pages);
        }))
        return false;
    s.chosen = exports;
    // With several options chosen the text is empty, so choosing a single non-empty one later
    // differs from written and Apply does not skip it.
    s.text = s.written = exports.size() == 1 ? FromUtf8(exports.front()) : std::u32string();
    s.caret = s.anchor = s.text.size();
    return true;
}

void FormEditor::End(bool keep) {
    if (!session)
        return;
    pending.reset();
    // What the core needs is copied out before the reset destroys the session.
    const size_t start = session->historyStart;
    const bool hadOverlay = session->widget.kind == Mu::TextField;
    session.reset();
    if (hadOverlay)
        core.SetFormOverlay({});
    core.EndFormSession(start, keep);
}

// Unlike End, this tells the core nothing: no overlay is cleared and no history span is closed.
void FormEditor::Forget() {
    session.reset();
    pending.reset();
    widgets.clear();
}

// Needs an open session, whose page and object are noted before End drops it. Widgets are tried in
// their listed order, passing over hidden ones, kinds that cannot be filled in and those Start
// refuses. If none takes the focus, the old field has lost it as well.
bool FormEditor::FocusNeighbour(bool backwards) {
    const int page = session->pageObject;
    const int current = session->widget.object;
    End(true);
    const auto all = Widgets(page);
    const int n = static_cast<int>(all.size());
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (all[static_cast<size_t>(i)].object == current)
            at = i;
    for (int step = 1; step <= n; ++step) {
        // The second modulo mends negative remainders: with 3 widgets, one step back from 0 gives
        // -1, then 2. The last step lands on the starting field again, so a lone field gets its
        // focus back.
        const Mu::Widget& w = all[static_cast<size_t>(((at + (backwards ? -step : step)) % n + n) % n)];
        if (!w.hidden && w.kind >= Mu::CheckBox && Start(page, w, nullptr, false))
            return true;
    }
    return false;
}

// ---- Writing ------------------------------------------------------------------------------

bool FormEditor::Write(const Change& change) {
    // Pages are kept as objects and turned into indexes anew for each write; those without an
    // index are passed over.
    const Session& s = *session;
    std::vector<int> indexes;  // of the pages that show the field, whose appearances change
    for (int object : s.pages)
        if (auto index = core.IndexOf(object))
            indexes.push_back(*index);
    const int pageObject = s.pageObject;
    const int widget = s.widget.object;
    return core.FormEdit(s.pages, [&](fz_context* ctx, pdf_document* doc) {
        // If the session's own page has no index, change is not run and the edit reports failure.
        auto index = core.IndexOf(pageObject);
        return index && change(ctx, doc, *index, widget, indexes);
    });
}

bool FormEditor::Toggle() { return Write(Mu::ToggleWidget); }

// Editing methods change s.text first and then call this. If the write fails, the text goes back
// to what was last written: with "abc" written and "abcd" typed, it returns to "abc" and caret 4
// is cut to 3. The overlay is left to the caller.
void FormEditor::Apply() {
    Session& s = *session;
    if (s.text == s.written)
        return;
    const std::string utf8 = ToUtf8(s.text);
    // A list box's choice replaces all it held, also several.
    const bool list = s.widget.kind == Mu::ListBox;
    // An empty text means that nothing is chosen, not that the empty string is.
    const std::vector<std::string> chosen = utf8.empty() ? std::vector<std::string>() : std::vector<std::string>{utf8};
    if (Write([&](fz_context* ctx, pdf_document* doc, int page, int widget, const std::vector<int>& pages) {
            return list ? Mu::SetFieldChoices(ctx, doc, page, widget, chosen, pages)
                        : Mu::SetFieldText(ctx, doc, page, widget, utf8, pages);
        })) {
        s.written = s.text;
        if (list)
            s.chosen = chosen;
    } else {
        s.text = s.written;
    }
    s.caret = std::min(s.caret, s.text.size());
    s.anchor = std::min(s.anchor, s.text.size());
    // LayoutText is given the widget and not the text, so this has to follow the write.
    if (s.widget.kind == Mu::TextField)
        Relayout();
}

// ---- Layout and overlay -------------------------------------------------------------------

void FormEditor::Relayout() {
    Session& s = *session;
    core.WithPage(s.pageObject, [&](fz_context* ctx, pdf_document* doc, int index) {
        return Mu::LayoutText(ctx, doc, index, s.widget.object, &s.layout);
    });
    // Caret index → line and x, from the characters' offsets in the UTF-8 value.
    const std::string utf8 = ToUtf8(s.text);
    // Maps byte offsets to character indexes. For "aé\nb" the bytes 0 to 4 give 0, 1, 2, 2, 3 and
    // the end gives 4; an offset inside a character counts as the next one.
    std::vector<size_t> indexOf(utf8.size() + 1, 0);
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        indexOf[i] = count;
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            indexOf[i] = count++;
    }
    indexOf[utf8.size()] = count;
    s.positions.assign(s.text.size() + 1, Position{});
    std::vector<bool> set(s.text.size() + 1, false);
    for (size_t l = 0; l < s.layout.lines.size(); ++l) {
        const auto& line = s.layout.lines[l];
        for (size_t k = 0; k < line.xs.size(); ++k) {
            const size_t at = std::min(indexOf[std::min(line.offsets[k], utf8.size())], s.text.size());
            s.positions[at] = {static_cast<int>(l), line.xs[k]};
            set[at] = true;
            const double right = k + 1 < line.xs.size() ? line.xs[k + 1] : line.end;
            // A character also sets the caret place after it, at its right edge, unless that place
            // is known. The last one on a line sets it regardless. A next line that starts at the
            // same index then overwrites it, so at a soft wrap the caret shows at the start of the
            // lower line.
            if (at + 1 <= s.text.size() && (!set[at + 1] || k + 1 == line.xs.size())) {
                s.positions[at + 1] = {static_cast<int>(l), right};
                set[at + 1] = true;
            }
        }
        if (line.xs.empty()) {
            // An empty line: the caret after the line break before it.
            size_t at = 0;
            for (size_t i = 0, seen = 0; i < s.text.size(); ++i)
                if (s.text[i] == U'\n' && ++seen == l)
                    at = i + 1;
            at = std::min(at, s.text.size());
            s.positions[at] = {static_cast<int>(l), line.x};
            set[at] = true;
        }
    }
    // Anything the layout left out (clipped text) sits after the last known position.
    for (size_t i = 1; i < s.positions.size(); ++i)
        if (!set[i])
            s.positions[i] = s.positions[i - 1];
    if (!set[0] && !s.layout.lines.empty())
        s.positions[0] = {0, s.layout.lines.front().x};
}

void FormEditor::UpdateOverlay() {
    const Session& s = *session;
    FormOverlay overlay;
    // Relayout runs only for text fields, so an editable combo box ends here with an empty
    // overlay.
    if (s.layout.lines.empty()) {
        core.SetFormOverlay(overlay);
        return;
    }
    const double* b = s.layout.pageBounds;
    const double w = b[2] - b[0], h = b[3] - b[1];
    // Written as a negation so that NaN bounds are refused too; the overlay then stays as it was.
    if (!(w > 0 && h > 0))
        return;
    auto toFraction = [&](double x, double y) {
        const QPointF p = Transform(s.layout.toPage, x, y);
        return QPointF((p.x() - b[0]) / w, (p.y() - b[1]) / h);
    };
    // The text line from its descent to its ascent.
    auto span = [&](int line, double x) {
        const auto& l = s.layout.lines[static_cast<size_t>(std::clamp<int>(line, 0, static_cast<int>(s.layout.lines.size()) - 1))];
        // With y at 100 and a height of 10, the line spans 98 to 108.
        return std::make_pair(toFraction(x, l.y + 0.8 * l.height), toFraction(x, l.y - 0.2 * l.height));
    };
    overlay.pageObject = s.pageObject;
    const Position caret = s.positions[std::min(s.caret, s.positions.size() - 1)];
    const auto [top, bottom] = span(caret.line, caret.x);
    overlay.caret << top << bottom;
    const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
    // Makes one shape per line. With all of "ab\ncd" selected, positions 0 to 2 lie on the first
    // line and 3 to 5 on the second: the first pass covers 0 to 2, the next finds no width at the
    // break and steps to 3, and the third covers 3 to 5.
    for (size_t i = from; i < to;) {
        const Position start = s.positions[i];
        size_t j = i;
        while (j < to && s.positions[j + 1].line == start.line)
            ++j;
        const Position stop = s.positions[j];
        const auto [t0, b0] = span(start.line, start.x);
        const auto [t1, b1] = span(stop.line, j == i ? start.x : stop.x);
        if (j > i)
            overlay.selection.push_back(QPolygonF({t0, t1, b1, b0}));
        i = std::max(j, i + 1);
    }
    core.SetFormOverlay(overlay);
}

size_t FormEditor::NearestIndex(const QPointF& drawing) const {
    const Session& s = *session;
    double inverse[6];
    // Without a layout or an inverse no place can be found, so the end of the text is the answer.
    if (s.positions.empty() || s.layout.lines.empty() || !Invert(s.layout.toPage, inverse))
        return s.text.size();
    const QPointF p = Transform(inverse, drawing.x(), drawing.y());
    int best = 0;
    double distance = 1e300;
    for (size_t l = 0; l < s.layout.lines.size(); ++l) {
        const auto& line = s.layout.lines[l];
        // 0.3 is the middle of the band from -0.2 to 0.8 of the height that UpdateOverlay draws.
        const double d = std::fabs(p.y() - (line.y + 0.3 * line.height));
        if (d < distance) {
            distance = d;
            best = static_cast<int>(l);
        }
    }
    return IndexOnLine(best, p.x());
}

size_t FormEditor::IndexOnLine(int line, double x) const {
    const Session& s = *session;
    // When no position lies on the line, the caret's own index is returned. Of equally near
    // positions the first wins, as only a smaller distance replaces it.
    size_t best = s.caret;
    double distance = 1e300;
    for (size_t i = 0; i < s.positions.size(); ++i)
        if (s.positions[i].line == line && std::fabs(s.positions[i].x - x) < distance) {
            distance = std::fabs(s.positions[i].x - x);
            best = i;
        }
    return best;
}

// ---- Editing ------------------------------------------------------------------------------

void FormEditor::EraseSelection() {
    Session& s = *session;
    const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
    s.text.erase(from, to - from);
    s.caret = s.anchor = from;
}

void FormEditor::Insert(std::u32string text) {
    Session& s = *session;
    const size_t selected = std::max(s.caret, s.anchor) - std::min(s.caret, s.anchor);
    if (s.widget.maxLen > 0) {
        // Characters about to be replaced do not count: with maxLen 10, a text of 9 and 2
        // selected, 7 are kept and 3 may come in. The rest of the insertion is cut off.
        const size_t kept = s.text.size() - selected;
        const size_t room = kept < static_cast<size_t>(s.widget.maxLen) ? s.widget.maxLen - kept : 0;
        text.resize(std::min(text.size(), room));
    }
    // An insertion cut to nothing still erases the selection, if there is one.
    if (text.empty() && selected == 0)
        return;
    EraseSelection();
    s.text.insert(s.caret, text);
    s.caret = s.anchor = s.caret + text.size();
}

bool FormEditor::MoveCaret(int key, bool extend) {
    Session& s = *session;
    const size_t size = s.text.size();
    const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
    const int line = s.positions.empty() ? 0 : s.positions[std::min(s.caret, s.positions.size() - 1)].line;
    size_t target = s.caret;
    switch (key) {
    case KeyLeft:
        // Without Shift, an arrow key collapses a selection to its edge instead of taking a step.
        target = !extend && from != to ? from : (s.caret > 0 ? s.caret - 1 : 0);
        break;
    case KeyRight:
        target = !extend && from != to ? to : std::min(size, s.caret + 1);
        break;
    case KeyHome:
    case KeyEnd:
        if (!Multiline() || s.positions.empty()) {
            target = key == KeyHome ? 0 : size;
        } else {
            // Each search starts from the opposite extreme, so that min and max over the line's
            // positions find its first and last index.
            target = key == KeyHome ? size : 0;
            for (size_t i = 0; i < s.positions.size(); ++i)
                if (s.positions[i].line == line)
                    target = key == KeyHome ? std::min(target, i) : std::max(target, i);
        }
        break;
    case KeyUp:
    case KeyDown: {
        if (!Multiline() || s.positions.empty())
            return true;
        const int next = line + (key == KeyUp ? -1 : 1);
        if (next < 0 || next >= static_cast<int>(s.layout.lines.size()))
            return true;
        target = IndexOnLine(next, s.positions[s.caret].x);
        break;
    }
    default:
        return false;
    }
    s.caret = target;
    if (!extend)
        s.anchor = target;
    return true;
}

bool FormEditor::ChooseOption(int key) {
    Session& s = *session;
    const int n = static_cast<int>(s.exports.size());
    if (n == 0)
        return true;
    // A typed value may match no option and leave -1; Up and Down then both go to the first one.
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (FromUtf8(s.exports[static_cast<size_t>(i)]) == s.text)
            at = i;
    int target = at;
    switch (key) {
    case KeyUp: target = at < 0 ? 0 : std::max(0, at - 1); break;
    case KeyDown: target = std::min(n - 1, at + 1); break;
    case KeyHome: target = 0; break;
    case KeyEnd: target = n - 1; break;
    default: return false;
    }
    s.text = FromUtf8(s.exports[static_cast<size_t>(target)]);
    s.caret = s.anchor = s.text.size();
    return true;
}

int FormEditor::ChosenOption() const {
    const Session& s = *session;
    for (size_t i = 0; i < s.exports.size(); ++i)
        if (FromUtf8(s.exports[i]) == s.text)
            return static_cast<int>(i);
    return -1;
}

// The strings returned are the labels, while the chosen index is found by comparing exports. It is
// -1 when the text matches none of them.
std::vector<std::wstring> FormEditor::Options(int* chosen) const {
    *chosen = -1;
    if (!Choice())
        return {};
    std::vector<std::wstring> shown;
    for (const std::string& option : session->options)
        shown.push_back(QString::fromStdString(option).toStdWString());
    *chosen = ChosenOption();
    return shown;
}

bool FormEditor::Choose(int index) {
    pending.reset();
    if (!Choice() || index < 0 || static_cast<size_t>(index) >= session->exports.size())
        return false;
    Session& s = *session;
    s.text = FromUtf8(s.exports[static_cast<size_t>(index)]);
    s.caret = s.anchor = s.text.size();
    Apply();
    return s.written == s.text;
}

// Searches from the option after the current one round to that one again, ignoring case. With
// Apple, Avocado and Banana and the first chosen, "a" goes to Avocado and a second "a" back to
// Apple. Only s.text is set here; Char calls Apply.
bool FormEditor::ChooseByLetter(char32_t letter) {
    Session& s = *session;
    const int n = static_cast<int>(s.options.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (FromUtf8(s.exports[static_cast<size_t>(i)]) == s.text)
            at = i;
    const QString wanted = QString::fromUcs4(&letter, 1).toCaseFolded();
    for (int step = 1; step <= n; ++step) {
        const int i = (at + step) % n;
        if (QString::fromStdString(s.options[static_cast<size_t>(i)]).toCaseFolded().startsWith(wanted)) {
            s.text = FromUtf8(s.exports[static_cast<size_t>(i)]);
            return true;
        }
    }
    return true;
}

// A focused field takes each key, so the result is true even for one that changes nothing.
// Releases, too, drop the state saved by an earlier key.
bool FormEditor::Key(int key, int modifiers, bool pressed) {
    pending.reset();
    if (!session || !pressed)
        return session.has_value();
    const Pending before{static_cast<char16_t>(key), session->text, session->caret, session->anchor};
    // In an editable combo box Up and Down step through the options, and other keys work on the
    // text.
    if (Editable() && !(Choice() && (key == KeyUp || key == KeyDown))) {
        if (key == KeyDelete) {
            Session& s = *session;
            // With no selection, the character after the caret is selected and erased; at the end
            // of the text nothing is.
            if (s.caret == s.anchor && s.caret < s.text.size())
                ++s.anchor;
            EraseSelection();
            Apply();
        } else {
            MoveCaret(key, (modifiers & Shift) != 0);
        }
        UpdateOverlay();
    } else if (Choice()) {
        if (ChooseOption(key))
            Apply();
    }
    if (session && SharesCodeWithCharacter(key))
        pending = before;
    return true;
}

bool FormEditor::Char(char16_t character, int modifiers) {
    std::optional<Pending> undo = std::move(pending);
    pending.reset();
    if (!session)
        return false;
    const char32_t c = character;
    // Typing '.' first reaches Key as 0x2E. In "ab" with the caret at 1 that deletes the b; here
    // "ab" and the caret come back, and the insertion gives "a.b". A Delete with no such character
    // after it stands.
    if (undo && undo->character == character && Printable(c)) {
        session->text = undo->text;
        session->caret = undo->caret;
        session->anchor = undo->anchor;
    }
    const bool editable = Editable();
    switch (c) {
    case 1:
        if (!editable)
            return false;
        session->anchor = 0;
        session->caret = session->text.size();
        UpdateOverlay();
        return true;
    case 8:
        if (!editable)
            return false;
        if (session->caret == session->anchor && session->caret > 0)
            --session->anchor;
        EraseSelection();
        Apply();
        UpdateOverlay();
        return true;
    case 9:
        return FocusNeighbour((modifiers & Shift) != 0);
    case 13:
        if (Multiline()) {
            Insert(U"\n");
            Apply();
            UpdateOverlay();
        } else {
            End(true);
        }
        return true;
    case 27:
        // Escape passes keep as false for an editable field and true for the others.
        End(!editable);
        return true;
    default:
        break;
    }
    if (!Printable(c))
        return false;
    if (editable) {
        Insert(std::u32string(1, c));
    } else if (Choice()) {
        ChooseByLetter(c);
    } else if (c == U' ' && (session->widget.kind == Mu::CheckBox || session->widget.kind == Mu::RadioButton)) {
        Toggle();
        return true;
    } else {
        return false;
    }
    Apply();
    if (editable)
        UpdateOverlay();
    return true;
}

void FormEditor::Paste(const std::wstring& text) {
    pending.reset();
    if (!Editable())
        return;
    std::u32string clean;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (c == U'\r' || c == U'\n') {
            // A carriage return and line feed count as one break: "a\r\nb" becomes two lines in a
            // multiline field and "a b" elsewhere.
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            clean += Multiline() ? U'\n' : U' ';
        } else if (Printable(c)) {
            clean += c;
        }
    }
    Insert(std::move(clean));
    Apply();
    UpdateOverlay();
}

void FormEditor::Cut() {
    pending.reset();
    if (!Editable())
        return;
    // The erased text is not handed back, so a caller that wants it must read SelectedText first.
    EraseSelection();
    Apply();
    UpdateOverlay();
}

std::wstring FormEditor::SelectedText(int pageObject) const {
    // A password field yields no text, however much of it is selected.
    if (!Editable() || session->pageObject != pageObject || session->widget.password)
        return {};
    const Session& s = *session;
    const size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
    std::wstring out;
    for (size_t i = from; i < to; ++i)
        out += static_cast<wchar_t>(s.text[i]);
    return out;
}

}  // namespace Zarvel::PDF::Core
