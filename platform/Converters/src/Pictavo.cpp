/*
 * Converts images to PDF and PDF pages to images by handing the work to a CloudController it owns.
 * ConvertFile checks that source suffix and target format make one of these two directions and
 * passes the task on; the service's signals come out as the Pictavo's own, connected once in Impl.
 * The document registry is held weakly and acts as a switch here: once it has expired, new tasks
 * are refused and the service counts as unavailable.
 */
#include <Converters/Pictavo.h>

#include <Converters/ImageInputs.h>

#include <QFileInfo>

#include <map>

namespace Zarvel::PDF::Converter {
namespace {

const QStringList kImageTargets = {"jpg", "png", "bmp", "tif"};

// The service's results go to the destinations given; it names no files of its own.
class NoNames : public IFileNameGenerator {
public:
    std::string GenerateName() override { return {}; }
};

// Replaces whatever the caller set in these two fields, so that the service works from the same
// lists as ConvertFile and GetSupportedFormats.
CloudController::Options ForImages(CloudController::Options options) {
    options.imageSources = Service::ImageInputs::Types();
    options.pageImageTargets = kImageTargets;
    return options;
}

}  // namespace

class Pictavo::Impl {
public:
    Impl(Pictavo* owner, std::weak_ptr<IDocumentRegistry> documentRegistry, CloudController::Options options)
        : registry(std::move(documentRegistry)), service(std::make_shared<NoNames>(), ForImages(std::move(options))) {
        using C = AbstractConverter;
        connect(&service, &C::UploadProgress, owner, &C::UploadProgress);
        connect(&service, &C::ConvertationStarted, owner, &C::ConvertationStarted);
        connect(&service, &C::ConvertationProgress, owner, &C::ConvertationProgress);
        connect(&service, &C::PagesConverted, owner, &C::PagesConverted);
        connect(&service, &C::ResultWritten, owner, &C::ResultWritten);
        connect(&service, &C::DownloadProgress, owner, &C::DownloadProgress);
        connect(&service, &C::Failed, owner, &C::Failed);
        // Finished has one overload for a single result and one for a list, so each is picked by
        // its signature. Without both connections, one kind of result would not reach the owner's
        // listeners.
        connect(&service, QOverload<const QString&, const QString&, ResultOptions>::of(&C::Finished), owner,
                QOverload<const QString&, const QString&, ResultOptions>::of(&C::Finished));
        connect(&service, QOverload<const QString&, const QStringList&, ResultOptions>::of(&C::Finished), owner,
                QOverload<const QString&, const QStringList&, ResultOptions>::of(&C::Finished));
    }

    std::weak_ptr<IDocumentRegistry> registry;
    CloudController service;  // both ways, off the GUI thread
};

Pictavo::Pictavo(std::weak_ptr<IDocumentRegistry> registry, CloudController::Options imageService)
    : impl(std::make_unique<Impl>(this, std::move(registry), std::move(imageService))) {}

Pictavo::~Pictavo() = default;

bool Pictavo::ConvertFile(const Task& task) {
    const QString suffix = QFileInfo(task.source).suffix().toLower();
    const QString format = task.format.toLower();
    // Both sides are compared in lower case: book.PDF with the format "PNG" counts as fromPdf. The
    // target "jpeg" is refused, because kImageTargets lists only "jpg".
    const bool toPdf = Service::ImageInputs::Types().contains(suffix) && format == "pdf";
    const bool fromPdf = suffix == "pdf" && kImageTargets.contains(format);
    // A refusal here is told by the return value alone, without a Failed signal.
    if ((!toPdf && !fromPdf) || impl->registry.expired())
        return false;
    return impl->service.ConvertFile(task);
}

bool Pictavo::CancelConvertation() { return impl->service.CancelConvertation(); }

std::map<QString, QStringList> Pictavo::GetSupportedFormats() const {
    std::map<QString, QStringList> formats;
    for (const QString& source : Service::ImageInputs::Types())
        formats[source] = QStringList{"pdf"};
    formats["pdf"] = kImageTargets;
    return formats;
}

bool Pictavo::DoesServiceAvailable() { return !impl->registry.expired(); }

}  // namespace Zarvel::PDF::Converter
