#pragma once

#include <Pagiron/IBitmap.h>
#include <Pagiron/Types.h>

namespace Zarvel::PDF {

// What lies under a point of a page: an image, a text run, or both.
class IPageObjectInfo {
public:
    virtual ~IPageObjectInfo() = default;
    virtual bool HasImage() const = 0;
    virtual TransformMatrix GetImageTransform() const = 0;
    virtual const IBitmap* GetImageBitmap() const = 0;
    virtual bool HasText() const = 0;
    virtual TextFrame GetTextFrame() const = 0;
};

}  // namespace Zarvel::PDF
