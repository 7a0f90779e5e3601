/*
 * Keeps a copy of a page's symbols and draws highlights over ranges of them. SetTextProvider loads
 * the symbols and evens out their boxes line by line, so that neighbouring symbols join into one
 * band. Hit tests turn a point into a symbol, and highlights turn symbol ranges into one rectangle
 * per line. Highlights refer to symbols by index, which is why loading new text clears them first.
 * Changes to the highlights are announced with highlightChanged.
 */
#include <Foliandra/BusinessLogic/HighlightTextPageObject.h>

#include <Pagiron/ITextObject.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace Zarvel::PDF {

namespace {

// So small that for coordinates of 2 and above it amounts to exact equality.
constexpr double kLineTolerance = std::numeric_limits<double>::epsilon();
// Replaces whatever colour a highlight was added with once it stops being the current one.
const QColor kHitColor(255, 202, 136, 165);
const QColor kCurrentHitColor(255, 142, 0, 178);

bool IsLineBreak(const SymbolDesc& symbol) { return symbol.charCode == 0x0A || symbol.charCode == 0x0D; }

bool OtherLine(const SymbolDesc& a, const SymbolDesc& b) {
    return std::abs(a.lineCoordinate - b.lineCoordinate) > kLineTolerance;
}

// The comparisons are strict: a point exactly on the edge shared by two symbols hits neither.
bool Contains(const Box& box, const QPointF& point) {
    return box.left < point.x() && point.x() < box.right && box.bottom < point.y() && point.y() < box.top;
}

QMatrix ToQMatrix(const TransformMatrix& m) { return QMatrix(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy); }

std::string Number(double value) {
    char buffer[64];
    // snprintf cuts a longer number to 63 characters instead of overrunning the buffer.
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

}  // namespace

const std::set<uint16_t> HighlightTextPageObject::whiteSpaces = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x180E, 0x2000,
    0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x200B,
    0x200C, 0x200D, 0x2028, 0x2029, 0x202F, 0x205F, 0x2060, 0x3000, 0xFEFF};

HighlightTextPageObject::HighlightTextPageObject(State initialState, int type_, QObject* parent)
    : PageObject(QMatrix(), initialState, parent), type(type_) {}

// The text must not be null here, since its transform is read before SetTextProvider gets to check
// it.
HighlightTextPageObject::HighlightTextPageObject(const std::shared_ptr<ITextObject>& text, State initialState,
                                                 int type_)
    : PageObject(ToQMatrix(text->GetTransform()), initialState), type(type_) {
    SetTextProvider(text);
}

void HighlightTextPageObject::ApplyToPage() {
    AppendState(State::Applied);
    emit Saved();
}

void HighlightTextPageObject::SetTextProvider(const std::shared_ptr<ITextObject>& text) {
    SetTextProvider(text, [](const SymbolDesc&) { return true; });
}

void HighlightTextPageObject::SetTextProvider(const std::shared_ptr<ITextObject>& text,
                                              std::function<bool(const SymbolDesc&)> filter) {
    // Runs before the filter check, so a call that throws still leaves the object without
    // highlights or symbols. The signal goes out while the old symbols are still in place.
    ClearHighlights();
    symbols.clear();
    if (!filter)
        throw std::runtime_error(
            "Zarvel::PDF::HighlightTextPageObject::SetTextProvider: Invalid symbol filter provided.");
    if (!text)
        return;
    const int count = text->GetSymbolCount();
    symbols.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        SymbolDesc symbol = text->GetSymbol(i);
        // Indices used by this class count accepted symbols only: if the filter rejects the
        // provider's symbol 0, its symbol 1 gets index 0 here.
        if (filter(symbol))
            symbols.push_back(symbol);
    }
    NormalizeSymbolBoxes();
}

// Splits the symbols into runs j..n, one per line, and gives the boxes of a run a common extent
// across the writing direction. A run ends at a line break, at a change of line coordinate or at
// the last symbol.
void HighlightTextPageObject::NormalizeSymbolBoxes() {
    const size_t count = symbols.size();
    size_t j = 0;
    for (size_t n = 0; n < count; ++n) {
        const bool last = n + 1 == count;
        // The test for the last symbol must precede the look at symbols[n + 1].
        if (!IsLineBreak(symbols[n]) && !last && !OtherLine(symbols[n], symbols[n + 1]))
            continue;
        Box bounds = symbols[j].box;
        for (size_t k = j; k <= n; ++k) {
            bounds.left = std::min(bounds.left, symbols[k].box.left);
            bounds.right = std::max(bounds.right, symbols[k].box.right);
            bounds.bottom = std::min(bounds.bottom, symbols[k].box.bottom);
            bounds.top = std::max(bounds.top, symbols[k].box.top);
        }
        // A run at least as wide as it is high is taken as horizontal, otherwise as vertical.
        if (std::abs(bounds.right - bounds.left) >= std::abs(bounds.top - bounds.bottom)) {
            for (size_t k = j; k <= n; ++k) {
                symbols[k].box.top = bounds.top;
                symbols[k].box.bottom = bounds.bottom;
                // Closes the gap to the next symbol: boxes spanning 10 to 15 and 18 to 24 become
                // 10 to 18 and 18 to 24. Overlapping neighbours and line breaks are left alone.
                if (k < n && !IsLineBreak(symbols[k + 1]) && symbols[k + 1].box.left >= symbols[k].box.right)
                    symbols[k].box.right = symbols[k + 1].box.left;
            }
        } else {
            for (size_t k = j; k <= n; ++k) {
                symbols[k].box.left = bounds.left;
                symbols[k].box.right = bounds.right;
            }
        }
        // The LF of a CR LF pair belongs to no run and keeps its box.
        if (!last && symbols[n].charCode == 0x0D && symbols[n + 1].charCode == 0x0A)
            ++n;
        j = n + 1;
    }
}

const SymbolDesc& HighlightTextPageObject::GetSymbol(int index) const {
    if (!IsSymbolIndexValid(index))
        throw std::out_of_range("Zarvel::PDF::HighlightTextPageObject::GetSymbol: No symbol on index: " +
                                std::to_string(index));
    return symbols[static_cast<size_t>(index)];
}

// A linear search; where boxes overlap, the earliest symbol wins. The pointer is good only until
// the symbols are loaded again.
const SymbolDesc* HighlightTextPageObject::FindSymbol(const QPointF& point) const {
    const auto found = std::find_if(symbols.begin(), symbols.end(),
                                    [&](const SymbolDesc& symbol) { return Contains(symbol.box, point); });
    return found == symbols.end() ? nullptr : &*found;
}

const SymbolDesc& HighlightTextPageObject::GetSymbol(const QPointF& point) const {
    if (const SymbolDesc* symbol = FindSymbol(point))
        return *symbol;
    throw std::out_of_range("Zarvel::PDF::HighlightTextPageObject::GetSymbol: No symbol on position: Point(" +
                            Number(point.x()) + ", " + Number(point.y()) + ");");
}

bool HighlightTextPageObject::HasSymbolAt(const QPointF& point) const {
    return FindSymbol(point) != nullptr;
}

std::optional<TextHighlight> HighlightTextPageObject::GetHighlight(int n) const {
    if (n < 0 || n >= GetHighlightCount())
        return std::nullopt;
    return highlights[static_cast<size_t>(n)];
}

// Walks the range and merges boxes until the line changes. The end is inclusive going forwards but
// the start is left out going backwards: (2, 5) covers 2 to 5, while (5, 2) covers 2 to 4. Other
// than -1, an index without a symbol makes GetSymbol throw.
QList<QRectF> HighlightTextPageObject::RectsOf(int first, int last) const {
    QList<QRectF> rects;
    if (first == -1 || last == -1)
        return rects;
    const int from = first <= last ? first : last;
    const int to = first <= last ? last : first - 1;
    const SymbolDesc* previous = nullptr;
    Box box;
    for (int i = from; i <= to; ++i) {
        const SymbolDesc& symbol = GetSymbol(i);
        if (previous && OtherLine(*previous, symbol)) {
            // The lower edge is passed as the QRectF's top, which keeps the height positive with y
            // pointing up.
            rects.append(QRectF(QPointF(box.left, box.bottom), QPointF(box.right, box.top)));
            previous = nullptr;
        }
        if (!previous) {
            box = symbol.box;
        } else {
            box.left = std::min(box.left, symbol.box.left);
            box.bottom = std::min(box.bottom, symbol.box.bottom);
            box.right = std::max(box.right, symbol.box.right);
            box.top = std::max(box.top, symbol.box.top);
        }
        previous = &symbol;
    }
    // The loop closes a rectangle only on meeting the next line, so the final one is added here.
    if (previous)
        rects.append(QRectF(QPointF(box.left, box.bottom), QPointF(box.right, box.top)));
    return rects;
}

void HighlightTextPageObject::AddHighlight(int first, int last, const QColor& color) {
    highlights.push_back(TextHighlight{first, last, RectsOf(first, last), color});
    emit highlightChanged();
}

void HighlightTextPageObject::UpdateHighlight(int n, int first, int last) {
    if (n < 0 || n >= GetHighlightCount())
        return;
    TextHighlight& highlight = highlights[static_cast<size_t>(n)];
    // Computed first: if the range is bad and this throws, the highlight keeps its old range and
    // rectangles.
    highlight.rects = RectsOf(first, last);
    highlight.first = first;
    highlight.last = last;
    emit highlightChanged();
}

// The caller must pass a valid index. Only the low 16 bits of the character code are compared.
bool HighlightTextPageObject::IsWhiteSpace(int index) const {
    return whiteSpaces.count(static_cast<uint16_t>(symbols[static_cast<size_t>(index)].charCode)) > 0;
}

// Scans both ways to the nearest white space. In "ab cd", index 3 stops at 5 and 2 and gives (3,
// 4). On the space itself, index 2, the result is (3, 1), a start past the end that means no word;
// an invalid index also gives such an empty range.
std::pair<int, int> HighlightTextPageObject::GetWordRange(int symbolIndex) const {
    if (!IsSymbolIndexValid(symbolIndex))
        return {symbolIndex, symbolIndex - 1};
    int end = symbolIndex;
    while (end < GetSymbolCount() && !IsWhiteSpace(end))
        ++end;
    int start = symbolIndex;
    while (start >= 0 && !IsWhiteSpace(start))
        --start;
    return {start + 1, end - 1};
}

void HighlightTextPageObject::SelectWord(int symbolIndex, const QColor& color) {
    if (!IsSymbolIndexValid(symbolIndex))
        return;
    const auto [start, last] = GetWordRange(symbolIndex);
    // Skips the empty range that a white-space symbol produces.
    if (start <= last)
        AddHighlight(start, last, color);
}

void HighlightTextPageObject::ClearHighlights() {
    highlights.clear();
    currentHighlight = -1;
    emit highlightChanged();
}

// The old highlight is recoloured before the new one, so choosing the current one again leaves it
// in the current colour.
void HighlightTextPageObject::SetCurrentHighlight(int n) {
    if (currentHighlight >= 0 && currentHighlight < GetHighlightCount())
        highlights[static_cast<size_t>(currentHighlight)].color = kHitColor;
    if (n >= 0 && n < GetHighlightCount())
        highlights[static_cast<size_t>(n)].color = kCurrentHitColor;
    // Stored even when no such highlight exists, hence the range checks before it is used as an
    // index.
    currentHighlight = n;
    emit highlightChanged();
}

void HighlightTextPageObject::ResetCurrentHighlight() {
    if (currentHighlight >= 0 && currentHighlight < GetHighlightCount())
        highlights[static_cast<size_t>(currentHighlight)].color = kHitColor;
    currentHighlight = -1;
    emit highlightChanged();
}

}  // namespace Zarvel::PDF
