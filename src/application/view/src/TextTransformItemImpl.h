#pragma once

#include <Foliandra/View/TextTransformItem.h>

#include <QLineEdit>
#include <QPointer>
#include <QPointF>
#include <QTextLayout>
#include <QTimer>
#include <QVector>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace Zarvel::PDF {
class CoordinatesTransformer;
class IFont;
class IFontProvider;
class IGlyphModel;
class ITextModel;
namespace Core {
class GlyphModel;
}
}  // namespace Zarvel::PDF

namespace Zarvel::PDF::QML {

// The hidden line editor behind a text transform item: it keeps the text, cursor and
// selection and interprets keys, undo and redo of the typing among them.
class TextLineWrapper : public QLineEdit {
public:
    ~TextLineWrapper() override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The glyph layout of a text transform item: keeps the text object's engine model in step with
// the line editor's text, gives every glyph a font, lays the glyphs out in view pixels, writes
// their positions into the model and paints them from the fonts' coverage bitmaps.
// The page's transformer is read through the page on every use.
class TextTransformItem::Impl {
public:
    // Throws std::logic_error for a null page (no transformer) or text object.
    Impl(QQuickItem* owner, TextPageObject* textObject, QPointer<UI::Page> page);
    ~Impl();

    // Null once the page is gone.
    const CoordinatesTransformer* Transformer() const;

    void ReloadModel();
    // False when a glyph could not be made (no font at all): the caller puts the line editor
    // back to the model's text.
    bool ApplyTextToModel(const std::wstring& text);
    bool InsertGlyphsFrom(const std::wstring& text, size_t start);
    std::optional<Core::GlyphModel> CreateGlyph(wchar_t character) const;
    void SyncFontsWithModel();
    void ApplyGlyphFontState(IFont& font, const IGlyphModel& glyph) const;
    static void SetFontResolution(IFont& font);
    void CalculateGlyphPositions();
    double TextHeight() const;
    void UpdateGeometry();
    int HitTest(const QPointF& point) const;
    void DrawGlyph(QPainter* painter, size_t index) const;

    // The model's text as UTF-16 code units, one per glyph.
    std::wstring ModelText() const;
    double PageScale() const;

    QQuickItem* owner;
    QPointer<TextPageObject> textObject;
    std::shared_ptr<ITextModel> textModel;
    QPointer<UI::Page> page;
    std::shared_ptr<IFontProvider> fontProvider;
    std::vector<std::shared_ptr<IFont>> fonts;
    QVector<QPointF> glyphPositions;
    double penX = 4;
    QTimer blinkTimer;
    bool cursorPhase = false;
    double cursorWidth = 1;
    double cursorHeight = 0;
    int anchor = 0;
    int savedSelectionStart = -1;
    int savedCursorPosition = -1;
    int savedSelectionLength = 0;
    double paddingLeft = 4;
    double paddingTop = 2;
    double paddingRight = 4;
    double paddingBottom = 2;
    TextLineWrapper lineEditor;
    QTimer doubleClickTimer;
    QTextLayout textLayout;
    QObject* menu = nullptr;
};

// The layout behind an item, for the glyph-layout tests.
TextTransformItem::Impl& ImplOf(TextTransformItem& item);

// UTF-16 code units, one per element, as the engine's text models hold them.
std::wstring ToCodeUnits(const QString& text);
QString FromCodeUnits(const std::wstring& text);

}  // namespace Zarvel::PDF::QML
