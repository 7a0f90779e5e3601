/*
 * Holds a highlight from creation until it is written. While the state is New or Changed,
 * GetAnnotationData supplies what to write; ApplyToPage then records Applied, after which it
 * returns nothing, so the data must be fetched first.
 */
#include <Foliandra/BusinessLogic/HighlightPageObject.h>

namespace Zarvel::PDF {

namespace {

constexpr int kAlpha = 102;

QColor Translucent(const QColor& color) { return QColor::fromRgb(color.red(), color.green(), color.blue(), kAlpha); }

}  // namespace

HighlightPageObject::HighlightPageObject(const QList<QRectF>& rects_, const QColor& color_,
                                         const QMatrix& transform)
    : PageObject(transform, State::New), rects(rects_), color(Translucent(color_)) {}

bool HighlightPageObject::IsModified() const {
    const State state = GetState();
    return !rects.isEmpty() && color.isValid() && state != State::Applied && state != State::Removed;
}

void HighlightPageObject::ApplyToPage() {
    AppendState(State::Applied);
    emit Saved();
}

void HighlightPageObject::SetColor(const QColor& value) {
    // On an applied highlight the new colour is written only if MarkChanged is called as well.
    color = Translucent(value);
}

std::optional<HighlightPageObject::AnnotationData> HighlightPageObject::GetAnnotationData() const {
    if (!IsModified())
        return std::nullopt;
    AnnotationData data;
    data.color = Color{color.red(), color.green(), color.blue(), kAlpha};
    // For example, QRectF(10, 20, 30, 5) becomes Box{10, 25, 40, 20}.
    data.rects.reserve(static_cast<size_t>(rects.size()));
    // PDF rectangles are kept with y at the bottom, so top() is the bottom edge.
    for (const QRectF& rect : rects)
        data.rects.push_back(Box{rect.left(), rect.bottom(), rect.right(), rect.top()});
    // Includes the moves, scalings and rotations made since the placement was set.
    const QMatrix m = MapByPageMatrix();
    data.matrix = TransformMatrix{m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
    return data;
}

}  // namespace Zarvel::PDF
