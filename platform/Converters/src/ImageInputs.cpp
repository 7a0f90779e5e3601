#include <Converters/ImageInputs.h>

#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentConverter.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace Zarvel::PDF::Service {

using Converter::AbstractConverter;

class ImageInputs::Impl {
public:
    std::shared_ptr<AbstractConverter> images;
    std::unique_ptr<QTemporaryDir> folder;  // made on the first image
    int count = 0;
};

ImageInputs::ImageInputs(std::shared_ptr<AbstractConverter> images) : impl(std::make_unique<Impl>()) {
    if (!images)
        throw std::logic_error("NotNull can not initialized by null");
    impl->images = std::move(images);
}

ImageInputs::~ImageInputs() = default;

const QStringList& ImageInputs::Types() {
    static const QStringList types = [] {
        QStringList list;
        for (const std::string& format : Core::DocumentConverter::ImageFormats())
            list << QString::fromStdString(format);
        return list;
    }();
    return types;
}

bool ImageInputs::IsImage(const QString& path) { return Types().contains(QFileInfo(path).suffix().toLower()); }

ImageInputs::Converted ImageInputs::AsPdf(const QString& image) {
    if (!impl->folder)
        impl->folder = Zarvel::Core::MakeWorkFolder();
    if (!impl->folder->isValid())
        return {{}, AbstractConverter::WriteFailed};
    const QString pdf = impl->folder->path() + "/" + QString::number(impl->count++) + ".pdf";
    Converted converted{{}, AbstractConverter::ConversionFailed};
    QEventLoop loop;
    // Reports come posted, keyed by the source; none can arrive before the loop runs.
    QObject::connect(impl->images.get(),
                     QOverload<const QString&, const QString&, AbstractConverter::ResultOptions>::of(
                         &AbstractConverter::Finished),
                     &loop, [&](const QString& source, const QString& result, AbstractConverter::ResultOptions) {
                         if (source != image)
                             return;
                         if (result == pdf)
                             converted = {pdf, std::nullopt};
                         loop.quit();
                     });
    QObject::connect(impl->images.get(), &AbstractConverter::Failed, &loop,
                     [&](const QString& source, AbstractConverter::ErrorType error) {
                         if (source != image)
                             return;
                         converted.error = error;
                         loop.quit();
                     });
    if (impl->images->ConvertFile({"pdf", image, pdf, {}}))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return converted;
}

}  // namespace Zarvel::PDF::Service
