#pragma once

#include <Foliandra/BusinessLogic/PageObject.h>

#include <Pagiron/Core/TextModel.h>

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace Zarvel::PDF {

class IFont;
class IFontProvider;

namespace Statistics {
class ITextOperationTrackable;
}

// A block of text edited in place: an engine text model whose fonts come from a font provider
// (with fall-backs for what it lacks), the font and colour for glyphs still to be typed, and
// the statistics report made when the text is written into the PDF.
class TextPageObject : public PageObject {
    Q_OBJECT
public:
    // Over text taken from the page.
    TextPageObject(const std::shared_ptr<IFontProvider>& fontProvider,
                   const std::shared_ptr<Core::TextModel>& model,
                   const std::shared_ptr<Statistics::ITextOperationTrackable>& statistics);
    // A new, empty text.
    TextPageObject(const std::shared_ptr<IFontProvider>& fontProvider, const QMatrix& transform,
                   const QString& family, const QString& style, double size, const QColor& color,
                   const QString& initialText,
                   const std::shared_ptr<Statistics::ITextOperationTrackable>& statistics);

    Type GetType() const override { return Text; }
    // A text read from the page is modified once its characters, fonts, colours or placement
    // differ from how it was read; laying its glyphs out again is no change.
    bool IsModified() const override;
    void ApplyToPage() override;
    void Translate(double dx, double dy) override;
    void Scale(double sx, double sy, int corner) override;
    void Rotate(double angle) override;
    void SetTransform(const QMatrix& matrix) override;

    void AddGlyph(size_t index, Core::GlyphModel&& glyph);
    void RemoveGlyphs(size_t first, size_t count);
    void SetGlyphCharCode(size_t index, unsigned code);
    void SetGlyphPosition(size_t index, double x, double y);
    void SetGlyphTransform(size_t index, TransformMatrix matrix);
    // An empty family or style keeps the current font's. Glyphs read from the page whose font
    // this changes are written in the new font, no longer in the page's own.
    void SetFont(const QString& family, const QString& style, double size);
    void SetFontColor(const QColor& color);
    QColor GetFontColor() const { return fontColor; }
    QString GetText() const;
    // The current font: the one new glyphs get; null when the provider had none.
    std::shared_ptr<IFont> GetTextModel() const { return font; }
    std::shared_ptr<Core::TextModel> GetEngineTextModel() const { return textModel; }
    const std::shared_ptr<IFontProvider>& GetFontProvider() const { return fontProvider; }
    const QString& GetInitialText() const { return initialText; }
    // Invalid when there is no glyph at the index.
    QColor GetGlyphColor(size_t index) const;

private:
    QFont GetGlyphFont(size_t index) const;
    void ApplyGlyphFont(size_t index, std::string family, std::string style, double size);
    void SetGlyphFontAt(size_t index, const std::string& family, const std::string& style, double size);
    void CopyTransformToModel();

    std::shared_ptr<IFont> font;
    QColor fontColor = Qt::black;
    std::shared_ptr<IFontProvider> fontProvider;
    int textOperation;
    std::shared_ptr<Statistics::ITextOperationTrackable> statistics;
    std::shared_ptr<Core::TextModel> textModel;
    std::optional<Core::TextModel> asRead;  // a text read from the page, as it was read
    QString initialText;
};

}  // namespace Zarvel::PDF
