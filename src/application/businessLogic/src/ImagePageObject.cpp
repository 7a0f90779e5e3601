/*
 * Keeps one image for a page in a bitmap-friendly format and hands it out with its placement.
 * GetBitmapData supplies the pixels and matrix, while ApplyToPage records the Applied state and
 * then emits Saved. IsModified reads that same state, so an image stops counting as modified once
 * it is applied or removed.
 */
#include <Foliandra/BusinessLogic/ImagePageObject.h>

#include <Foliandra/Statistics/IStatisticProvider.h>

#include <QtUtils/ImageConversion.h>

#include <glog/logging.h>

namespace Zarvel::PDF {

ImagePageObject::ImagePageObject(const std::shared_ptr<Statistics::IImageOperationTrackable>& statistics_,
                                 const QImage& image_, const QMatrix& transform)
    : PageObject(transform, State::New), statistics(statistics_),
      image(Util::ConvertToConvenientFormat(image_)) {}

bool ImagePageObject::IsModified() const {
    const State state = GetState();
    return state != State::Applied && state != State::Removed;
}

void ImagePageObject::ApplyToPage() {
    // Image objects start New and only become Applied or Removed, so nothing is reported today.
    if (GetState() == State::Changed) {
        if (statistics)
            statistics->TrackApply();
        VLOG(30) << "Zarvel::PDF::ImagePageObject::ApplyToPage: Image added to page";
    }
    AppendState(State::Applied);
    emit Saved();
}

std::optional<ImagePageObject::BitmapData> ImagePageObject::GetBitmapData() {
    // Turns premultiplied colour into straight ARGB32. The result replaces the member, so later
    // calls skip the conversion.
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    std::unique_ptr<IBitmap> bitmap = Util::CreateBitmapFromQImage(image);
    // A failed bitmap conversion gives an empty result, so callers must check it before use.
    if (!bitmap)
        return std::nullopt;
    const QMatrix m = MapByPageMatrix();
    // The order is m11, m12, m21, m22, dx, dy; swapping m12 and m21 would reverse a rotation.
    const TransformMatrix matrix{m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
    VLOG(30) << "Zarvel::PDF::ImagePageObject::GetBitmapData: Generated image DibFormat("
             << Util::BitmapFormatName(bitmap->GetFormat()) << "), TransformMatrix( " << matrix.m11 << ", " << matrix.m12
             << ", " << matrix.m21 << ", " << matrix.m22 << ", " << matrix.dx << ", " << matrix.dy << ")";
    return BitmapData(std::move(bitmap), matrix);
}

}  // namespace Zarvel::PDF
