/*
 * Flattens a page's lines into one UTF-16 string and answers symbol, text and search requests by
 * index into it. The constructor fills two parallel arrays, the units and the place each came
 * from, and nothing changes them afterwards. Text and search read the units alone; a symbol also
 * goes back through its source to the page data for its box and baseline.
 */
#include "PageText.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cmath>

#include <stdexcept>

namespace Zarvel::PDF::Core {
namespace {

bool IsSpace(uint32_t unit) { return unit == '\n' || QChar::isSpace(unit); }

uint32_t Fold(uint32_t unit) { return QChar::toCaseFolded(unit); }

// The query as folded UTF-16 words.
std::vector<std::u16string> Words(const std::wstring& query) {
    // The last word is the one being built, so white space opens a new one only after a filled
    // one: " Foo  bar " gives "foo" and "bar", a blank query nothing.
    std::vector<std::u16string> words(1);
    for (wchar_t ch : query) {
        const uint32_t cp = static_cast<uint32_t>(ch);
        if (IsSpace(cp)) {
            if (!words.back().empty())
                words.emplace_back();
            continue;
        }
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            words.back() += static_cast<char16_t>(QChar::highSurrogate(cp));
            words.back() += static_cast<char16_t>(QChar::lowSurrogate(cp));
        } else {
            words.back() += static_cast<char16_t>(Fold(cp));
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

}  // namespace

PageText::PageText(std::shared_ptr<const Mu::PageTextData> data_) : data(std::move(data_)) {
    const auto& lines = data->lines;
    size_t count = lines.size();  // the line breaks; surrogate pairs may need a few more
    for (const Mu::TextLine& line : lines)
        count += line.chars.size();
    units.reserve(count);
    sources.reserve(count);
    for (size_t l = 0; l < lines.size(); ++l) {
        const auto line = static_cast<uint32_t>(l);
        const std::vector<Mu::TextChar>& chars = lines[l].chars;
        for (size_t i = 0; i < chars.size(); ++i) {
            const uint32_t code = chars[i].code <= 0x10FFFF ? chars[i].code : 0xFFFD;  // no code point
            const auto character = static_cast<uint32_t>(i);
            if (code > 0xFFFF) {
                units += static_cast<char16_t>(QChar::highSurrogate(code));
                units += static_cast<char16_t>(QChar::lowSurrogate(code));
                // Each unit needs a source of its own, or every later index would point at the
                // wrong character; so the high surrogate gets an entry too.
                sources.push_back({line, character});
            } else {
                units += static_cast<char16_t>(code);
            }
            sources.push_back({line, character});
        }
        if (l + 1 < lines.size()) {
            units += u'\n';
            sources.push_back({line, kBreak});
        }
    }
}

SymbolDesc PageText::GetSymbol(int index) const {
    if (index < 0 || index >= GetSymbolCount())
        throw std::out_of_range("symbol index out of range");
    const Source& source = sources[static_cast<size_t>(index)];
    const Mu::TextLine& line = data->lines[source.line];
    // A line nearer horizontal than vertical reports the y of its first character's origin as
    // baseline, a steeper one the x.
    const bool across = std::abs(line.dirX) >= std::abs(line.dirY);
    SymbolDesc symbol{index, units[static_cast<size_t>(index)],
                      across ? line.chars.front().originY : line.chars.front().originX, Box{}};
    if (source.character != kBreak) {
        symbol.box = line.chars[source.character].box;
    } else {
        const Box& last = line.chars.back().box;
        // A break gets a box of no width where reading the line ends: its right edge, or its left
        // when it runs leftwards.
        const double x = line.dirX >= 0 ? last.right : last.left;
        symbol.box = Box{x, last.top, x, last.bottom};
    }
    return symbol;
}

std::wstring PageText::GetText(int a, int b) const {
    // The ends are inclusive, come in either order and are clamped: with ten symbols, (12, 7)
    // gives the three units 7 to 9.
    const int first = std::max(0, std::min(a, b));
    const int last = std::min(GetSymbolCount() - 1, std::max(a, b));
    if (last < first)
        return {};
    return QString::fromStdU16String(units.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)))
        .toStdWString();
}

std::vector<SearchResultInfo> PageText::Find(const std::wstring& query) const {
    const std::vector<std::u16string> words = Words(query);
    std::vector<SearchResultInfo> hits;
    if (words.empty())
        return hits;
    const size_t n = units.size();
    auto unit = [&](size_t i) { return Fold(units[i]); };
    // The end of a match starting at start, or 0 when there is none.
    auto matchAt = [&](size_t start) -> size_t {
        size_t i = start;
        for (size_t w = 0; w < words.size(); ++w) {
            if (w > 0) {
                const size_t spaceStart = i;
                while (i < n && IsSpace(units[i]))
                    ++i;
                if (i == spaceStart)
                    return 0;
            }
            for (char16_t ch : words[w]) {
                if (i >= n || unit(i) != ch)
                    return 0;
                ++i;
            }
        }
        return i;
    };
    for (size_t i = 0; i < n;) {
        const size_t end = matchAt(i);
        // No word is empty, so a real match ends after its start; that is why 0 can mean no match
        // even at index 0.
        if (end > i) {
            hits.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end - i)});
            // Going on from the end keeps hits apart: "aa" in "aaaa" is found at 0 and 2, not at
            // 1.
            i = end;
        } else {
            ++i;
        }
    }
    return hits;
}

}  // namespace Zarvel::PDF::Core
