/*
 * Wraps a shared text model as a page object, keeping the model's matrix, glyph fonts and colours
 * in step with the object's own. Transform changes go through PageObject and are then copied into
 * the model. Font requests pass through ApplyGlyphFont, which picks a font the provider has, and
 * SetGlyphFontAt, which stores it. Text read from a page is kept as a snapshot after this set-up,
 * and IsModified compares the model with it.
 */
#include <Foliandra/BusinessLogic/TextPageObject.h>

#include <Foliandra/Statistics/IStatisticProvider.h>

#include <FontsProvider/IFontProvider.h>

#include <algorithm>

namespace Zarvel::PDF {

namespace {

using Statistics::ITextOperationTrackable;

QMatrix ToQMatrix(const TransformMatrix& m) { return QMatrix(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy); }

TransformMatrix ToTransformMatrix(const QMatrix& m) {
    return TransformMatrix{m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
}

// Compares exactly, without a tolerance, so even a rounding difference makes two matrices unequal.
bool SameMatrix(const TransformMatrix& a, const TransformMatrix& b) {
    return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx && a.dy == b.dy;
}

// The same characters in the same fonts and colours, placed alike; where each glyph's layout
// put it does not count.
bool SameText(const Core::TextModel& a, const Core::TextModel& b) {
    // Equal counts are checked first because the loop below uses one index for both models.
    if (a.GetGlyphCount() != b.GetGlyphCount() || !SameMatrix(a.GetTransform(), b.GetTransform()))
        return false;
    for (size_t i = 0; i < a.GetGlyphCount(); ++i) {
        const IGlyphModel& x = *a.GetGlyphModel(i);
        const IGlyphModel& y = *b.GetGlyphModel(i);
        const Color cx = x.GetColor(), cy = y.GetColor();
        if (x.GetCharacter() != y.GetCharacter() || x.GetFontFamily() != y.GetFontFamily() ||
            x.GetFontStyle() != y.GetFontStyle() || x.GetFontSize() != y.GetFontSize() || cx.red != cy.red ||
            cx.green != cy.green || cx.blue != cy.blue || cx.alpha != cy.alpha)
            return false;
    }
    return true;
}

}  // namespace

TextPageObject::TextPageObject(const std::shared_ptr<IFontProvider>& fontProvider_,
                               const std::shared_ptr<Core::TextModel>& model,
                               const std::shared_ptr<ITextOperationTrackable>& statistics_)
    : PageObject(QMatrix(), State::Changed), fontProvider(fontProvider_),
      textOperation(ITextOperationTrackable::Applied), statistics(statistics_), textModel(model) {
    // The base starts with the identity and takes the model's matrix here. This must come before
    // CopyTransformToModel, which would otherwise overwrite the model's matrix with the identity.
    PageObject::SetTransform(ToQMatrix(textModel->GetTransform()));
    CopyTransformToModel();
    const size_t count = textModel->GetGlyphCount();
    if (count > 0) {
        for (size_t i = 0; i < count; ++i) {
            const IGlyphModel* glyph = textModel->GetGlyphModel(i);
            // Puts each glyph through the fall-back rules, so a font the provider lacks is
            // replaced at once. The current font ends up as the one set for the last glyph that
            // found a match.
            ApplyGlyphFont(i, glyph->GetFontFamily(), glyph->GetFontStyle(), glyph->GetFontSize());
        }
        fontColor = GetGlyphColor(0);
        // Taken after the matrix copy and font substitution, so neither of them counts as a user's
        // change. A model without glyphs gets no snapshot, and any text later put in it counts as
        // modified.
        asRead = *textModel;
    } else {
        fontColor = Qt::black;
        font = fontProvider ? fontProvider->GetFont("Arial", "Regular") : nullptr;
        if (font)
            font->SetSize(12.0);
    }
}

TextPageObject::TextPageObject(const std::shared_ptr<IFontProvider>& fontProvider_, const QMatrix& transform,
                               const QString& family, const QString& style, double size, const QColor& color,
                               const QString& initialText_,
                               const std::shared_ptr<ITextOperationTrackable>& statistics_)
    : PageObject(transform, State::New), fontColor(color), fontProvider(fontProvider_),
      textOperation(ITextOperationTrackable::Added), statistics(statistics_),
      textModel(std::make_shared<Core::TextModel>()), initialText(initialText_) {
    // While the model has no glyph 0, this only chooses the current font. The initial text is
    // stored but not put into the model here.
    ApplyGlyphFont(0, family.toStdString(), style.toStdString(), size);
    CopyTransformToModel();
}

// True only for text that is neither applied nor removed, is not empty, and differs from the
// snapshot. Text without a snapshot counts as different.
bool TextPageObject::IsModified() const {
    const State state = GetState();
    if (state == State::Applied || state == State::Removed || textModel->GetSrcText().empty())
        return false;
    return !asRead || !SameText(*asRead, *textModel);
}

void TextPageObject::ApplyToPage() {
    if (statistics) {
        const auto kind = textOperation == ITextOperationTrackable::Added    ? ITextOperationTrackable::Added
                          : textOperation == ITextOperationTrackable::Edited ? ITextOperationTrackable::Edited
                                                                             : ITextOperationTrackable::Applied;
        // The first glyph's font stands for the whole text; without glyphs a default QFont is
        // reported.
        statistics->Track(kind, textModel->GetGlyphCount() > 0 ? GetGlyphFont(0) : QFont());
    }
    // Reset after reporting, so a new text counts as Added once. Applying it again reports
    // Applied, or Edited if SetFont was called in between.
    textOperation = ITextOperationTrackable::Applied;
    AppendState(State::Applied);
    emit Saved();
}

void TextPageObject::Translate(double dx, double dy) {
    PageObject::Translate(dx, dy);
    CopyTransformToModel();
}

void TextPageObject::Scale(double sx, double sy, int corner) {
    PageObject::Scale(sx, sy, corner);
    CopyTransformToModel();
}

void TextPageObject::Rotate(double angle) {
    PageObject::Rotate(angle);
    CopyTransformToModel();
}

void TextPageObject::SetTransform(const QMatrix& matrix) {
    PageObject::SetTransform(matrix);
    CopyTransformToModel();
}

// Must run after every change to the object's matrices, since the model keeps its own copy and
// SameText compares that copy. The overrides above exist to pair each base operation with this
// call.
void TextPageObject::CopyTransformToModel() {
    textModel->SetTransform(ToTransformMatrix(MapByPageMatrix()));
}

void TextPageObject::AddGlyph(size_t index, Core::GlyphModel&& glyph) {
    textModel->AddGlyph(index, std::move(glyph));
}

void TextPageObject::RemoveGlyphs(size_t first, size_t count) {
    textModel->RemoveGlyphs(first, count);
}

void TextPageObject::SetGlyphCharCode(size_t index, unsigned code) {
    textModel->SetGlyphCharCode(index, code);
}

void TextPageObject::SetGlyphPosition(size_t index, double x, double y) {
    textModel->SetGlyphPosition(index, x, y);
}

void TextPageObject::SetGlyphTransform(size_t index, TransformMatrix matrix) {
    textModel->SetGlyphTransform(index, matrix);
}

void TextPageObject::SetFont(const QString& family, const QString& style, double size) {
    // Without a current font an empty argument stays empty and the fall-back rules resolve it.
    const std::string familyName = !family.isEmpty() ? family.toStdString()
                                   : font            ? font->GetFamilyName()
                                                     : std::string();
    const std::string styleName = !style.isEmpty() ? style.toStdString()
                                  : font           ? font->GetStyleName()
                                                   : std::string();
    // At least one pass runs, so a text without glyphs still gets its new current font.
    const size_t count = std::max<size_t>(textModel->GetGlyphCount(), 1);
    for (size_t i = 0; i < count; ++i) {
        const IGlyphModel* before = textModel->GetGlyphModel(i);
        // Copied before the change, because the model may rewrite the glyph that the pointer
        // refers to.
        const std::string family0 = before ? before->GetFontFamily() : std::string();
        const std::string style0 = before ? before->GetFontStyle() : std::string();
        const double size0 = before ? before->GetFontSize() : 0;
        ApplyGlyphFont(i, familyName, styleName, size);
        // Compares what was really stored, not what was asked for. If an Arial Regular 12 glyph is
        // asked for an unknown family in Regular 12 and falls back to Arial Regular 12, nothing
        // differs and its source value stays.
        if (const IGlyphModel* after = textModel->GetGlyphModel(i);
            after && (after->GetFontFamily() != family0 || after->GetFontStyle() != style0 || after->GetFontSize() != size0))
            textModel->SetGlyphSource(i, 0);
    }
    // A text not yet applied stays Added however often its font changes, so its first report is
    // still an addition.
    if (textOperation != ITextOperationTrackable::Added)
        textOperation = ITextOperationTrackable::Edited;
}

void TextPageObject::SetFontColor(const QColor& color) {
    textModel->SetFontColor(color.red(), color.green(), color.blue(), color.alpha());
    fontColor = color;
}

QString TextPageObject::GetText() const {
    return QString::fromStdWString(textModel->GetSrcText());
}

QColor TextPageObject::GetGlyphColor(size_t index) const {
    const IGlyphModel* glyph = textModel->GetGlyphModel(index);
    // A missing glyph gives an invalid QColor, which callers can tell from black with isValid().
    if (!glyph)
        return {};
    const Color c = glyph->GetColor();
    QColor color;
    color.setRgb(c.red, c.green, c.blue, c.alpha);
    return color;
}

QFont TextPageObject::GetGlyphFont(size_t index) const {
    const IGlyphModel* glyph = textModel->GetGlyphModel(index);
    if (!glyph)
        return {};
    // Size and weight are left at their defaults here; the style name and point size are set below
    // from the glyph.
    QFont result(QString::fromStdString(glyph->GetFontFamily()), -1, -1, false);
    result.setStyleName(QString::fromStdString(glyph->GetFontStyle()));
    result.setPointSizeF(glyph->GetFontSize());
    return result;
}

// Tries the asked family and style, then the family's first listed style, then Arial in the asked
// style, then Arial Regular. If none exists, or there is no provider, both the glyph and the
// current font stay as they were. Family and style are passed by value because the aliases rewrite
// them.
void TextPageObject::ApplyGlyphFont(size_t index, std::string family, std::string style, double size) {
    if (family == "TimesNewRoman")
        family = "Times New Roman";
    if (style.empty())
        style = "Regular";
    // Arial with style Black becomes family Arial Black, style Regular. If that family is missing,
    // the last step therefore looks for Arial Regular, not Arial in Black.
    if (family == "Arial" && style == "Black") {
        family = "Arial Black";
        style = "Regular";
    }
    if (!fontProvider)
        return;
    if (fontProvider->HasFont(family, style)) {
        SetGlyphFontAt(index, family, style, size);
        return;
    }
    // Keeping the family matters more than keeping the style: a family with only Bold, asked for
    // Italic, gives Bold.
    const std::list<std::string> styles = fontProvider->GetStyles(family);
    if (!styles.empty()) {
        SetGlyphFontAt(index, family, styles.front(), size);
        return;
    }
    // The asked style goes first, so bold text in an unknown family stays bold when Arial Bold
    // exists.
    for (const std::string& candidate : {style, std::string("Regular")}) {
        if (fontProvider->HasFont("Arial", candidate)) {
            SetGlyphFontAt(index, "Arial", candidate, size);
            return;
        }
    }
}

void TextPageObject::SetGlyphFontAt(size_t index, const std::string& family, const std::string& style,
                                    double size) {
    // An index past the end changes no glyph but still sets the current font, which the
    // constructor and SetFont rely on for empty text.
    if (index < textModel->GetGlyphCount())
        textModel->SetGlyphFont(index, family, style, size);
    font = fontProvider->GetFont(family, style);
    if (font)
        font->SetSize(size);
}

}  // namespace Zarvel::PDF
