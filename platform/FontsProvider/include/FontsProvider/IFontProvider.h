#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

namespace Zarvel::PDF {

// 8-bit coverage, one byte per pixel, rows from top to bottom.
class IGlyphBitmap {
public:
    virtual ~IGlyphBitmap() = default;
    virtual const uint8_t* GetData() const = 0;
    virtual int GetBytesPerLine() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // False for a glyph that draws nothing.
    virtual bool IsValid() const = 0;
};

// One face at a size. Every pixel value is points × resolution ÷ 72 × scale, for the size and
// scale set last. Characters are single code points. Used on the GUI thread only.
class IFont {
public:
    struct Kerning {
        double x = 0;
        double y = 0;
    };
    struct Glyph {
        int top = 0;  // from the baseline up to the bitmap's first row
        std::unique_ptr<IGlyphBitmap> bitmap;
    };
    struct GlyphMetrics {
        double width = 0, height = 0, bearingX = 0, bearingY = 0, advance = 0;
    };

    virtual ~IFont() = default;
    // The names the font was asked for, also when a substitute's face serves them.
    virtual std::string GetFamilyName() const = 0;
    virtual std::string GetStyleName() const = 0;
    virtual Kerning GetKerning(wchar_t previous, wchar_t character) const = 0;
    virtual double GetAscent() const = 0;
    virtual double GetDescent() const = 0;
    virtual double GetLineHeight() const = 0;
    virtual void SetSize(double points) = 0;
    virtual double GetSize() const = 0;
    virtual void SetScale(std::pair<double, double> scale) = 0;
    // Dots per inch, horizontally and vertically.
    virtual void SetResolution(std::pair<double, double> dpi) = 0;
    // The glyph index of the character in the font file; 0 when missing.
    virtual uint32_t GetCharCode(wchar_t character) const = 0;
    virtual Glyph RenderGlyph(wchar_t character, int flags) const = 0;
    virtual GlyphMetrics GetGlyphMetrics(wchar_t character) const = 0;
    virtual double ConvertSpacing(double points) const = 0;
};

class IFontProvider {
public:
    virtual ~IFontProvider() = default;
    // Installed families whose files can be embedded, each once, sorted ignoring case.
    virtual std::list<std::string> GetFamilies() const = 0;
    // "Regular", "Bold", "Italic", "Bold Italic" first, then the others alphabetically.
    virtual std::list<std::string> GetStyles(const std::string& family) const = 0;
    virtual bool HasFont(const std::string& family, const std::string& style) const = 0;
    // Null when there is no such font.
    virtual std::shared_ptr<IFont> GetFont(const std::string& family, const std::string& style) const = 0;
};

class IFontProviderFactory {
public:
    virtual ~IFontProviderFactory() = default;
    virtual std::shared_ptr<IFontProvider> CreateFontProvider() = 0;
};

}  // namespace Zarvel::PDF
