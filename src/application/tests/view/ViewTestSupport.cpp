/*
 * Supplies the view tests with predictable fonts, text models, pages and a QML parent item. The
 * font provider creates fonts whose metrics are plain multiples of the scale, and the glyph
 * bitmaps are solid blocks, so that tests can compute layout and pixels by hand. Text models name
 * their fonts by family and style, and those names must be in the provider's set for a font to be
 * found.
 */
#include "ViewTestSupport.h"

#include "PageScene.h"

#include <Pagiron/Core/GlyphModel.h>

#include <cstring>

namespace Zarvel::PDF::Testing {

namespace {
// A bitmap with each pixel fully covered, one byte per pixel and no padding between rows. A zero
// width or height makes it invalid.
class FullBitmap : public IGlyphBitmap {
public:
    FullBitmap(int width, int height) : width(width), height(height), data(static_cast<size_t>(width * height), 255) {}
    const uint8_t* GetData() const override { return data.data(); }
    int GetBytesPerLine() const override { return width; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    bool IsValid() const override { return width > 0 && height > 0; }

private:
    int width, height;
    std::vector<uint8_t> data;
};
}  // namespace

FixedFont::FixedFont(std::string family, std::string style, std::map<std::pair<wchar_t, wchar_t>, double> kerning)
    : family(std::move(family)), style(std::move(style)), kerning(std::move(kerning)) {}

IFont::Kerning FixedFont::GetKerning(wchar_t previous, wchar_t character) const {
    // The pair is ordered, so a kerning for "AV" does not apply to "VA". A missing pair gives 0;
    // an entry of -2 at horizontal scale 1.5 gives -3.
    const auto found = kerning.find({previous, character});
    return {found == kerning.end() ? 0.0 : found->second * scale.first, 0};
}

IFont::Glyph FixedFont::RenderGlyph(wchar_t character, int) const {
    Glyph glyph;
    glyph.top = static_cast<int>(8 * scale.second);
    // A space gets no bitmap at all, so callers have to cope with a null pointer. For other
    // characters the size is cut to whole pixels: at scale 1.3 the width 7.8 becomes 7, while the
    // metrics keep 7.8.
    if (character != L' ') {
        glyph.bitmap = std::make_unique<FullBitmap>(static_cast<int>(6 * scale.first), static_cast<int>(8 * scale.second));
    }
    return glyph;
}

// The same for each character, the space included, so the pen advances evenly. At scale 1, bearing
// 1 and width 6 leave a gap of 3 before the next cell.
IFont::GlyphMetrics FixedFont::GetGlyphMetrics(wchar_t) const {
    GlyphMetrics metrics;
    metrics.width = 6 * scale.first;
    metrics.height = 8 * scale.second;
    metrics.bearingX = 1 * scale.first;
    metrics.bearingY = 8 * scale.second;
    metrics.advance = 10 * scale.first;
    return metrics;
}

FixedFontProvider::FixedFontProvider(std::set<std::pair<std::string, std::string>> fonts) : fonts(std::move(fonts)) {}

std::list<std::string> FixedFontProvider::GetFamilies() const {
    // The set merges the styles of a family into one entry and sorts the names.
    std::set<std::string> families;
    for (const auto& font : fonts) {
        families.insert(font.first);
    }
    return {families.begin(), families.end()};
}

std::list<std::string> FixedFontProvider::GetStyles(const std::string& family) const {
    std::list<std::string> styles;
    for (const auto& font : fonts) {
        if (font.first == family) {
            styles.push_back(font.second);
        }
    }
    return styles;
}

// Only an exact pair matches; there is no fallback to another style or family.
bool FixedFontProvider::HasFont(const std::string& family, const std::string& style) const {
    return fonts.count({family, style}) != 0;
}

std::shared_ptr<IFont> FixedFontProvider::GetFont(const std::string& family, const std::string& style) const {
    // Each call makes a new font, so size and scale set on one do not leak into another. The
    // kerning table is copied at this moment, and later changes to it reach only fonts fetched
    // afterwards.
    return HasFont(family, style) ? std::make_shared<FixedFont>(family, style, kerning) : nullptr;
}

std::shared_ptr<Core::TextModel> MakeTextModel(const std::wstring& text, double x, double y,
                                               const std::vector<std::string>& families) {
    auto model = std::make_shared<Core::TextModel>();
    model->SetTransform(TransformMatrix{1, 0, 0, 1, x, y});
    for (size_t i = 0; i < text.size(); ++i) {
        Core::GlyphModel glyph;
        // A families list shorter than the text leaves the remaining glyphs in "Fixed": for "abc"
        // with one entry "Arial", only the "a" is Arial.
        glyph.SetFontFamily(i < families.size() ? families[i] : "Fixed");
        glyph.SetFontStyle("Regular");
        glyph.SetFontSize(12);
        glyph.SetSpacing(100.0 + static_cast<double>(i));
        glyph.SetCharacter(text[i]);
        model->AddGlyph(i, std::move(glyph));
    }
    return model;
}

std::vector<int> Spacings(const ITextModel& model) {
    std::vector<int> spacings;
    for (size_t i = 0; i < model.GetGlyphCount(); ++i) {
        spacings.push_back(static_cast<int>(model.GetGlyphModel(i)->GetSpacing()));
    }
    return spacings;
}

QmlParent::QmlParent() {
    // The redirects below point into these resources, and both must be in place before an item
    // creates its context menu.
    RegisterViewTestResources();
    engine.redirect("HighlightItemContextMenu.qml", QUrl("qrc:/viewtests/HighlightItemContextMenu.qml"));
    engine.redirect("TextInputContextMenu.qml", QUrl("qrc:/viewtests/TextInputContextMenu.qml"));
    parent.reset(qobject_cast<QQuickItem*>(engine.createFromText("import QtQuick 2.12\nItem { width: 600; height: 800 }")));
}

std::unique_ptr<UI::Page> MakePage(double width, double height, Rotation rotation, int index) {
    // Without a parent, so the returned pointer is the sole owner.
    auto page = std::make_unique<UI::Page>(index, nullptr);
    page->UpdatePageData(rotation, QRectF(0, 0, width, height));
    page->SetPageScale(1.0);
    return page;
}

}  // namespace Zarvel::PDF::Testing
