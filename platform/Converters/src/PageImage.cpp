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

QSize PageImageSize(const IPageView::PageInfo& info) {
    const double width = info.width * kDpi / kPointsPerInch, height = info.height * kDpi / kPointsPerInch;
    const double scale = std::min(1.0, kMaxSide / std::max({width, height, 1.0}));
    return QSize(int(std::max(1.0, std::round(width * scale))), int(std::max(1.0, std::round(height * scale))));
}

QImage DrawPageImage(IPageView& page, const IPageView::PageInfo& info) {
    const QSize size = PageImageSize(info);
    QImage image = page.RenderImage(QSizeF(size)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || info.width <= 0 || info.height <= 0)
        return {};
    image.setDotsPerMeterX(qRound(size.width() * kPointsPerInch / info.width * kInchesPerMetre));
    image.setDotsPerMeterY(qRound(size.height() * kPointsPerInch / info.height * kInchesPerMetre));
    return image;
}

}  // namespace Zarvel::PDF::Converter
