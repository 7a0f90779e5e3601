#pragma once

#include <Foliandra/BusinessLogic/PageObject.h>

#include <Pagiron/Types.h>

#include <QColor>
#include <QList>
#include <QRectF>

#include <optional>
#include <vector>

namespace Zarvel::PDF {

// A highlight annotation: rectangles in the coordinates its placement maps onto the page, in a
// colour whose alpha is always 102.
class HighlightPageObject : public PageObject {
    Q_OBJECT
public:
    struct AnnotationData {
        Color color;
        // Each rectangle's left(), bottom(), right(), top(): with y at the PDF bottom these are
        // the box's left, top, right and bottom.
        std::vector<Box> rects;
        TransformMatrix matrix;
    };

    HighlightPageObject(const QList<QRectF>& rects, const QColor& color, const QMatrix& transform);

    Type GetType() const override { return Highlight; }
    bool IsModified() const override;
    void ApplyToPage() override;

    const QList<QRectF>& GetRects() const { return rects; }
    QColor GetColor() const { return color; }
    // Keeps the red, green and blue; the state is left alone.
    void SetColor(const QColor& value);
    void MarkChanged() { AppendState(State::Changed); }
    // Empty when there is nothing to write.
    std::optional<AnnotationData> GetAnnotationData() const;

private:
    QList<QRectF> rects;
    QColor color;
};

}  // namespace Zarvel::PDF
