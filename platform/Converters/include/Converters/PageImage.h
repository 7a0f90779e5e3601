#pragma once

#include <Pagiron/IPageView.h>

#include <QImage>
#include <QSize>

namespace Zarvel::PDF::Converter {

// A page saved as an image follows one rule, whichever road it takes (the convert window's
// PDF to images, the page list's "Save as image"): drawn at 150 dpi, the longer side at most
// 10000 pixels, and tagged with the resolution it was drawn at, so that a PDF made of the image
// has the page's size again.

// The image's size for a page of `info`'s size (in points).
QSize PageImageSize(const IPageView::PageInfo& info);

// The image's size for a page of that size in points.
QSize PageImageSize(double width, double height);

// Tags an image drawn of a page of that size in points with the resolution it was drawn at.
void TagPageResolution(QImage& image, double width, double height);

// The page drawn by that rule (RGB32); null when it could not be drawn.
QImage DrawPageImage(IPageView& page, const IPageView::PageInfo& info);

}  // namespace Zarvel::PDF::Converter
