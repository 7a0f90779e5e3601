#pragma once

#include "MuContent.h"

#include <Pagiron/ITextObject.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::PDF::Core {

// A page's text as UTF-16 symbols in structured-text order: a line's characters (those outside
// the BMP as two surrogates sharing one box), then a U+000A after every line but the last.
class PageText final : public ITextObject {
public:
    explicit PageText(std::shared_ptr<const Mu::PageTextData> data);

    TransformMatrix GetTransform() const override { return {}; }
    int GetSymbolCount() const override { return static_cast<int>(units.size()); }
    SymbolDesc GetSymbol(int index) const override;
    std::wstring GetText(int a, int b) const override;

    // The lines and characters the symbols came from.
    const Mu::PageTextData& Data() const { return *data; }

    // Hits of a query: case-insensitive, a run of white space in the query matching any run of
    // white space and line breaks; hits do not overlap.
    std::vector<SearchResultInfo> Find(const std::wstring& query) const;

private:
    // Where a symbol comes from: a character of a line, or the break after the line. Symbols are
    // made from it when asked for: a search holds every page's text until its hits are delivered.
    struct Source {
        uint32_t line;
        uint32_t character;  // kBreak for the line break
    };
    static constexpr uint32_t kBreak = UINT32_MAX;

    std::shared_ptr<const Mu::PageTextData> data;
    std::u16string units;  // one per symbol
    std::vector<Source> sources;
};

}  // namespace Zarvel::PDF::Core
