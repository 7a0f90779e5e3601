/*
 * Works out the pixel size of a page at 150 dpi, draws the page and tags the image with the
 * resolution that gives back the page's real size.
 */
#include <Converters/PageImage.h>

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF::Converter {
namespace {

constexpr double kDpi = 150;
constexpr double kMaxSide = 10000;
constexpr double kPointsPerInch = 72;
constexpr double kInchesPerMetre = 1 / 0.0254;

}  // namespace

QSize PageImageSize(const IPageView::PageInfo& info) { return PageImageSize(info.width, info.height); }

QSize PageImageSize(double pageWidth, double pageHeight) {
    const double width = pageWidth * kDpi / kPointsPerInch, height = pageHeight * kDpi / kPointsPerInch;
    // A page of 7200 x 3600 points would take 15000 x 7500 pixels; the scale of 2/3 makes it 10000
    // x 5000. The 1.0 in the divisor covers a page without size.
    const double scale = std::min(1.0, kMaxSide / std::max({width, height, 1.0}));
    return QSize(int(std::max(1.0, std::round(width * scale))), int(std::max(1.0, std::round(height * scale))));
}

QImage DrawPageImage(IPageView& page, const IPageView::PageInfo& info) {
    const QSize size = PageImageSize(info);
    QImage image = page.RenderImage(QSizeF(size)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || info.width <= 0 || info.height <= 0)
        return {};
    TagPageResolution(image, info.width, info.height);
    return image;
}

void TagPageResolution(QImage& image, double width, double height) {
    // Worked out from the final pixels: 10000 of them over 7200 points are 100 dpi, or 3937 dots
    // per metre. The width and height must not be zero.
    image.setDotsPerMeterX(qRound(image.width() * kPointsPerInch / width * kInchesPerMetre));
    image.setDotsPerMeterY(qRound(image.height() * kPointsPerInch / height * kInchesPerMetre));
}

}  // namespace Zarvel::PDF::Converter
