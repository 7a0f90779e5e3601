#pragma once

#include <Foliandra/BusinessLogic/PageObject.h>

#include <Pagiron/IBitmap.h>
#include <Pagiron/Types.h>

#include <QImage>

#include <memory>
#include <optional>
#include <utility>

namespace Zarvel::PDF {

namespace Statistics {
class IImageOperationTrackable;
}

// A raster image on a page; its pixels fill the unit square of its placement.
class ImagePageObject : public PageObject {
    Q_OBJECT
public:
    using BitmapData = std::pair<std::unique_ptr<IBitmap>, TransformMatrix>;

    ImagePageObject(const std::shared_ptr<Statistics::IImageOperationTrackable>& statistics,
                    const QImage& image, const QMatrix& transform);

    Type GetType() const override { return Image; }
    bool IsModified() const override;
    void ApplyToPage() override;

    QImage GetImage() const { return image; }
    // The engine bitmap and the placement; empty when the image cannot become a bitmap.
    std::optional<BitmapData> GetBitmapData();

private:
    std::shared_ptr<Statistics::IImageOperationTrackable> statistics;
    QImage image;
};

}  // namespace Zarvel::PDF
