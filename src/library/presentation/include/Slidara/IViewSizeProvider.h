#pragma once

namespace Zarvel::PDF {

// The size of the view that shows the pages, in logical pixels; 0 once the view is gone.
class IViewSizeProvider {
public:
    virtual ~IViewSizeProvider() = default;
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
};

}  // namespace Zarvel::PDF
