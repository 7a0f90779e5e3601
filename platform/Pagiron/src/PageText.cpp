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
    symbols.reserve(count);
    for (size_t l = 0; l < lines.size(); ++l) {
        const Mu::TextLine& line = lines[l];
        const bool across = std::abs(line.dirX) >= std::abs(line.dirY);
        const double coordinate = across ? line.chars.front().originY : line.chars.front().originX;
        auto add = [&](uint32_t unit, const Box& box) {
            symbols.push_back({static_cast<int>(symbols.size()), unit, coordinate, box});
        };
        for (const Mu::TextChar& c : line.chars) {
            if (c.code > 0xFFFF && c.code <= 0x10FFFF) {
                add(QChar::highSurrogate(c.code), c.box);
                add(QChar::lowSurrogate(c.code), c.box);
            } else {
                add(c.code, c.box);
            }
        }
        if (l + 1 < lines.size()) {
            const Box& last = line.chars.back().box;
            const double x = line.dirX >= 0 ? last.right : last.left;
            add('\n', Box{x, last.top, x, last.bottom});
        }
    }
}

SymbolDesc PageText::GetSymbol(int index) const {
    if (index < 0 || index >= GetSymbolCount())
        throw std::out_of_range("symbol index out of range");
    return symbols[static_cast<size_t>(index)];
}

std::wstring PageText::GetText(int a, int b) const {
    const int first = std::max(0, std::min(a, b));
    const int last = std::min(GetSymbolCount() - 1, std::max(a, b));
    std::u16string units;
    for (int i = first; i <= last; ++i)
        units += static_cast<char16_t>(symbols[static_cast<size_t>(i)].charCode);
    return QString::fromStdU16String(units).toStdWString();
}

std::vector<SearchResultInfo> PageText::Find(const std::wstring& query) const {
    const std::vector<std::u16string> words = Words(query);
    std::vector<SearchResultInfo> hits;
    if (words.empty())
        return hits;
    const size_t n = symbols.size();
    auto unit = [&](size_t i) { return Fold(symbols[i].charCode); };
    // The end of a match starting at start, or 0 when there is none.
    auto matchAt = [&](size_t start) -> size_t {
        size_t i = start;
        for (size_t w = 0; w < words.size(); ++w) {
            if (w > 0) {
                const size_t spaceStart = i;
                while (i < n && IsSpace(symbols[i].charCode))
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
        if (end > i) {
            hits.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end - i)});
            i = end;
        } else {
            ++i;
        }
    }
    return hits;
}

}  // namespace Zarvel::PDF::Core
