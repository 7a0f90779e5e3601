/*
 * Turns a mixed list of files into a list of PDFs: images go through an AbstractConverter one at a
 * time, other files keep their own path. Prepare creates a Run, Next looks for the following image
 * and starts it, the converter's report leads to Converted, and that posts the next step until the
 * list is done. Progress and Done are called from the event loop, not from inside Prepare, and may
 * destroy the object. A Run that is cancelled or replaced by a new Prepare does not call its Done.
 */
#include <Converters/ImageInputs.h>

#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentConverter.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <stdexcept>

namespace Zarvel::PDF::Service {

using Converter::AbstractConverter;

class ImageInputs::Impl {
public:
    // One preparation. The callbacks posted for it hold it weakly and stop once it is
    // cancelled: then this object may be gone.
    struct Run {
        QStringList inputs;
        bool stopAtError = false;
        Progress progress;
        Done done;
        // One entry per input, in the same order. After an error with stopAtError, the entries
        // behind it stay default-constructed.
        std::vector<Prepared> prepared;
        int next = 0;  // the input looked at next
        int images = 0;
        int converted = 0;
        // Empty while no report is awaited, which makes Converting turn away late ones.
        QString source;  // the image being converted, and its PDF
        QString pdf;
        int conversions = 0;  // started so far
        bool cancelled = false;
    };

    explicit Impl(std::shared_ptr<AbstractConverter> converter) : images(std::move(converter)) {
        using C = AbstractConverter;
        // Reports come posted, keyed by the source: only the image being converted counts.
        QObject::connect(images.get(), QOverload<const QString&, const QString&, C::ResultOptions>::of(&C::Finished),
                         &receiver, [this](const QString& source, const QString& result, C::ResultOptions) {
                             // A result under another path counts as a failure, since the caller
                             // is given run->pdf.
                             if (Converting(source))
                                 Converted(result == run->pdf ? std::nullopt
                                                              : std::optional<ErrorType>(C::ConversionFailed));
                         });
        QObject::connect(images.get(), &C::Failed, &receiver, [this](const QString& source, C::ErrorType error) {
            if (Converting(source))
                Converted(error);
        });
    }

    ~Impl() { Cancel(); }

    bool Converting(const QString& source) const { return run && !run->source.isEmpty() && source == run->source; }

    // Calls back from the event loop, through an object other than this one: the callback
    // may end the merge and with it this object.
    void Post(std::function<void(Run&)> call) {
        // The Impl cancels its Run when it is destroyed, so a call that gets past this check may
        // use the `this` it captured.
        QTimer::singleShot(0, QCoreApplication::instance(), [weak = std::weak_ptr<Run>(run), call = std::move(call)] {
            if (const std::shared_ptr<Run> alive = weak.lock(); alive && !alive->cancelled)
                call(*alive);
        });
    }

    void Next() {
        Run& current = *run;
        while (current.next < current.inputs.size() && !IsImage(current.inputs[current.next])) {
            current.prepared[current.next] = {current.inputs[current.next], std::nullopt};
            ++current.next;
        }
        if (current.next == current.inputs.size()) {
            Post([this](Run& finished) {
                // Both are moved out because done may destroy this object, and the run is reset
                // first so that done may call Prepare again. Nothing of this object may be used
                // after done.
                const Done done = std::move(finished.done);
                const std::vector<Prepared> prepared = std::move(finished.prepared);
                run.reset();
                done(prepared);
            });
            return;
        }
        if (!folder)
            folder = Zarvel::Core::MakeWorkFolder();
        current.source = current.inputs[current.next];
        // The count goes on across runs, so a PDF of an earlier preparation is not overwritten:
        // 0.pdf, 1.pdf and so on.
        current.pdf = folder->Path() + "/" + QString::number(count++) + ".pdf";
        const int conversion = ++current.conversions;
        // The source and the PDF's path must be set before this call, because the converter may
        // report from within it.
        if (!folder->IsValid() || !images->ConvertFile({"pdf", current.source, current.pdf, {}})) {
            const ErrorType error = folder->IsValid() ? AbstractConverter::ConversionFailed : AbstractConverter::WriteFailed;
            // Unless the converter has reported already.
            Post([this, error, conversion](Run& refused) {
                // After a report the source is empty, or a later image has raised conversions.
                // Counting the refusal as well would settle one image twice and skip another.
                if (refused.conversions == conversion && !refused.source.isEmpty())
                    Converted(error);
            });
        }
    }

    // The image being converted has its result.
    void Converted(std::optional<ErrorType> error) {
        Run& current = *run;
        current.prepared[current.next] = {error ? QString() : current.pdf, error};
        current.source.clear();
        ++current.converted;
        ++current.next;
        // Moving to the end makes the posted Next go straight to Done, which finds the error in
        // this image's entry.
        if (error && current.stopAtError)
            current.next = current.inputs.size();
        Post([this](Run& going) {
            if (going.progress)
                going.progress(going.converted, going.images);
            // Progress may have cancelled the run or destroyed this object. The Run itself is
            // still held by Post, so its flag can be read.
            if (!going.cancelled)
                Next();
        });
    }

    void Cancel() {
        if (!run)
            return;
        // The flag is set first and the run is dropped last: a report made during
        // CancelConvertation still finds a run, and the step it posts is then discarded.
        run->cancelled = true;
        if (!run->source.isEmpty())
            images->CancelConvertation();
        run.reset();
    }

    QObject receiver;  // the converter's reports reach this object while it lives
    std::shared_ptr<AbstractConverter> images;
    std::unique_ptr<Zarvel::Core::TemporaryFolder> folder;  // made on the first image
    int count = 0;
    std::shared_ptr<Run> run;
};

ImageInputs::ImageInputs(std::shared_ptr<AbstractConverter> images) {
    if (!images)
        throw std::logic_error("NotNull can not initialized by null");
    impl = std::make_unique<Impl>(std::move(images));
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

// The suffix alone decides, and the file is not opened: photo.JPG is looked up as "jpg".
bool ImageInputs::IsImage(const QString& path) { return Types().contains(QFileInfo(path).suffix().toLower()); }

void ImageInputs::Prepare(const QStringList& inputs, bool stopAtError, Progress progress, Done done) {
    // A preparation still running ends here, without its Done being called.
    impl->Cancel();
    impl->run = std::make_shared<Impl::Run>();
    Impl::Run& run = *impl->run;
    run.inputs = inputs;
    run.stopAtError = stopAtError;
    run.progress = std::move(progress);
    run.done = std::move(done);
    run.prepared.resize(static_cast<size_t>(inputs.size()));
    for (const QString& input : inputs)
        run.images += IsImage(input) ? 1 : 0;
    impl->Next();
}

void ImageInputs::Cancel() { impl->Cancel(); }

}  // namespace Zarvel::PDF::Service
