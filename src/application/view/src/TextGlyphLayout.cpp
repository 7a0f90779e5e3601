/*
 * Keeps the glyphs of a text object in step with the string in a line editor and works out where
 * each glyph sits in the item. An edit is compared with the text the model spells, glyphs are
 * removed and added through textObject, and then fonts, positions and item geometry are updated.
 * The order matters: fonts must match the model's glyphs before positions are calculated, and the
 * geometry reads the penX left by that calculation. Drawing and hit testing use the stored
 * positions.
 */
#include "TextTransformItemImpl.h"

#include <Foliandra/BusinessLogic/CoordinatesTransformer.h>
#include <Foliandra/BusinessLogic/TextPageObject.h>
#include <Foliandra/Model/Page.h>

#include <FontsProvider/IFontProvider.h>
#include <Pagiron/Core/GlyphModel.h>
#include <Pagiron/ITextModel.h>

#include <glog/logging.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Zarvel::PDF::QML {

namespace {
constexpr char kDefaultFamily[] = "Arial";
constexpr char kDefaultStyle[] = "Regular";
constexpr double kDefaultSize = 12;
}  // namespace

// Copies one UTF-16 unit into one wchar_t, even where wchar_t has 32 bits. A surrogate pair thus
// stays two units, and indexes here equal the cursor and selection positions of the line editor.
std::wstring ToCodeUnits(const QString& text) {
    std::wstring units;
    units.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        units.push_back(static_cast<wchar_t>(c.unicode()));
    }
    return units;
}

QString FromCodeUnits(const std::wstring& text) {
    QString result;
    result.reserve(static_cast<int>(text.size()));
    for (const wchar_t unit : text) {
        result.append(QChar(static_cast<ushort>(unit)));
    }
    return result;
}

TextTransformItem::Impl::Impl(QQuickItem* owner, TextPageObject* textObject, QPointer<UI::Page> page)
    : owner(owner), textObject(textObject), page(std::move(page)) {
    if (!this->page) {
        throw std::logic_error("Zarvel::PDF::QML::TextTransformItem::Impl::Impl: Empty transform ptr!");
    }
    if (!textObject) {
        throw std::logic_error("Zarvel::PDF::QML::TextTransformItem::Impl::Impl: Empty text object!");
    }
    blinkTimer.setInterval(500);
    doubleClickTimer.setSingleShot(true);
    doubleClickTimer.setInterval(QApplication::doubleClickInterval());
    // ReloadModel fetches the model and paddings that the later steps read, and the text must be
    // in the model before fonts and positions are made for its glyphs.
    ReloadModel();
    if (!textObject->GetInitialText().isEmpty()) {
        ApplyTextToModel(ToCodeUnits(textObject->GetInitialText()));
    }
    SyncFontsWithModel();
    CalculateGlyphPositions();
    UpdateGeometry();
}

TextTransformItem::Impl::~Impl() = default;

// Null once the page is gone. CalculateGlyphPositions and UpdateGeometry use the result unchecked,
// so they need a live page.
const CoordinatesTransformer* TextTransformItem::Impl::Transformer() const {
    return page ? &page->GetTransformer() : nullptr;
}

double TextTransformItem::Impl::PageScale() const {
    const CoordinatesTransformer* transformer = Transformer();
    return transformer ? transformer->GetPageScale() : 1.0;
}

std::wstring TextTransformItem::Impl::ModelText() const {
    return textModel ? textModel->GetSrcText() : std::wstring();
}

// The paddings follow the page scale: at 1.5 the left one is 6. penX falls back to the left
// padding, so positions must be calculated again before penX can serve as the end of the text.
void TextTransformItem::Impl::ReloadModel() {
    textModel = textObject->GetEngineTextModel();
    fontProvider = textObject->GetFontProvider();
    const double s = PageScale();
    paddingLeft = 4 * s;
    paddingTop = 2 * s;
    paddingRight = 4 * s;
    paddingBottom = 2 * s;
    penX = paddingLeft;
}

// Turns an edit into glyph removals and insertions instead of replacing the whole text. The saved
// cursor and selection are read as the state before the edit, lineEditor.cursorPosition() as the
// state after it. Returns false only when a needed glyph has no font; other glyphs may have been
// removed by then.
bool TextTransformItem::Impl::ApplyTextToModel(const std::wstring& text) {
    const std::wstring old = ModelText();
    const long n = static_cast<long>(text.size());
    const long o = static_cast<long>(old.size());
    const long selectionStart = savedSelectionStart;
    const long selectionLength = savedSelectionLength;
    const long cursorBefore = savedCursorPosition;
    const long cursorAfter = lineEditor.cursorPosition();

    if (o == 0) {
        return InsertGlyphsFrom(text, 0);
    }
    if (n == 0) {
        textObject->RemoveGlyphs(0, static_cast<size_t>(o));
        return true;
    }
    if (n == o) {
        // With "bc" selected in "abcd" and "xy" pasted, two glyphs go at 1, leaving "ad", then x
        // is added at 1 and y at 2.
        if (selectionStart >= 0 && selectionLength > 0) {
            textObject->RemoveGlyphs(static_cast<size_t>(selectionStart), static_cast<size_t>(selectionLength));
            return InsertGlyphsFrom(text, static_cast<size_t>(selectionStart));
        }
        // No selection to replace: the differing middle between the common ends is.
        long begin = 0;
        while (begin < n && text[begin] == old[begin]) {
            ++begin;
        }
        long end = 0;
        // The bound n - begin keeps the two ends from overlapping. "abcd" to "axcd" gives begin 1
        // and end 2, so one glyph is replaced.
        while (end < n - begin && text[n - 1 - end] == old[o - 1 - end]) {
            ++end;
        }
        textObject->RemoveGlyphs(static_cast<size_t>(begin), static_cast<size_t>(n - begin - end));
        return InsertGlyphsFrom(text, static_cast<size_t>(begin));
    }
    if (n < o) {
        if (selectionLength != 0 && selectionStart >= 0) {
            textObject->RemoveGlyphs(static_cast<size_t>(selectionStart), static_cast<size_t>(selectionLength));
            return InsertGlyphsFrom(text, static_cast<size_t>(selectionStart));
        }
        // Backspace in "abcd" from cursor 3 to 2 removes one glyph at 2. Delete leaves the cursor
        // in place, so the count then comes from the lengths.
        const long from = std::max(0L, std::min(cursorBefore, cursorAfter));
        long count = std::abs(cursorBefore - cursorAfter);
        if (count == 0 || cursorBefore < 0) {
            count = o - n;
        }
        textObject->RemoveGlyphs(static_cast<size_t>(from), static_cast<size_t>(count));
        return true;
    }
    // Longer: the common beginning stops at the saved cursor, the common end at the beginning.
    long d = 0;
    // Stopping at the old cursor settles runs of equal characters: a third "a" typed at 1 in "aa"
    // is added at 1, not at the end.
    while (d < o && old[d] == text[d] && d != cursorBefore) {
        ++d;
    }
    long i = n - 1;
    long j = o - 1;
    long e = d;
    // Walks back from both ends to the last old glyph that differs. Replacing "bc" in "abcd" by
    // "xyz" gives d = 1 and e = 2, so two glyphs go. Typing "b" into "ac" at 1 ends with e = 0,
    // below d, and none go.
    while (true) {
        if (text[i] != old[j] || i == d) {
            e = j;
            break;
        }
        --i;
        --j;
        if (j < 0) {
            e = d;
            break;
        }
    }
    if (e >= d) {
        textObject->RemoveGlyphs(static_cast<size_t>(d), static_cast<size_t>(e - d + 1));
    }
    return InsertGlyphsFrom(text, static_cast<size_t>(d));
}

// Adds characters from start on, one at a time, until the model spells text, so the glyphs after
// the gap stay. A mismatch that can't be closed is logged and still returns true; false means that
// no font was found and the caller must bring the editor back to the model's text.
bool TextTransformItem::Impl::InsertGlyphsFrom(const std::wstring& text, size_t start) {
    const std::wstring old = ModelText();
    auto failed = [&] {
        LOG(ERROR) << "Zarvel::PDF::QML::TextTransformItem::Impl::InsertGlyphsFrom: Can't sync textModel with old "
                      "text of length "
                   << old.size() << " from position " << start << " to new text of length " << text.size();
        VLOG(30) << "Can't sync textModel with old text:'" << FromCodeUnits(old).toStdString() << "' from position "
                 << start << " new text: '" << FromCodeUnits(text).toStdString() << "'";
    };
    for (size_t i = start;; ++i) {
        if (ModelText() == text) {
            return true;
        }
        if (i >= text.size()) {
            failed();
            return true;
        }
        auto glyph = CreateGlyph(text[i]);
        if (!glyph) {
            LOG(WARNING) << "Zarvel::PDF::QML::TextTransformItem::Impl::InsertGlyphsFrom: No font for new glyphs, "
                            "the typed text is refused";
            return false;
        }
        textObject->AddGlyph(i, std::move(*glyph));
        if (textModel->GetGlyphCount() > text.size()) {
            failed();
            return true;
        }
    }
}

// GetTextModel() yields a font here, which gives the new glyph its family, style and size. Without
// it the provider is asked for the default font at size 12; nullopt when that fails too.
std::optional<Core::GlyphModel> TextTransformItem::Impl::CreateGlyph(wchar_t character) const {
    std::shared_ptr<IFont> font = textObject->GetTextModel();
    double size = font ? font->GetSize() : kDefaultSize;
    if (!font && fontProvider) {
        font = fontProvider->GetFont(kDefaultFamily, kDefaultStyle);
        size = kDefaultSize;
    }
    if (!font) {
        return std::nullopt;
    }
    const QColor color = textObject->GetFontColor();
    Core::GlyphModel glyph;
    glyph.SetFontFamily(font->GetFamilyName());
    glyph.SetFontStyle(font->GetStyleName());
    glyph.SetFontSize(size);
    glyph.SetColor(Color{color.red(), color.green(), color.blue(), color.alpha()});
    glyph.SetCharacter(character);
    glyph.SetCharCode(font->GetCharCode(character));
    return glyph;
}

// Asks the provider only where the cached font is missing or differs in family or style. After an
// insertion in the middle the entries are shifted against the glyphs, and this comparison corrects
// them. A font not found stays null and is asked for again at the next call.
void TextTransformItem::Impl::SyncFontsWithModel() {
    const size_t count = textModel->GetGlyphCount();
    fonts.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const IGlyphModel* glyph = textModel->GetGlyphModel(i);
        const std::string family = glyph->GetFontFamily();
        const std::string style = glyph->GetFontStyle();
        auto& font = fonts[i];
        if (!font || font->GetFamilyName() != family || font->GetStyleName() != style) {
            font = fontProvider ? fontProvider->GetFont(family, style) : nullptr;
            if (!font) {
                LOG(WARNING) << "Zarvel::PDF::QML::TextTransformItem::Impl::SyncFontsWithModel: Font does not exist: "
                             << family << "(" << style << ")";
            }
        }
        if (font) {
            textObject->SetGlyphCharCode(i, font->GetCharCode(glyph->GetCharacter()));
            SetFontResolution(*font);
        }
    }
}

void TextTransformItem::Impl::SetFontResolution(IFont& font) {
    QWindow* window = QGuiApplication::focusWindow();
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    font.SetResolution({static_cast<double>(static_cast<int>(screen->logicalDotsPerInchX())),
                        static_cast<double>(static_cast<int>(screen->logicalDotsPerInchY()))});
}

// Size and scale are state of the font object, so this runs before a glyph is measured or drawn.
// The scale is the length of each matrix row times the page scale, which rotation doesn't change:
// a row (0, 1.5) at page scale 2 gives 3.
void TextTransformItem::Impl::ApplyGlyphFontState(IFont& font, const IGlyphModel& glyph) const {
    font.SetSize(glyph.GetFontSize());
    const double s = PageScale();
    const TransformMatrix t = glyph.GetTransform();
    const double sx = s * std::hypot(t.m11, t.m12);
    const double sy = s * std::hypot(t.m21, t.m22);
    if (sx <= 0 || sy <= 0) {
        LOG(WARNING) << "Wrong glyph scale";
    }
    font.SetScale({sx, sy});
}

// Walks a pen from the left padding through the glyphs, storing view positions for painting and
// writing page positions back to the object. With too few fonts glyphPositions stays empty, so
// nothing is drawn and HitTest returns 0.
void TextTransformItem::Impl::CalculateGlyphPositions() {
    penX = paddingLeft;
    glyphPositions.clear();
    const size_t count = textModel->GetGlyphCount();
    if (fonts.size() < count) {
        LOG(WARNING) << "Zarvel::PDF::QML::TextTransformItem::Impl::CalculateGlyphPositions: Not all fonts exist!";
        return;
    }
    const QMatrix toPage = Transformer()->GetMatrix().inverted();
    for (size_t i = 0; i < count; ++i) {
        const IGlyphModel* glyph = textModel->GetGlyphModel(i);
        IFont* font = fonts[i].get();
        double kerning = 0;
        double bearing = 0;
        double descent = 0;
        double advance = 0;
        // A glyph without a font takes no width; its model position is still written.
        if (font) {
            ApplyGlyphFontState(*font, *glyph);
            const IFont::GlyphMetrics metrics = font->GetGlyphMetrics(glyph->GetCharacter());
            if (i > 0 && textModel->CouldKerningBeApplied(i - 1, i)) {
                kerning = font->GetKerning(textModel->GetGlyphModel(i - 1)->GetCharacter(), glyph->GetCharacter()).x;
            }
            bearing = metrics.bearingX;
            descent = std::abs(font->GetDescent());
            advance = metrics.advance + font->ConvertSpacing(glyph->GetSpacing());
        }
        // The y value counts upwards from the bottom of the item to the baseline; paint moves the
        // origin there.
        glyphPositions.append(QPointF(bearing + penX + kerning, descent + paddingBottom));
        // The length of the mapped line is free of the matrix's translation and rotation. Pen 54,
        // kerning -1 and padding 4 give 49 in the view, or 24.5 on a page shown at scale 2.
        const double pageX = toPage.map(QLineF(0, 0, kerning + penX - paddingLeft, 0)).length();
        textObject->SetGlyphPosition(i, pageX, glyph->GetTransform().dy);
        penX = advance + kerning + penX;
    }
}

// The current font is measured first, so an empty text still has a height. Although const, this
// changes the scale of the fonts it measures.
double TextTransformItem::Impl::TextHeight() const {
    const double s = PageScale();
    double height = 0;
    if (const std::shared_ptr<IFont> current = textObject->GetTextModel()) {
        SetFontResolution(*current);
        current->SetScale({s, s});
        height = current->GetLineHeight();
    }
    const size_t count = std::min(fonts.size(), textModel->GetGlyphCount());
    for (size_t i = 0; i < count; ++i) {
        if (fonts[i]) {
            ApplyGlyphFontState(*fonts[i], *textModel->GetGlyphModel(i));
            height = std::max(height, fonts[i]->GetLineHeight());
        }
    }
    return height;
}

// The model transform gives the start of the baseline in page space; the item's corner lies left
// of it by the padding and above it by ascent and padding. With the baseline at y 100, ascent 20
// and padding 2 the item starts at y 78.
void TextTransformItem::Impl::UpdateGeometry() {
    const double s = PageScale();
    const double height = TextHeight();
    const TransformMatrix transform = textModel->GetTransform();
    QPointF origin = Transformer()->GetMatrix().map(QPointF(transform.dx, transform.dy));
    origin.rx() -= paddingLeft;

    double ascent = 0;
    bool haveAscent = false;
    const size_t count = std::min(fonts.size(), textModel->GetGlyphCount());
    for (size_t i = 0; i < count && !haveAscent; ++i) {
        if (fonts[i]) {
            ApplyGlyphFontState(*fonts[i], *textModel->GetGlyphModel(i));
            ascent = fonts[i]->GetAscent();
            haveAscent = true;
        }
    }
    if (!haveAscent) {
        if (const std::shared_ptr<IFont> current = textObject->GetTextModel()) {
            SetFontResolution(*current);
            current->SetScale({s, s});
            ascent = current->GetAscent();
        }
    }
    origin.ry() -= ascent + paddingTop;

    const double width = penX + paddingLeft + paddingRight;
    const double itemHeight = paddingTop + height + paddingBottom;
    cursorWidth = std::max(s, 1.0);
    // paint draws the cursor from y 4, so taking off 8 leaves 4 free at the top and bottom.
    cursorHeight = itemHeight - 8.0;
    owner->setWidth(width);
    owner->setHeight(itemHeight);
    owner->setPosition(origin);
}

// Returns a cursor index from 0 to the glyph count. A glyph's cell runs from its x to the next
// one's, or to penX for the last. In a cell from 10 to 20, x 15 gives i and 16 gives i + 1.
int TextTransformItem::Impl::HitTest(const QPointF& point) const {
    const int count = glyphPositions.size();
    if (count == 0) {
        return 0;
    }
    const double x = point.x();
    if (x > penX) {
        return count;
    }
    for (int i = 0; i < count; ++i) {
        const double a = glyphPositions[i].x();
        const double b = i + 1 < count ? glyphPositions[i + 1].x() : penX;
        if (a <= x && x <= b) {
            return x <= b - (b - a) * 0.5 ? i : i + 1;
        }
    }
    return 0;
}

void TextTransformItem::Impl::DrawGlyph(QPainter* painter, size_t index) const {
    if (index >= static_cast<size_t>(glyphPositions.size()) || index >= fonts.size() || !fonts[index]) {
        return;
    }
    const IGlyphModel* glyph = textModel->GetGlyphModel(index);
    if (!glyph) {
        return;
    }
    IFont& font = *fonts[index];
    ApplyGlyphFontState(font, *glyph);
    const IFont::Glyph rendered = font.RenderGlyph(glyph->GetCharacter(), 0);
    const IGlyphBitmap* bitmap = rendered.bitmap.get();
    if (!bitmap || !bitmap->IsValid()) {
        return;
    }
    // QImage wraps the bitmap's memory without copying it, so rendered must outlive the drawing
    // below.
    QImage image(bitmap->GetData(), bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetBytesPerLine(),
                 QImage::Format_Indexed8);
    const Color color = glyph->GetColor();
    QVector<QRgb> table(256);
    // A bitmap byte becomes the alpha of the glyph's colour: 0 is clear, 255 is solid.
    for (int k = 0; k < 256; ++k) {
        table[k] = qRgba(color.red & 0xff, color.green & 0xff, color.blue & 0xff, k);
    }
    image.setColorTable(table);
    const QPointF position = glyphPositions[static_cast<int>(index)];
    painter->drawImage(QPointF(position.x(), -(rendered.top + position.y())), image);
}

}  // namespace Zarvel::PDF::QML
