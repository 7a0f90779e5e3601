#pragma once

#include <Facetta/AbstractConverter.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Zarvel::PDF::Service {

// A merge's image inputs as PDFs, so that no image is decoded in this program: each is
// converted by `images` (the image converter, whose service decodes it in its limited sandbox)
// into a private task folder (0700) that goes with this object. The conversions run one after
// the other while the event loop goes on; the converter must be one of the merge's own, so
// that no other request cancels its task and cancelling it cancels nothing else.
class ImageInputs {
public:
    using ErrorType = Converter::AbstractConverter::ErrorType;

    explicit ImageInputs(std::shared_ptr<Converter::AbstractConverter> images);
    // Cancels a preparation still running.
    ~ImageInputs();
    ImageInputs(const ImageInputs&) = delete;
    ImageInputs& operator=(const ImageInputs&) = delete;

    // The image types (file suffixes) the image converter takes to PDF; every other input of a
    // merge is merged as it is.
    static const QStringList& Types();
    static bool IsImage(const QString& path);

    // One input as it goes into the merge: the input itself, or the PDF made of an image in
    // the task folder; or the image's error.
    struct Prepared {
        QString path;
        std::optional<ErrorType> error;
    };
    using Progress = std::function<void(int converted, int images)>;
    using Done = std::function<void(const std::vector<Prepared>&)>;

    // Prepares the inputs in order: `progress` after each image, then `done` with one entry per
    // input. With `stopAtError` an image that cannot be converted ends the run, the entries
    // after it left empty. Both are called from the event loop, never after Cancel or once this
    // object is gone (which they may destroy). A new call cancels a running one.
    void Prepare(const QStringList& inputs, bool stopAtError, Progress progress, Done done);
    // Ends a running preparation: its image's conversion is cancelled and nothing is called back.
    void Cancel();

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Service
