/*
 * Lets a text run be read without knowing how it is stored: IPageView hands runs out, and
 * IDocumentController takes them to add or remove text.
 */
#pragma once

#include <Pagiron/Types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace Zarvel::PDF {

class IGlyphModel {
public:
    virtual ~IGlyphModel() = default;
    // Its dx and dy place the glyph in the run's frame; the run's own transform is separate.
    virtual TransformMatrix GetTransform() const = 0;
    virtual std::string GetFontFamily() const = 0;
    virtual std::string GetFontStyle() const = 0;
    virtual double GetFontSize() const = 0;
    virtual double GetSpacing() const = 0;
    virtual Color GetColor() const = 0;
    virtual wchar_t GetCharacter() const = 0;
    virtual uint32_t GetCharCode() const = 0;
};

// One run of text: glyphs along one baseline.
class ITextModel {
public:
    virtual ~ITextModel() = default;
    virtual std::wstring GetSrcText() const = 0;
    virtual TransformMatrix GetTransform() const = 0;
    virtual size_t GetGlyphCount() const = 0;
    // Null out of range.
    virtual const IGlyphModel* GetGlyphModel(size_t index) const = 0;
    // Order matters: previous is the glyph before index, so index 0 has none.
    virtual bool CouldKerningBeApplied(size_t previous, size_t index) const = 0;
};

}  // namespace Zarvel::PDF
