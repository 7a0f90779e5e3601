#pragma once

#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/Page.h>

#include <FontsProvider/IFontProvider.h>
#include <Pagiron/Core/TextModel.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <QImage>
#include <QPainter>
#include <QQuickItem>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zarvel::PDF::Testing {

// A font of fixed metrics in units u of its horizontal (width) or vertical (height) scale:
// advance 10u, bearing 1u, ascent 9u, descent -3u, line height 14u; glyph bitmaps of 6u × 8u
// fully covered, their top 8u above the baseline. Kerning comes from a table in units of u.
class FixedFont : public IFont {
public:
    FixedFont(std::string family, std::string style, std::map<std::pair<wchar_t, wchar_t>, double> kerning = {});

    std::string GetFamilyName() const override { return family; }
    std::string GetStyleName() const override { return style; }
    Kerning GetKerning(wchar_t previous, wchar_t character) const override;
    double GetAscent() const override { return 9 * scale.second; }
    double GetDescent() const override { return -3 * scale.second; }
    double GetLineHeight() const override { return 14 * scale.second; }
    void SetSize(double points) override { size = points; }
    double GetSize() const override { return size; }
    void SetScale(std::pair<double, double> value) override { scale = value; }
    void SetResolution(std::pair<double, double>) override {}
    uint32_t GetCharCode(wchar_t character) const override { return 1000u + static_cast<uint32_t>(character); }
    Glyph RenderGlyph(wchar_t character, int flags) const override;
    GlyphMetrics GetGlyphMetrics(wchar_t character) const override;
    double ConvertSpacing(double) const override { return 0; }

private:
    std::string family, style;
    std::map<std::pair<wchar_t, wchar_t>, double> kerning;
    double size = 12;
    std::pair<double, double> scale{1, 1};
};

// Fonts of the listed (family, style) pairs.
class FixedFontProvider : public IFontProvider {
public:
    explicit FixedFontProvider(std::set<std::pair<std::string, std::string>> fonts = {{"Fixed", "Regular"},
                                                                                     {"Arial", "Regular"}});
    std::list<std::string> GetFamilies() const override;
    std::list<std::string> GetStyles(const std::string& family) const override;
    bool HasFont(const std::string& family, const std::string& style) const override;
    std::shared_ptr<IFont> GetFont(const std::string& family, const std::string& style) const override;

    std::set<std::pair<std::string, std::string>> fonts;
    std::map<std::pair<wchar_t, wchar_t>, double> kerning;
};

// A text model spelling the text in one family, black, 12 pt, starting at (x, y) on the page;
// glyph i carries the spacing 100 + i so that tests can tell the old glyphs from new ones.
std::shared_ptr<Core::TextModel> MakeTextModel(const std::wstring& text, double x, double y,
                                               const std::vector<std::string>& families = {});
// The glyphs' spacing values in order (0 for glyphs added since).
std::vector<int> Spacings(const ITextModel& model);

// A page holder of index 0 over a page of that size in points.
std::unique_ptr<UI::Page> MakePage(double width, double height, Rotation rotation = Rotation0, int index = 0);

// A 600 × 800 parent item made by QML, so that items created in it find an engine for their
// context menus; the menus are sent to recording stand-ins (qrc:/viewtests/…).
struct QmlParent {
    QmlParent();
    Zarvel::Test::QmlTestEngine engine;
    std::unique_ptr<QQuickItem> parent;
};

template <typename Item>
QImage Paint(Item& item, const QSize& size = {}) {
    QImage image(size.isValid() ? size : item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

}  // namespace Zarvel::PDF::Testing
