#pragma once

#include <Foliandra/BusinessLogic/PageObject.h>

#include <Pagiron/Types.h>

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Zarvel::PDF {

class ITextObject;

// One marked range of symbols with its rectangles, one per line.
struct TextHighlight {
    int first = -1;
    int last = -1;
    QList<QRectF> rects;
    QColor color;
};

// A page's transient text highlights (the text selection or the search hits) over the page's
// symbols. Never written into the PDF.
class HighlightTextPageObject : public PageObject {
    Q_OBJECT
public:
    // The code units that end a word.
    static const std::set<uint16_t> whiteSpaces;

    HighlightTextPageObject(State initialState, int type, QObject* parent = nullptr);
    HighlightTextPageObject(const std::shared_ptr<ITextObject>& text, State initialState, int type);

    Type GetType() const override { return static_cast<Type>(type); }
    bool IsModified() const override { return false; }
    void ApplyToPage() override;

    void SetTextProvider(const std::shared_ptr<ITextObject>& text);
    // Only the symbols the filter accepts; an empty filter throws std::runtime_error.
    void SetTextProvider(const std::shared_ptr<ITextObject>& text, std::function<bool(const SymbolDesc&)> filter);

    int GetSymbolCount() const { return static_cast<int>(symbols.size()); }
    bool IsSymbolIndexValid(int index) const { return index >= 0 && index < GetSymbolCount(); }
    // Both throw std::out_of_range when there is no such symbol.
    const SymbolDesc& GetSymbol(int index) const;
    const SymbolDesc& GetSymbol(const QPointF& point) const;
    bool HasSymbolAt(const QPointF& point) const;

    bool HasHighlights() const { return !highlights.empty(); }
    int GetHighlightCount() const { return static_cast<int>(highlights.size()); }
    std::optional<TextHighlight> GetHighlight(int n) const;
    int GetCurrentHighlight() const { return currentHighlight; }
    // Rectangles of a range: first..last, or last..first-1 when first > last; none with -1.
    void AddHighlight(int first, int last, const QColor& color);
    void UpdateHighlight(int n, int first, int last);
    void SelectWord(int symbolIndex, const QColor& color);
    // (start, end) of the word around the symbol.
    std::pair<int, int> GetWordRange(int symbolIndex) const;
    void ClearHighlights();
    void SetCurrentHighlight(int n);
    void ResetCurrentHighlight();

signals:
    void highlightChanged();

private:
    void NormalizeSymbolBoxes();
    QList<QRectF> RectsOf(int first, int last) const;
    bool IsWhiteSpace(int index) const;
    const SymbolDesc* FindSymbol(const QPointF& point) const;

    std::vector<SymbolDesc> symbols;
    std::vector<TextHighlight> highlights;
    int currentHighlight = -1;
    int type;
};

}  // namespace Zarvel::PDF
