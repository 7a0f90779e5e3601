#pragma once

#include <Facetta/AbstractConverter.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Zarvel::PDF::Service {

// A merge's image inputs as PDFs, so that no image is decoded in this program: each is
// converted by `images` (the image converter, whose service decodes it in its limited sandbox)
// into a private task folder (0700) that goes with this object. Each conversion is waited
// for in a local event loop that takes no user input; the converter must be one of the
// merge's own, so that no other request cancels its task.
class ImageInputs {
public:
    using ErrorType = Converter::AbstractConverter::ErrorType;

    explicit ImageInputs(std::shared_ptr<Converter::AbstractConverter> images);
    ~ImageInputs();

    // The image types (file suffixes) the image converter takes to PDF; every other input of a
    // merge is merged as it is.
    static const QStringList& Types();
    static bool IsImage(const QString& path);

    // The PDF made of `image` inside the task folder, or the conversion's error.
    struct Converted {
        QString pdf;
        std::optional<ErrorType> error;
    };
    Converted AsPdf(const QString& image);

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Service
