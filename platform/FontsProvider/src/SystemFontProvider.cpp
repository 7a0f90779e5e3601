/*
 * Serves the catalog's fonts as objects that measure and draw glyphs through QRawFont. A provider
 * resolves a family and style to a file, possibly a substitute's, and wraps its face in a font
 * that keeps the names asked for. The font reads metrics and outlines in font units and multiplies
 * them by two factors, recomputed whenever size, scale or resolution is set. Kerning, rendering
 * and glyph metrics map characters to glyph indexes first and give an empty result for index 0.
 * Providers hold no state of their own; they share the process-wide catalog.
 */
#include <FontsProvider/SystemFonts.h>

#include "FontCatalog.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Zarvel::PDF::Fonts {
namespace {

class GlyphBitmap final : public IGlyphBitmap {
public:
    explicit GlyphBitmap(QImage image_) : image(std::move(image_)) {}
    // constBits doesn't detach the image, so no copy is made. The pointer is good only as long as
    // this bitmap lives.
    const uint8_t* GetData() const override { return image.isNull() ? nullptr : image.constBits(); }
    // QImage pads rows to a multiple of 4 bytes, so a 5-pixel row takes 8. Callers must step by
    // this value, not by the width.
    int GetBytesPerLine() const override { return image.bytesPerLine(); }
    int GetWidth() const override { return image.width(); }
    int GetHeight() const override { return image.height(); }
    bool IsValid() const override { return !image.isNull(); }

private:
    QImage image;
};

// A face through QRawFont. Qt rounds metrics to whole or 1/64 pixels, so the face is read at
// its design size (one pixel per font unit) and every value is scaled from there.
class SystemFont final : public IFont {
public:
    SystemFont(QRawFont raw_, std::string family_, std::string style_)
        : raw(std::move(raw_)), family(std::move(family_)), style(std::move(style_)) {
        // The fallback of 1000 keeps Update from dividing by zero when the face reports no units.
        units = raw.unitsPerEm() > 0 ? raw.unitsPerEm() : 1000;
        raw.setPixelSize(units);
        Update();
    }

    std::string GetFamilyName() const override { return family; }
    std::string GetStyleName() const override { return style; }

    Kerning GetKerning(wchar_t previous, wchar_t character) const override {
        const quint32 glyphs[2] = {Index(previous), Index(character)};
        if (!glyphs[0] || !glyphs[1])
            return {};
        QPointF plain[2], kerned[2];
        raw.advancesForGlyphIndexes(glyphs, plain, 2, QRawFont::SeparateAdvances);
        raw.advancesForGlyphIndexes(glyphs, kerned, 2, QRawFont::KernedAdvances);
        // The kerning of a pair sits in the first glyph's advance. A plain advance of 1200 and a
        // kerned one of 1100 differ by -100 units; at 12 points, 72 dpi, scale 1 and 1000 units
        // per em, fx is 0.012 and x is -1.2 pixels.
        return {(kerned[0].x() - plain[0].x()) * fx, (kerned[0].y() - plain[0].y()) * fy};
    }
    double GetAscent() const override { return raw.ascent() * fy; }
    double GetDescent() const override { return raw.descent() * fy; }
    double GetLineHeight() const override { return (raw.ascent() + raw.descent() + raw.leading()) * fy; }

    void SetSize(double points) override {
        size = points;
        Update();
    }
    double GetSize() const override { return size; }
    void SetScale(std::pair<double, double> value) override {
        scale = value;
        Update();
    }
    void SetResolution(std::pair<double, double> dpi) override {
        resolution = dpi;
        Update();
    }

    uint32_t GetCharCode(wchar_t character) const override { return Index(character); }

    Glyph RenderGlyph(wchar_t character, int) const override {
        Glyph glyph;
        const quint32 index = Index(character);
        QPainterPath path = index ? raw.pathForGlyph(index) : QPainterPath();
        path = QTransform::fromScale(fx, fy).map(path);
        const QRectF bounds = path.boundingRect();
        // A space has a glyph index but no outline and ends here. The bitmap object is set on
        // every return, so callers test IsValid, not the pointer.
        if (path.isEmpty() || bounds.isEmpty()) {
            glyph.bitmap = std::make_unique<GlyphBitmap>(QImage());
            return glyph;
        }
        // Whole pixels around the outline; y grows downwards from the baseline.
        const int left = static_cast<int>(std::floor(bounds.left()));
        // Edges round outwards: a top of -8.3 becomes -9 and a bottom of 2.1 becomes 3, which
        // gives 12 rows and a glyph.top of 9.
        const int top = static_cast<int>(std::floor(bounds.top()));
        const int right = static_cast<int>(std::ceil(bounds.right()));
        const int bottom = static_cast<int>(std::ceil(bounds.bottom()));
        QImage image(right - left, bottom - top, QImage::Format_Alpha8);
        if (image.isNull()) {
            glyph.bitmap = std::make_unique<GlyphBitmap>(QImage());
            return glyph;
        }
        // A new QImage's pixels are uninitialised, so coverage has to start from zero.
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the outline so that its top left pixel lands at 0, 0 of the image.
        painter.translate(-left, -top);
        painter.fillPath(path, Qt::black);
        // The painter has to release the image before it is moved into the bitmap.
        painter.end();
        glyph.top = -top;
        glyph.bitmap = std::make_unique<GlyphBitmap>(std::move(image));
        return glyph;
    }

    GlyphMetrics GetGlyphMetrics(wchar_t character) const override {
        const quint32 index = Index(character);
        if (!index)
            return {};
        QPointF advance;
        raw.advancesForGlyphIndexes(&index, &advance, 1, QRawFont::SeparateAdvances);
        const QRectF box = raw.boundingRect(index);
        // Qt's y grows downwards, so a box above the baseline has a negative top; the sign is
        // turned to make bearingY positive. A top of -700 at fy 0.012 gives 8.4.
        return {box.width() * fx, box.height() * fy, box.left() * fx, -box.top() * fy, advance.x() * fx};
    }

    // The input is in points, not font units, so units plays no part: 2 points at 144 dpi and
    // scale 1.5 give 6 pixels.
    double ConvertSpacing(double points) const override { return points * resolution.first / 72 * scale.first; }

private:
    // fromUcs4 turns a code point above 0xFFFF into a surrogate pair, which a single QChar could
    // not hold. The result is 0 when no index comes back.
    quint32 Index(wchar_t character) const {
        const uint32_t cp = static_cast<uint32_t>(character);
        const QString text = QString::fromUcs4(&cp, 1);
        const QVector<quint32> indexes = raw.glyphIndexesForString(text);
        return indexes.isEmpty() ? 0 : indexes.front();
    }

    // Pixels per font unit, horizontally and vertically.
    void Update() {
        // At 12 points, 144 dpi, scale 1 and 2048 units, fx is 24 / 2048, about 0.0117.
        fx = size * resolution.first / 72 * scale.first / units;
        fy = size * resolution.second / 72 * scale.second / units;
    }

    QRawFont raw;
    const std::string family;
    const std::string style;
    double units = 1000;
    double size = 12;
    std::pair<double, double> scale{1, 1};
    std::pair<double, double> resolution{72, 72};
    double fx = 0, fy = 0;
};

class SystemFontProvider final : public IFontProvider {
public:
    std::list<std::string> GetFamilies() const override { return FontCatalog::Get().Families(); }

    std::list<std::string> GetStyles(const std::string& family) const override {
        const FontCatalog& catalog = FontCatalog::Get();
        // Serving returns an empty name when nothing serves the family, and no face is stored
        // under one, so the list is then empty.
        return catalog.Styles(catalog.Serving(family));
    }

    bool HasFont(const std::string& family, const std::string& style) const override {
        return !ResolveFontFile(family, style).path.empty();
    }

    std::shared_ptr<IFont> GetFont(const std::string& family, const std::string& style) const override {
        const FontFile file = ResolveFontFile(family, style);
        if (file.path.empty())
            return nullptr;
        // The 12 is only a starting pixel size; the SystemFont constructor replaces it with the
        // design size.
        QRawFont raw(QString::fromStdString(file.path), 12);
        if (!raw.isValid())
            return nullptr;
        return std::make_shared<SystemFont>(std::move(raw), family, style);
    }
};

}  // namespace

std::future<void> ReadSystemFontsInBackground() {
    // The destructor of a future from std::async waits for the task, so a caller that drops the
    // result at once blocks until the list is read.
    return std::async(std::launch::async, [] { FontCatalog::Get(); });
}

std::shared_ptr<IFontProvider> LazySystemFontProviderFactory::CreateFontProvider() {
    return std::make_shared<SystemFontProvider>();
}

FontFile ResolveFontFile(const std::string& family, const std::string& style) {
    const FontCatalog& catalog = FontCatalog::Get();
    const auto face = catalog.FaceOf(catalog.Serving(family), style);
    return face ? FontFile{face->path, face->index} : FontFile{};
}

std::string MatchFamilyName(const std::string& name) {
    const FontCatalog& catalog = FontCatalog::Get();
    const std::string installed = catalog.Match(name);
    if (!installed.empty())
        return installed;
    // A name served only by a substitute, such as "Times", comes back as given, not as the
    // substitute's name.
    return catalog.Serving(name).empty() ? std::string() : name;
}

std::string ServingFamily(const std::string& name) {
    const FontCatalog& catalog = FontCatalog::Get();
    const std::string installed = catalog.Match(name);
    // Serving compares names exactly, so the spelling is corrected first: "DejaVuSans" becomes
    // "DejaVu Sans", which then serves itself.
    return catalog.Serving(installed.empty() ? name : installed);
}

}  // namespace Zarvel::PDF::Fonts
